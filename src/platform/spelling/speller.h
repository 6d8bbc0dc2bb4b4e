#pragma once

// Spelling through hunspell: one dictionary, the words a person added to it and the words
// ignored for the run. The only code that talks to hunspell.

#include "platform/spelling/dictionaries.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <thread>

class Hunspell;
class QObject;

namespace quill {

class Speller {
public:
    // Loads the dictionary (a tenth of a second or more: see SpellerLoad). Fails with
    // "Cannot load the spelling dictionary NAME." when its files cannot be read.
    explicit Speller(const Dictionary& dictionary);
    ~Speller();
    Speller(const Speller&) = delete;
    Speller& operator=(const Speller&) = delete;

    const QString& Language() const { return language_; }

    // Whether the dictionary knows the word, or it was added or ignored. A word the
    // dictionary's character set cannot write, and a very long one, count as right: they
    // are not the dictionary's to judge. Answers are kept, so asking again costs little.
    bool IsCorrect(const QString& word);
    // At most `most` spellings the dictionary offers for the word, best first.
    QStringList Suggestions(const QString& word, int most = 6);
    // The word counts as right from now on: added to the dictionary (for the run; the
    // personal word list keeps it), or ignored.
    void Add(const QString& word);
    void Ignore(const QString& word);

private:
    bool Encode(const QString& word, std::string& bytes) const;
    QString Decode(const std::string& bytes) const;

    QString language_;
    std::unique_ptr<Hunspell> hunspell_;
    bool utf8_ = true;
    QString codec_; // the dictionary's character set, when not UTF-8
    QHash<QString, bool> answers_;
    QSet<QString> ignored_;
};

// The personal word list: a UTF-8 text file, one word a line. A missing file is an empty
// list; blank lines and white space around a word are passed over.
QStringList ReadPersonalWords(const QString& path);
// Adds a word at the end of the list (once), replacing the file as a whole; fails as
// ReplaceFile does, leaving the old list as it was.
void AddPersonalWord(const QString& path, const QString& word);

// Loads a dictionary and the personal word list into a speller on a thread of its own, so
// that the window is not held up, and hands it to `done` on the thread of `receiver`. A
// failed load hands over nothing and its message. The receiver owns the load, which waits
// for its thread when it goes.
class SpellerLoad {
public:
    using Done = std::function<void(std::shared_ptr<Speller> speller, const QString& failure)>;
    SpellerLoad(const Dictionary& dictionary, const QString& personalWords, QObject* receiver, Done done);
    ~SpellerLoad(); // waits for the thread
    SpellerLoad(const SpellerLoad&) = delete;
    SpellerLoad& operator=(const SpellerLoad&) = delete;

private:
    std::thread thread_;
};

} // namespace quill
