// Spelling in the running program: misspelled words marked as they are typed, the editor's
// popup menu over one (suggestions, "Add to Dictionary", "Ignore"), the personal word list
// written, and the settings window's switch and language kept in FontSettings.Ini.
#include "editor_fixture.h"

#include "platform/richedit/spelling_marks.h"
#include "platform/spelling/dictionaries.h"

#include <QMenu>
#include <QtTest>

using namespace quill;
using namespace quill::testing;

namespace {

// Turns each marked span into its characters in the raw text, in the order Marked() gives them.
QStringList MarkedWords()
{
    QStringList marked;
    const QString text = Editor()->document()->toRawText();
    for (const richtext::WordSpan& word : frmMain->Spelling().Marks().Marked())
        marked << text.mid(word.start, word.length);
    return marked;
}

// Lists the popup's entries, with "-" standing for each separator.
QStringList MenuCaptions()
{
    QStringList captions;
    for (QAction* action : frmMain->PopupMenu1->actions())
        captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return captions;
}

// Right-clicks the middle of the first `word` of the text, as a person opens the menu.
void RightClick(const QString& word)
{
    QTextCursor cursor(Editor()->document());
    // Half the word's length in, so the click lands inside the word rather than at its edge.
    cursor.setPosition(PositionOf(word) + static_cast<int>(word.size()) / 2);
    QTest::mouseClick(Editor()->viewport(), Qt::RightButton, {}, Editor()->cursorRect(cursor).center());
    // The menu does not open at once, so the check waits for it.
    QTRY_VERIFY(frmMain->PopupMenu1->isVisible());
}

QAction* MenuItem(const QString& caption)
{
    for (QAction* action : frmMain->PopupMenu1->actions())
        if (action->text() == caption)
            return action;
    // nullptr when no entry has that caption.
    return nullptr;
}

void Choose(const QString& caption)
{
    QAction* action = MenuItem(caption);
    // A missing entry fails the test, naming the caption.
    QVERIFY2(action, qPrintable(caption));
    // The open menu is hidden first, and then the action is triggered directly rather than
    // clicked.
    frmMain->PopupMenu1->hide();
    action->trigger();
}

void WaitForMarks()
{
    // Waits until the marks report Idle, so that checks see the finished marking.
    QTRY_VERIFY(frmMain->Spelling().Marks().Idle());
}

} // namespace

class TestSpellingMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramRun> run_;

private Q_SLOTS:
    void init()
    {
        // Each test needs an installed en_US dictionary and is skipped before the program starts
        // if there is none.
        if (!FindDictionary(InstalledDictionaries(), "en_US"))
            QSKIP("en_US is not installed");
        run_ = std::make_unique<ProgramRun>();
        // Written before start, so the program begins with checking on and en_US. The unrelated
        // [Other] section must survive a save, and the lines end in CRLF as the later checks
        // expect.
        WriteBytes(run_->path("FontSettings.Ini"),
                   "[Font]\r\nName=Arial\r\nCharset=1\r\n[Other]\r\nKeep=me\r\n[Spelling]\r\nCheck=1\r\nLanguage=en_US\r\n");
        run_->start();
        // Loading the dictionary may take time, so up to 20 seconds are allowed for the language
        // to be set.
        QTRY_COMPARE_WITH_TIMEOUT(frmMain->Spelling().Language(), QStringLiteral("en_US"), 20000);
        Editor()->setFocus();
    }
    void cleanup()
    {
        // run_ is null when init skipped the test.
        if (run_)
            run_->finish();
        run_.reset();
    }

    void markedAsTyped()
    {
        run_->type("I wrote a lettr to Quillmere");
        WaitForMarks();
        QCOMPARE(MarkedWords(), QStringList{"lettr"}); // the word being typed waits
        // The space ends "Quillmere" and the full stop ends "tday", so both words are marked now.
        run_->type(" tday.");
        WaitForMarks();
        QCOMPARE(MarkedWords(), (QStringList{"lettr", "Quillmere", "tday"}));
    }

    // A suggestion replaces the word in its format, as one step that Undo takes back.
    void aSuggestion()
    {
        // The misspelled word is bold; of the two spaces after \b0, the first ends the control
        // word and the second is text.
        Load(Rtf("I wrote a \\b lettr\\b0  today.\\par"));
        WaitForMarks();
        RightClick("lettr");
        const QStringList captions = MenuCaptions();
        const qsizetype add = captions.indexOf("Add to Dictionary");
        // Between one and six suggestions come first, then the spelling entries, then the usual
        // menu starting at Cut.
        QVERIFY(add >= 1 && add <= 6);
        QVERIFY(captions.mid(0, add).contains("letter"));
        QCOMPARE(captions.mid(add, 4), (QStringList{"Add to Dictionary", "Ignore", "-", "Cut"}));
        Choose("letter");
        QCOMPARE(Editor()->Text(), QStringLiteral("I wrote a letter today."));
        // The middle of the new word is still bold and the next word is still plain.
        QVERIFY(StyleAt(PositionOf("letter") + 3) & fsBold);
        QVERIFY(!(StyleAt(PositionOf("today")) & fsBold));
        QVERIFY(Editor()->Modified());
        WaitForMarks();
        // Once replaced, the word is no longer marked.
        QCOMPARE(MarkedWords(), QStringList());
        Editor()->Undo();
        QCOMPARE(Editor()->Text(), QStringLiteral("I wrote a lettr today."));

        // Over a word spelled right the menu is the usual one.
        RightClick("wrote");
        QCOMPARE(MenuCaptions().first(), QStringLiteral("Cut"));
        frmMain->PopupMenu1->hide();
    }

    void addingAndIgnoring()
    {
        // Each of the two unknown words appears twice.
        Load(Rtf("Quillmere and zorbl, then Quillmere and zorbl again.\\par"));
        WaitForMarks();
        QCOMPARE(MarkedWords(), (QStringList{"Quillmere", "zorbl", "Quillmere", "zorbl"}));
        RightClick("Quillmere");
        Choose("Add to Dictionary");
        WaitForMarks();
        // Adding a word clears every occurrence of it and writes it to Words.txt with a newline.
        QCOMPARE(MarkedWords(), (QStringList{"zorbl", "zorbl"}));
        QCOMPARE(ReadBytes(run_->path("Words.txt")), QByteArray("Quillmere\n"));

        RightClick("zorbl");
        Choose("Ignore");
        WaitForMarks();
        // Ignore clears both occurrences of the word.
        QCOMPARE(MarkedWords(), QStringList());
        QCOMPARE(ReadBytes(run_->path("Words.txt")), QByteArray("Quillmere\n")); // ignored for the run only
        // Neither entry touches the text, so the entry is not modified.
        QVERIFY(!Editor()->Modified());
    }

    // The settings window switches checking off, and FontSettings.Ini keeps it with every
    // other key.
    void switchedOffInTheSettings()
    {
        Load(Rtf("A wrnog word.\\par"));
        WaitForMarks();
        QCOMPARE(MarkedWords(), QStringList{"wrnog"});
        // WhenModal holds the handler for the settings window that the click below opens; the
        // handler turns checking off and saves.
        WhenModal<TfrmSettings>([](TfrmSettings* settings) {
            QVERIFY(settings->chkSpelling->Checked());
            QCOMPARE(settings->cmbLanguage->currentData().toString(), QStringLiteral("en_US"));
            QTest::mouseClick(settings->chkSpelling, Qt::LeftButton);
            QTest::mouseClick(settings->btnSave, Qt::LeftButton);
        });
        QTest::mouseClick(frmMain->btnSettings, Qt::LeftButton);
        // Turning checking off removes the marks as soon as the window closes.
        QCOMPARE(MarkedWords(), QStringList());
        const QByteArray ini = ReadBytes(run_->path("FontSettings.Ini"));
        // Only the Check value changes; the other section and the font keys are written back as
        // they were.
        QVERIFY(ini.contains("[Spelling]\r\nCheck=0\r\nLanguage=en_US\r\n"));
        QVERIFY(ini.contains("[Other]\r\nKeep=me\r\n"));
        QVERIFY(ini.contains("Name=Arial"));

        // Cancel keeps what was there.
        WhenModal<TfrmSettings>([](TfrmSettings* settings) {
            QVERIFY(!settings->chkSpelling->Checked());
            // The click turns checking back on in the window, but Cancel discards that change.
            QTest::mouseClick(settings->chkSpelling, Qt::LeftButton);
            QTest::mouseClick(settings->btnCancel, Qt::LeftButton);
        });
        QTest::mouseClick(frmMain->btnSettings, Qt::LeftButton);
        QVERIFY(!frmMain->Spelling().Settings().check);
    }
};

QUILLMERE_APP_TEST_MAIN(TestSpellingMenu)
#include "tst_spellingmenu.moc"
