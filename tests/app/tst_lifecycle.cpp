// The life of a run: start, the password gate, typing, and every way of ending it.
#include "app_fixture.h"

#include "platform/inifile.h"
#include "platform/richedit/plain_text.h"
#include "storage/fileio.h"
#include "support/entry_shapes.h"

#include <QTextLayout>
#include <QtTest>

#include <csignal>

using namespace quill;
using namespace quill::testing;

namespace {

// Builds a new settings table at `path` with a single row and closes it, so the program under test
// finds that row when it opens the same file. The font fields are always filled; the password only
// when one is given.
void WriteSettingsRow(const QString& path, const std::optional<std::string>& password)
{
    MemTable table("tblPassword");
    const SettingsFields f = DeclareSettingsFields(table);
    table.SetFileName(path.toStdString());
    table.CreateTable();
    table.Insert();
    // With std::nullopt the Password field is never set, as in emptyDayTakesTheDefaultFont. An
    // empty std::string is set explicitly, and in passwordGate that row lets only an empty field
    // through.
    if (password)
        f.Password.SetAsString(*password);
    f.FontName.SetAsString("Arial");
    f.FontSize.SetAsInteger(11);
    f.FontColor.SetAsInteger(0);
    table.Post();
    table.Close();
}

} // namespace

// Each test builds its own ProgramRun and ends it with finish(). Most then look at the files that
// run left under run.path().
class TestLifecycle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // No file is written before start, so the run sees a first start: today is shown with an empty
    // editor and no dialog.
    void firstStartWithoutFiles()
    {
        ProgramRun run;
        run.start();
        QVERIFY(frmMain->isVisible());
        QCOMPARE(frmMain->CurrentDate(), Today());
        QCOMPARE(frmMain->RbPanel1->Caption(), FormatLongDay(Today()));
        QCOMPARE(frmMain->Editor->TextLength(), 0);
        run.finish();
        // Nothing was typed and no password was set, so the run leaves neither table file behind;
        // only the ini is written at the end.
        QVERIFY(!QFile::exists(run.path("Journal.cds")));
        QVERIFY(!QFile::exists(run.path("Settings.cds")));
        // The keys the earlier program wrote, as it wrote them; where the window was after them.
        const QByteArray ini = ReadBytes(run.path("FontSettings.Ini"));
        // The ini is compared byte for byte, with CRLF line ends and a blank line after each
        // section, up to the [Window] header. The window keys after it depend on where the window
        // was and are not fixed here.
        QVERIFY(ini.startsWith("[Font]\r\nName=Arial\r\nCharset=1\r\n\r\n[Settings]\r\nSkip=0\r\n\r\n[Window]\r\n"));
        QVERIFY(run.dialogs().boxes.empty());
    }

    // However the main window is closed, the typed text is stored under today.
    void typedTextIsStoredAtTheEnd_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("Exit button") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("SIGTERM") << 2;
        QTest::newRow("end of the desktop session") << 3;
    }
    // The handler given to OnTermination closes frmMain unless it is already closed. It is
    // registered before typing, so SIGTERM and Terminate() reach the same close as the close box.
    void typedTextIsStoredAtTheEnd()
    {
        QFETCH(int, way);
        ProgramRun run;
        run.start();
        static_cast<QuillmereApplication*>(qApp)->OnTermination([] {
            if (frmMain && !frmMain->Closed())
                frmMain->close();
        });
        run.type("Dear diary, it rained.");
        // The editor is marked modified before the ending, so the text found in the journal
        // afterwards can only come from the save made while closing.
        QVERIFY(frmMain->Editor->Modified());
        switch (way) {
        case 0:
            QTest::mouseClick(frmMain->btnExit, Qt::LeftButton);
            break;
        case 1:
            frmMain->close();
            break;
        case 2:
            // The window is not closed right after raise returns, so QTRY_VERIFY runs the event
            // loop until the close has happened.
            std::raise(SIGTERM);
            QTRY_VERIFY(frmMain->Closed());
            break;
        case 3:
            static_cast<QuillmereApplication*>(qApp)->Terminate();
            break;
        }
        QVERIFY(frmMain->Closed());
        run.finish();
        const auto texts = JournalTexts(run.path("Journal.cds"));
        // Exactly one entry is stored, under the real current date, whichever of the four ways
        // ended the run.
        QCOMPARE(texts.size(), 1);
        QCOMPARE(texts.value(QDate::currentDate()), QString("Dear diary, it rained."));
    }

    // Today's entry is of a shape that takes long to lay out: typing goes in while it is laid
    // out, which then goes on to the end; Exit closes the program while it is laid out; the
    // entry is stored whole with what was typed.
    void typingAndExitWhileAHugeEntryIsLaidOut_data()
    {
        // Each row holds a whole stored entry built by ShapedEntry. It is copied with an explicit
        // size, so zero bytes in the body are kept.
        QTest::addColumn<QByteArray>("body");
        auto row = [](const char* name, const std::string& body) {
            QTest::newRow(name) << QByteArray(body.data(), static_cast<qsizetype>(body.size()));
        };
        row("empty paragraphs, 10 million pixels tall", ShapedEntry(EntryShape::EmptyParagraphs, 70000, 100));
        row("one paragraph of 2 MB", ShapedEntry(EntryShape::OneParagraph, 2000000));
        row("a table row of 30,000 cells", ShapedEntry(EntryShape::TableRow, 30000));
        row("6,000 pictures, one a paragraph", ShapedEntry(EntryShape::Pictures, 6000));
    }
    void typingAndExitWhileAHugeEntryIsLaidOut()
    {
        QFETCH(QByteArray, body);
        // The journal with the huge entry under today is written into this folder before any run.
        // The table is closed inside the block before either ProgramRun opens the same file, and
        // both runs below use this folder.
        QTemporaryDir folder;
        {
            MemTable table("tblJournal");
            const JournalFields f = DeclareJournalFields(table);
            table.SetFileName(folder.filePath("Journal.cds").toStdString());
            table.CreateTable();
            table.Insert();
            f.JournalDate.SetAsDateTime(Today());
            MemoryStream stream(body.toStdString());
            f.JournalEntry.LoadFromStream(stream);
            table.Post();
            table.Close();
        }
        // Returns true only once the editor document's last block has a layout with at least one
        // line, that is, once layout has reached the end of the entry.
        auto laidOut = [] {
            const QTextLayout* last = frmMain->Editor->document()->lastBlock().layout();
            return last && last->lineCount() > 0;
        };
        // This is what today's entry must hold in the end: the typed "x" in front of the body's
        // plain text, as BodyPlainText gives it.
        const QString stored = "x" + BodyPlainText(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        {
            ProgramRun run(folder.path());
            run.start();
            // The end is not laid out yet right after start. So the keystroke goes in while layout
            // is still running, and the second check shows the "x" was taken without waiting for
            // layout to finish.
            QVERIFY(!laidOut());
            QTest::keyClick(frmMain->Editor, Qt::Key_X);
            QVERIFY(frmMain->Editor->Text().startsWith(u'x'));
            QVERIFY(!laidOut());
            // Layout of the largest shapes is given up to ten minutes to reach the last block.
            QTRY_VERIFY_WITH_TIMEOUT(laidOut(), 600000);
            QVERIFY(frmMain->Editor->Text() == stored);
            QTest::mouseClick(frmMain->btnExit, Qt::LeftButton);
            QVERIFY(frmMain->Closed());
            run.finish();
        }
        // A second run on the same folder clicks Exit before layout ends. The entry read back
        // afterwards must still equal `stored`, so closing during layout loses neither the body
        // nor the "x".
        ProgramRun again(folder.path());
        again.start();
        QVERIFY(!laidOut());
        QTest::mouseClick(frmMain->btnExit, Qt::LeftButton);
        QVERIFY(frmMain->Closed());
        again.finish();
        QVERIFY(JournalTexts(again.path("Journal.cds")).value(QDate::currentDate()) == stored);
    }

    void passwordGate_data()
    {
        // The row column picks the settings file: 0 writes no Settings.cds, 1 writes a row with an
        // empty password, and 2 writes a row with "Secret".
        QTest::addColumn<int>("row"); // 0 no row, 1 empty password, 2 "Secret"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("passes");
        QTest::newRow("no row, empty field") << 0 << "" << true;
        QTest::newRow("no row, any text") << 0 << "anything" << true;
        QTest::newRow("empty password, empty field") << 1 << "" << true;
        QTest::newRow("empty password, text") << 1 << "x" << false;
        QTest::newRow("right password") << 2 << "Secret" << true;
        QTest::newRow("other letter case") << 2 << "secret" << false;
        // The typed text begins with the right password. It is refused only if the whole text is
        // compared, not just its first characters.
        QTest::newRow("longer than any password") << 2 << "Secret and a lot more than twenty" << false;
    }
    void passwordGate()
    {
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(bool, passes);
        ProgramRun run;
        if (row == 1)
            WriteSettingsRow(run.path("Settings.cds"), std::string());
        if (row == 2)
            WriteSettingsRow(run.path("Settings.cds"), std::string("Secret"));
        // The ini is given Georgia and Skip=1 before start. It is read back after finish in every
        // row, refused or passed, and must still hold those values.
        WriteBytes(run.path("FontSettings.Ini"), "[Font]\r\nName=Georgia\r\nCharset=0\r\n[Settings]\r\nSkip=1\r\n");
        run.start(typed);
        QCOMPARE(frmMain->LoginPassed(), passes);
        QCOMPARE(frmMain->isVisible(), passes);
        QCOMPARE(frmMain->HasCurrentDate(), passes);
        QCOMPARE(run.dialogs().texts(), passes ? QStringList() : QStringList{"Invalid Password."});
        // The refusal is one box, titled Information.
        if (!passes)
            QCOMPARE(run.dialogs().boxes[0].title, QString("Information"));
        run.finish();
        // A run that ended at the prompt leaves the stored header font and switch alone.
        QCOMPARE(IniFile(run.path("FontSettings.Ini")).ReadString("Font", "Name", ""), QString("Georgia"));
        QCOMPARE(IniFile(run.path("FontSettings.Ini")).ReadInteger("Settings", "Skip", 0), 1);
        // Nothing is typed in any row, so no journal is created.
        QVERIFY(!QFile::exists(run.path("Journal.cds")));
    }

    // After "Invalid Password." the typed text is selected, so that the next try replaces it.
    void aRefusedPasswordIsSelected()
    {
        // create() makes the forms without answering the prompt. The login form then runs from
        // frmMain->show(), and WhenModal types into it while it is open.
        ProgramRun run;
        WriteSettingsRow(run.path("Settings.cds"), std::string("pw"));
        run.create();
        bool selected = false;
        WhenModal<TfrmLogin>([&selected](TfrmLogin* login) {
            QTest::keyClicks(login->edtPassword, "wrong");
            QTest::mouseClick(login->btnLogin, Qt::LeftButton);
            // This is checked between the two tries. The refused text must be selected whole, so
            // that typing "pw" replaces it instead of making "wrongpw".
            selected = login->edtPassword->selectedText() == "wrong";
            QTest::keyClicks(login->edtPassword, "pw");
            QTest::mouseClick(login->btnLogin, Qt::LeftButton);
        });
        frmMain->show();
        QVERIFY(selected);
        QVERIFY(frmMain->LoginPassed());
        // Only the first try was refused, so exactly one box was shown.
        QCOMPARE(run.dialogs().texts(), QStringList{"Invalid Password."});
        run.finish();
    }

    void enterInThePasswordFieldLogsIn()
    {
        ProgramRun run;
        WriteSettingsRow(run.path("Settings.cds"), std::string("pw"));
        run.create();
        WhenModal<TfrmLogin>([](TfrmLogin* login) {
            QTest::keyClicks(login->edtPassword, "pw");
            // Return in the password field must log in just as the Login button does; the checks
            // after show() prove it.
            QTest::keyClick(login->edtPassword, Qt::Key_Return);
        });
        frmMain->show();
        QVERIFY(frmMain->LoginPassed());
        QVERIFY(frmMain->isVisible());
        run.finish();
    }

    void exitAtThePromptEndsTheRun()
    {
        ProgramRun run;
        run.create();
        AnswerLogin(QString(), true);
        frmMain->show();
        QVERIFY(!frmMain->isVisible());
        QVERIFY(frmMain->Closed());
        QVERIFY(!frmMain->HasCurrentDate());
        // No day was shown, so the panel keeps the program name as its caption.
        QCOMPARE(frmMain->RbPanel1->Caption(), QString("Quillmere"));
        run.finish();
        // Unlike firstStartWithoutFiles, a run that never passed the prompt writes no
        // FontSettings.Ini.
        QVERIFY(!QFile::exists(run.path("FontSettings.Ini")));
    }

    // A stored default font applies to an empty day, and the table keeps the row.
    void emptyDayTakesTheDefaultFont()
    {
        ProgramRun run;
        // The settings row has no password and holds Arial at size 11, which the empty day must
        // take.
        WriteSettingsRow(run.path("Settings.cds"), std::nullopt);
        run.start();
        QCOMPARE(frmMain->Editor->SelAttributes().Name(), QString("Arial"));
        QCOMPARE(frmMain->Editor->SelAttributes().Size(), 11);
        // Applying the default font must not mark the day modified, so the end of the run finds
        // nothing typed to store.
        QVERIFY(!frmMain->Editor->Modified());
        run.finish();
        // The settings file is still there after the run, with its row, and its size is compared
        // exactly.
        QCOMPARE(ReadBytes(run.path("Settings.cds")).size(), 135);
    }

    void unwritableFontSettingsAtTheEnd()
    {
        ProgramRun run;
        run.start();
        // With the folders read-only, writing the ini at Exit fails. The prepared answer "Cancel"
        // picks the second button of the Retry/Cancel box, so the window stays open.
        quill::testing::SetReadOnlyFolders(true);
        run.dialogs().questionAnswers = {"Cancel"};
        QTest::mouseClick(frmMain->btnExit, Qt::LeftButton);
        QVERIFY(!frmMain->Closed());
        // The folders are made writable again before finish, so the close that finish makes writes
        // the ini, which is checked at the end.
        quill::testing::SetReadOnlyFolders(false);
        QCOMPARE(run.dialogs().texts(), QStringList{"Unable to write to " + run.path("FontSettings.Ini") +
                                                    "\n\nPermission denied.\n\nChoose Retry to write it again, or Cancel to go back to "
                                                    "the journal."});
        QCOMPARE(run.dialogs().boxes[0].buttons, (QStringList{"Retry", "Cancel"}));
        run.finish();
        QVERIFY(QFile::exists(run.path("FontSettings.Ini")));
    }
};

QUILLMERE_APP_TEST_MAIN(TestLifecycle)
#include "tst_lifecycle.moc"
