// Spelling: which words are looked at, the dictionaries and the choice among them, the
// hunspell wrapper with real dictionaries where they are installed, the personal word list,
// and the marks the rich-text control draws (never written into the entry).
#include "platform/richedit/richedit.h"
#include "platform/richedit/spelling_marks.h"
#include "platform/spelling/dictionaries.h"
#include "platform/spelling/speller.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

using namespace quill;
using namespace quill::richtext;

namespace {

// Cuts the text at each span SpellableWords returns, so the tests compare words instead of
// offsets.
QStringList Words(const QString& text)
{
    QStringList words;
    for (const WordSpan& w : SpellableWords(text))
        words << text.mid(w.start, w.length);
    return words;
}

// The words marked, in document order.
QStringList MarkedWords(const RichEdit& edit, const SpellingMarks& marks)
{
    QStringList marked;
    // Marked spans are offsets into the document's raw text, so the words are cut from that same
    // text.
    const QString text = edit.document()->toRawText();
    for (const WordSpan& word : marks.Marked())
        marked << text.mid(word.start, word.length);
    return marked;
}

// Whether the viewport shows red under the characters [start, start + length).
bool RedUnder(RichEdit& edit, int start, int length)
{
    // The scan runs from one pixel right of the caret before the first character to just before
    // the caret after the last character. Vertically it covers 3 pixels above to 4 below the
    // caret's bottom, where a wave under the text falls. Only pure red (255, 0, 0) counts.
    QTextCursor from(edit.document());
    from.setPosition(start);
    QTextCursor to(edit.document());
    to.setPosition(start + length);
    const QRect first = edit.cursorRect(from);
    const QRect last = edit.cursorRect(to);
    const QImage shown = edit.viewport()->grab().toImage();
    for (int y = first.bottom() - 3; y <= first.bottom() + 4; ++y)
        for (int x = first.left() + 1; x < last.left(); ++x)
            if (y >= 0 && y < shown.height() && shown.pixelColor(x, y) == QColor(255, 0, 0))
                return true;
    return false;
}

// Empty when this machine has no dictionary of that name, which lets the tests that need one skip.
std::optional<Dictionary> Installed(const QString& name)
{
    return FindDictionary(InstalledDictionaries(), name);
}

// Creates an empty file; only the names matter for finding dictionaries.
void Touch(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

// A checker that knows every word but a few.
SpellingMarks::WordCheck AllBut(QSet<QString> wrong)
{
    // Captures the set by value, so the checker stays valid after the caller's set is gone.
    return [wrong](const QString& word) { return !wrong.contains(word); };
}

} // namespace

class TestSpelling : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wordsLookedAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("plain") << "The quick brown fox." << QStringList{"The", "quick", "brown", "fox"};
        // Straight and curly apostrophes inside a word stay in it; a trailing one is dropped, so
        // "dogs'" gives "dogs".
        QTest::newRow("apostrophes") << "I don't know, it’s the dogs' bowl"
                                     << QStringList{"don't", "know", "it’s", "the", "dogs", "bowl"};
        // Any word containing a digit is passed over.
        QTest::newRow("digits") << "Room 12b and 3rd floor, R2D2 too" << QStringList{"Room", "and", "floor", "too"};
        // All-capital words such as "OK" and "EU" are passed over, while "The", with only one
        // capital, is looked at.
        QTest::newRow("capitals") << "NASA and the EU said OK" << QStringList{"and", "the", "said"};
        QTest::newRow("addresses") << "see http://exampel.com/pagge or www.wrnog.org now"
                                   << QStringList{"see", "or", "now"};
        // Mail addresses, Unix paths and Windows paths are skipped whole as well.
        QTest::newRow("mail and paths") << "mail jhon@exmaple.com from /usr/shre or C:\\Progam_Files"
                                        << QStringList{"mail", "from", "or"};
        QTest::newRow("file links") << "open file:C:\\My%Dcuments\\notse.txt please" << QStringList{"open", "please"};
        QTest::newRow("accents") << "café naïve Straße élan" << QStringList{"café", "naïve", "Straße", "élan"};
        // A hyphen splits a word into two.
        QTest::newRow("hyphen") << "well-known" << QStringList{"well", "known"};
        // CJK runs yield no words.
        QTest::newRow("cjk") << "日本語 and 中文" << QStringList{"and"};
    }
    void wordsLookedAt()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(Words(text), words);
    }

    void choosingADictionary_data()
    {
        // Each row gives the dictionaries installed, the locale asked for, and the name expected
        // to be chosen, or an empty string for none.
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("exact") << QStringList{"de_DE", "en_US", "fr_FR"} << "fr_FR" << "fr_FR";
        // The encoding and modifier are stripped before matching, so "de_DE.UTF-8@euro" matches
        // de_DE.
        QTest::newRow("encoding and modifier") << QStringList{"de_DE", "en_US"} << "de_DE.UTF-8@euro" << "de_DE";
        // With no exact match, another region of the same language is taken, here fr_CA over
        // fr_FR.
        QTest::newRow("other region") << QStringList{"en_US", "fr_CA", "fr_FR"} << "fr_BE" << "fr_CA";
        // A dictionary for the bare language wins over another region of it.
        QTest::newRow("the language alone first") << QStringList{"en_US", "fr", "fr_CA"} << "fr_BE" << "fr";
        // With nothing in the locale's language, English is used, en_US in preference to en_GB.
        QTest::newRow("then English") << QStringList{"de_DE", "en_GB", "en_US"} << "pt_BR" << "en_US";
        // The "C" locale names no language, so English is used, and en_GB is taken when en_US is
        // absent.
        QTest::newRow("English of another region") << QStringList{"de_DE", "en_GB"} << "C" << "en_GB";
        QTest::newRow("none") << QStringList{"de_DE"} << "pt_BR" << "";
    }
    void choosingADictionary()
    {
        QFETCH(QStringList, installed);
        QFETCH(QString, locale);
        QFETCH(QString, chosen);
        QTemporaryDir dir;
        for (const QString& name : installed) {
            Touch(dir.filePath(name + ".aff"));
            Touch(dir.filePath(name + ".dic"));
        }
        // Neither extra file may count as a dictionary, which the size comparison checks.
        Touch(dir.filePath("hyph_en_US.dic")); // hyphenation patterns are no dictionary
        Touch(dir.filePath("xx_XX.dic"));      // without its .aff
        const std::vector<Dictionary> found = DictionariesIn({dir.path()});
        // The cast makes both sides of QCOMPARE the same type.
        QCOMPARE(static_cast<qsizetype>(found.size()), installed.size());
        const auto choice = ChooseDictionary(found, locale);
        QCOMPARE(choice ? choice->name : QString(), chosen);
    }

    void dictionaryTitles()
    {
        // Known codes give the language name, with the region in parentheses when one is given; an
        // unknown code is shown as it stands.
        QCOMPARE(DictionaryTitle("en_US"), QStringLiteral("English (United States)"));
        QCOMPARE(DictionaryTitle("fr"), QStringLiteral("French"));
        QCOMPARE(DictionaryTitle("xx_custom"), QStringLiteral("xx_custom"));
    }

    // These rows use real dictionaries; each row skips when its dictionary is not installed.
    void checkingWords_data()
    {
        QTest::addColumn<QString>("dictionary");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("correct");
        QTest::newRow("en right") << "en_US" << "walked" << true;
        QTest::newRow("en wrong") << "en_US" << "wlaked" << false;
        QTest::newRow("en apostrophe") << "en_US" << "don't" << true;
        // The curly apostrophe is accepted like the straight one.
        QTest::newRow("en curly apostrophe") << "en_US" << "don’t" << true;
        QTest::newRow("en capitalised") << "en_US" << "Walked" << true;
        QTest::newRow("fr accents") << "fr" << "été" << true;
        // A French elision is accepted together with the word it is attached to.
        QTest::newRow("fr elision") << "fr" << "l'été" << true;
        QTest::newRow("fr accent missing") << "fr" << "ete" << false;
        QTest::newRow("fr wrong") << "fr" << "maisonn" << false;
    }
    void checkingWords()
    {
        QFETCH(QString, dictionary);
        QFETCH(QString, word);
        QFETCH(bool, correct);
        const auto installed = Installed(dictionary);
        if (!installed)
            QSKIP("the dictionary is not installed");
        Speller speller(*installed);
        QCOMPARE(speller.IsCorrect(word), correct);
        // Asking twice must give the same answer, whether the second one is computed again or
        // taken from what the speller kept.
        QCOMPARE(speller.IsCorrect(word), correct); // the kept answer
    }

    void suggestionsAddingAndIgnoring()
    {
        const auto installed = Installed("en_US");
        if (!installed)
            QSKIP("en_US is not installed");
        Speller speller(*installed);
        const QStringList suggestions = speller.Suggestions("helo");
        QVERIFY(suggestions.contains("hello"));
        // The default call returns at most 6 suggestions; the second argument sets another limit,
        // as the next check shows.
        QVERIFY(suggestions.size() <= 6);
        QCOMPARE(speller.Suggestions("helo", 2).size(), 2);

        QVERIFY(!speller.IsCorrect("Quillmere"));
        // Add and Ignore both make a word correct in this speller. Only that exact word is
        // affected, so "wlakde" stays wrong after "wlaked" is ignored.
        speller.Add("Quillmere");
        QVERIFY(speller.IsCorrect("Quillmere"));
        QVERIFY(!speller.IsCorrect("wlaked"));
        speller.Ignore("wlaked");
        QVERIFY(speller.IsCorrect("wlaked"));
        QVERIFY(!speller.IsCorrect("wlakde"));
    }

    void aDictionaryThatCannotBeRead()
    {
        QTemporaryDir dir;
        bool failed = false;
        try {
            // The .aff and .dic files do not exist, so the constructor must throw. The message
            // names the dictionary, not the path.
            Speller speller({"zz_ZZ", dir.filePath("zz_ZZ.aff"), dir.filePath("zz_ZZ.dic")});
        } catch (const std::exception& e) {
            failed = true;
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Cannot load the spelling dictionary zz_ZZ."));
        }
        QVERIFY(failed);
    }

    void personalWordList()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Words.txt");
        // A missing file reads as an empty list.
        QCOMPARE(ReadPersonalWords(path), QStringList());
        AddPersonalWord(path, "Quillmere");
        AddPersonalWord(path, "Zoë");
        AddPersonalWord(path, "Quillmere");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Words are stored as UTF-8, one per line. Adding a word a second time does not store it
        // again.
        QCOMPARE(file.readAll(), QByteArray("Quillmere\nZo\xc3\xab\n"));
        file.close();

        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("  first\r\n\n\xc3\xa9t\xc3\xa9\nlast");
        file.close();
        // Reading trims spaces and CR, skips blank lines, and keeps a last line that has no
        // newline.
        QCOMPARE(ReadPersonalWords(path), (QStringList{"first", "été", "last"}));
    }

    void loadingInTheBackground()
    {
        const auto installed = Installed("en_US");
        if (!installed)
            QSKIP("en_US is not installed");
        QTemporaryDir dir;
        const QString words = dir.filePath("Words.txt");
        AddPersonalWord(words, "Quillmere");
        QObject receiver;
        std::shared_ptr<Speller> loaded;
        bool done = false;
        {
            // The callback hands over either a speller, with the personal words already added, or
            // a failure message.
            SpellerLoad load(*installed, words, &receiver, [&](std::shared_ptr<Speller> speller, const QString& failure) {
                QVERIFY(failure.isEmpty());
                loaded = std::move(speller);
                done = true;
            });
            // QTRY lets queued events run while it waits, for up to 20 seconds.
            QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        }
        QVERIFY(loaded);
        QVERIFY(loaded->IsCorrect("Quillmere"));
        // A near miss of a personal word stays wrong, so the list is added word for word.
        QVERIFY(!loaded->IsCorrect("Quilmere"));
    }

    // The marks: which words of the control are marked, as checked between events.
    void marksInTheControl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("plain") << "One wrnog word and another wrnog." << QStringList{"wrnog", "wrnog"};
        // Words inside a link are not marked, but the bare word after the link is.
        QTest::newRow("link") << "See http://wrnog.example/wrnog and wrnog" << QStringList{"wrnog"};
        // All-capital words and words with digits are not marked, just as SpellableWords leaves
        // them out.
        QTest::newRow("caps and digits") << "WRNOG wrnog9 wrnog" << QStringList{"wrnog"};
        QTest::newRow("paragraphs") << "wrnog\nfine\nteh end" << QStringList{"wrnog", "teh"};
    }
    void marksInTheControl()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, marked);
        RichEdit edit;
        edit.resize(400, 300);
        edit.show();
        edit.setPlainText(text);
        SpellingMarks marks(&edit);
        marks.SetCheck(AllBut({"wrnog", "teh"}));
        // Checking happens in steps between events; Idle is true once every step has run.
        QTRY_VERIFY(marks.Idle());
        QCOMPARE(MarkedWords(edit, marks), marked);
        // Drawn as a red wave under the word, and nowhere under a word spelled right.
        const int wrong = static_cast<int>(text.lastIndexOf(marked.last()));
        QVERIFY(RedUnder(edit, wrong, static_cast<int>(marked.last().size())));
        const QString firstWord = Words(text).first();
        if (!marked.contains(firstWord))
            QVERIFY(!RedUnder(edit, static_cast<int>(text.indexOf(firstWord)), static_cast<int>(firstWord.size())));
        // One character inside that word, e.g. 28. MisspelledAt must return the whole span, {27,
        // 5}, not just the character.
        const int at = static_cast<int>(text.lastIndexOf(marked.last())) + 1;
        QCOMPARE(marks.MisspelledAt(at), (WordSpan{at - 1, static_cast<int>(marked.last().size())}));

        // An empty check clears every mark at once, with no wait, and the wave disappears with
        // them.
        marks.SetCheck({});
        QCOMPARE(MarkedWords(edit, marks), QStringList());
        QVERIFY(!RedUnder(edit, wrong, static_cast<int>(marked.last().size())));
    }

    // The word being typed is marked only once the caret has left it.
    void theWordBeingTyped()
    {
        RichEdit edit;
        edit.resize(400, 300);
        edit.show();
        SpellingMarks marks(&edit);
        marks.SetCheck(AllBut({"wrn", "wrng", "wrnog"}));
        edit.setFocus();
        // The caret is still at the end of "wrnog", so the word is held unmarked.
        QTest::keyClicks(&edit, "A wrnog");
        QTRY_VERIFY(marks.Idle());
        QCOMPARE(MarkedWords(edit, marks), QStringList());
        // Typing past the word moves the caret off it, and then it is marked.
        QTest::keyClicks(&edit, " day");
        QTRY_VERIFY(marks.Idle());
        QCOMPARE(MarkedWords(edit, marks), QStringList{"wrnog"});

        // Typing inside a marked word holds it again ("wrnog" becomes "wrng"); moving away
        // marks it.
        QTest::keyClick(&edit, Qt::Key_End);
        // "A wrnog day" has length 11. End then five Lefts put the caret at 6, between o and g, so
        // Backspace removes the o and leaves "wrng" with the caret inside it.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(&edit, Qt::Key_Left);
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QTRY_VERIFY(marks.Idle());
        QCOMPARE(MarkedWords(edit, marks), QStringList());
        // Moving the caret away releases the held word, which is then marked.
        QTest::keyClick(&edit, Qt::Key_Home);
        QTRY_VERIFY(marks.Idle());
        QCOMPARE(MarkedWords(edit, marks), QStringList{"wrng"});
    }

    // Marks move with the text typed before them, and the checker's new words count.
    void marksFollowTheText()
    {
        RichEdit edit;
        edit.resize(400, 300);
        edit.show();
        edit.setPlainText("teh cat and teh dog");
        SpellingMarks marks(&edit);
        QSet<QString> wrong{"teh"};
        marks.SetCheck([&wrong](const QString& word) { return !wrong.contains(word); });
        QTRY_VERIFY(marks.Idle());
        QTextCursor cursor(edit.document());
        // Inserts at position 0, before every mark, so each mark shifts right by 5.
        cursor.insertText("Yes, ");
        // Compared before any event runs, so the marks must move as part of the edit itself.
        QCOMPARE(MarkedWords(edit, marks), (QStringList{"teh", "teh"})); // moved at once
        // The checker holds the set by reference, so changing the set changes its answers. The
        // marks do not see that change until Recheck is called.
        wrong = {"cat"};
        marks.Recheck();
        QTRY_VERIFY(marks.Idle());
        QCOMPARE(MarkedWords(edit, marks), QStringList{"cat"});
    }

    // The marks are drawn, never stored: the entry is written byte for byte the same.
    void marksNeverReachTheEntry()
    {
        // Rich text with a bold word, a hyperlink field and several paragraphs, all containing
        // misspellings.
        const std::string body =
            "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\b wrnog\\b0  teh cat {\\field{\\*\\fldinst HYPERLINK "
            "\"http://wrnog.org\"}{\\fldrslt wrnog site}} teh\\par second wrnog line\\par}";
        // A control without marks, giving the output to compare against.
        RichEdit plain;
        plain.StreamIn(body, sfRichText);
        RichEdit checked;
        checked.resize(400, 300);
        checked.show();
        // The marks are attached before StreamIn, so loading goes through the marked control.
        SpellingMarks marks(&checked);
        marks.SetCheck(AllBut({"wrnog", "teh"}));
        checked.StreamIn(body, sfRichText);
        QTRY_VERIFY(marks.Idle());
        // Only a lower bound is checked: the bold word, both "teh" and the "wrnog" on the second
        // line.
        QVERIFY(MarkedWords(checked, marks).size() >= 4);
        QCOMPARE(checked.StreamOut(sfRichText), plain.StreamOut(sfRichText));
        QCOMPARE(checked.StreamOut(sfPlainText), plain.StreamOut(sfPlainText));
        // Drawing the marks does not set the control's modified flag.
        QVERIFY(!checked.Modified());
    }

    // A long document is checked in steps: those on screen at once, the rest meanwhile.
    void aLongDocumentInSteps()
    {
        QString text;
        // 3000 paragraphs, each with exactly one "wrnog", far more than a 300-pixel viewport
        // shows.
        for (int i = 0; i < 3000; ++i)
            text += QStringLiteral("Paragraph %1 has one wrnog word among many other words that are right.\n").arg(i);
        RichEdit edit;
        edit.resize(400, 300);
        edit.show();
        edit.setPlainText(text);
        SpellingMarks marks(&edit);
        marks.SetCheck(AllBut({"wrnog"}));
        // Only one round of events runs here, yet the words visible on screen must already be
        // marked.
        QApplication::processEvents();
        QVERIFY(!MarkedWords(edit, marks).isEmpty()); // the first screen at the first step
        QTRY_VERIFY(marks.Idle());
        // Once idle, every paragraph's "wrnog" is marked: 3000 marks.
        QCOMPARE(MarkedWords(edit, marks).size(), 3000);
    }
};

// Needs a full QApplication, since the tests show widgets and grab their pixels.
QTEST_MAIN(TestSpelling)
#include "tst_spelling.moc"
