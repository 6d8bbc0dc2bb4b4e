/*
 * Puts hunspell behind Qt strings: Speller converts each word into the dictionary's own character
 * set, asks hunspell, and caches every answer. The personal word list functions read and rewrite a
 * plain text file, and SpellerLoad builds a Speller off the calling thread. A Speller is filled in
 * order: it is built from the dictionary files, given the personal words through Add, and then
 * asked through IsCorrect and Suggestions. Add and Ignore overwrite the cached answer for their
 * word, so later checks see the change without the cache being cleared.
 */
#include "speller.h"

#include "storage/fileio.h"

#include <QFile>
#include <QObject>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell.hxx>

#include <stdexcept>

namespace quill {

namespace {

// Longer "words" are codes or runs of letters nobody will look up; hunspell also has a
// limit of its own.
constexpr qsizetype kLongestWord = 64;

// Hunspell names its 8-bit character sets as ISO8859-1, microsoft-cp1251 and the like.
QString QtCharsetName(const std::string& name)
{
    // "ISO8859-1" becomes "ISO-8859-1" and "microsoft-cp1251" becomes "windows-1251"; any other
    // name is passed on trimmed.
    QString charset = QString::fromStdString(name).trimmed();
    if (charset.startsWith(QStringLiteral("ISO8859"), Qt::CaseInsensitive))
        charset.insert(3, u'-');
    if (charset.startsWith(QStringLiteral("microsoft-cp"), Qt::CaseInsensitive))
        charset = QStringLiteral("windows-") + charset.mid(12);
    return charset;
}

} // namespace

Speller::Speller(const Dictionary& dictionary) : language_(dictionary.name)
{
    // The exception thrown here becomes the failure message that SpellerLoad hands to `done`.
    if (!QFile::exists(dictionary.affix) || !QFile::exists(dictionary.words))
        throw std::runtime_error("Cannot load the spelling dictionary " + dictionary.name.toStdString() + ".");
    hunspell_ = std::make_unique<Hunspell>(QFile::encodeName(dictionary.affix).constData(),
                                           QFile::encodeName(dictionary.words).constData());
    const QString charset = QtCharsetName(hunspell_->get_dict_encoding());
    // A dictionary that names no encoding is treated as UTF-8.
    utf8_ = charset.compare(QStringLiteral("UTF-8"), Qt::CaseInsensitive) == 0 || charset.isEmpty();
    if (!utf8_)
        codec_ = charset;
}

Speller::~Speller() = default;

bool Speller::Encode(const QString& word, std::string& bytes) const
{
    if (utf8_) {
        bytes = word.toStdString();
        return true;
    }
    // The encoder is built anew on each call and is stateless, so nothing carries over from one
    // word to the next.
    QStringEncoder encoder(codec_.toLatin1().constData(), QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        return false;
    const QByteArray encoded = encoder.encode(word);
    // A character the set cannot write makes the whole word unencodable; IsCorrect then counts it
    // right and Suggestions returns nothing for it.
    if (encoder.hasError())
        return false;
    bytes.assign(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    return true;
}

QString Speller::Decode(const std::string& bytes) const
{
    if (utf8_)
        return QString::fromStdString(bytes);
    QStringDecoder decoder(codec_.toLatin1().constData(), QStringConverter::Flag::Stateless);
    // When Qt has no converter for the set, the bytes are read as Latin-1, so a suggestion is
    // still shown.
    return decoder.isValid() ? decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())))
                             : QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

bool Speller::IsCorrect(const QString& word)
{
    if (word.isEmpty() || word.size() > kLongestWord)
        return true;
    // A cached answer is returned as it stands, a false one too, until Add or Ignore replaces it
    // for that exact word.
    if (const auto known = answers_.constFind(word); known != answers_.constEnd())
        return *known;
    std::string bytes;
    // Because of the short-circuit order, ignored words and words that cannot be encoded never
    // reach hunspell, and both are cached as right.
    const bool correct = ignored_.contains(word) || !Encode(word, bytes) || hunspell_->spell(bytes);
    answers_.insert(word, correct);
    return correct;
}

QStringList Speller::Suggestions(const QString& word, int most)
{
    std::string bytes;
    if (word.isEmpty() || word.size() > kLongestWord || !Encode(word, bytes))
        return {};
    QStringList suggestions;
    for (const std::string& suggestion : hunspell_->suggest(bytes)) {
        // The limit is checked before appending, so a `most` of 0 or less gives an empty list, and
        // further suggestions are dropped without being decoded.
        if (suggestions.size() >= most)
            break;
        suggestions << Decode(suggestion);
    }
    return suggestions;
}

void Speller::Add(const QString& word)
{
    std::string bytes;
    // A word the set cannot write skips hunspell but still counts as right through ignored_.
    if (Encode(word, bytes))
        hunspell_->add(bytes);
    ignored_.insert(word); // also when the dictionary cannot write it
    answers_.insert(word, true);
}

void Speller::Ignore(const QString& word)
{
    ignored_.insert(word);
    answers_.insert(word, true);
}

QStringList ReadPersonalWords(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList words;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // trimmed also drops a carriage return, so a list with CRLF line ends reads the same.
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.isEmpty())
            words << word;
    }
    return words;
}

void AddPersonalWord(const QString& path, const QString& word)
{
    QStringList words = ReadPersonalWords(path);
    // The match is exact and case-sensitive, so "Paris" and "paris" are kept as two separate
    // words.
    if (words.contains(word))
        return;
    words << word;
    // The whole list is written back with a newline after every word, the last one included.
    const std::string text = (words.join(u'\n') + u'\n').toStdString();
    ReplaceFile(QFile::encodeName(path).toStdString(), {text});
}

SpellerLoad::SpellerLoad(const Dictionary& dictionary, const QString& personalWords, QObject* receiver, Done done)
{
    // Everything is captured by value, so the thread reads nothing the caller owns once it has
    // started.
    thread_ = std::thread([dictionary, personalWords, receiver, done = std::move(done)] {
        std::shared_ptr<Speller> speller;
        QString failure;
        try {
            speller = std::make_shared<Speller>(dictionary);
            for (const QString& word : ReadPersonalWords(personalWords))
                speller->Add(word);
        } catch (const std::exception& e) {
            // A failure while adding personal words also drops the partly filled speller, so
            // `done` gets either a speller or a message, never both.
            speller.reset();
            failure = QString::fromUtf8(e.what());
        }
        // The receiver outlives the thread, which it waits for when it goes.
        QMetaObject::invokeMethod(
            receiver, [done, speller, failure] { done(speller, failure); }, Qt::QueuedConnection);
    });
}

SpellerLoad::~SpellerLoad()
{
    // A started thread is joined here, so destroying the load blocks until the loading ends.
    if (thread_.joinable())
        thread_.join();
}

} // namespace quill
