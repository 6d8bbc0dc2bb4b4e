// The settings window, the settings row and FontSettings.Ini as the user changes them.
#include "app_fixture.h"

#include "app/appstyle.h"
#include "search/tfrmdbsearch.h"

#include "platform/inifile.h"

#include <QtTest>

using namespace quill;
using namespace quill::testing;

namespace {

// What Settings.cds holds: password (or nullopt when unassigned), face, size, colour.
struct StoredSettings {
    // nullopt marks a null field, which keeps an unassigned password distinct from a stored empty
    // string.
    std::optional<std::string> password;
    std::string face;
    int size = 0;
    int color = 0;
};

// Returns nullopt when the file is missing or holds no row. Otherwise it reads the fields of the
// row the table is positioned on after Open.
std::optional<StoredSettings> ReadSettings(const QString& path)
{
    if (!QFile::exists(path))
        return std::nullopt;
    MemTable table("tblPassword");
    const SettingsFields f = DeclareSettingsFields(table);
    table.SetFileName(path.toStdString());
    table.Open();
    if (table.IsEmpty())
        return std::nullopt;
    return StoredSettings{f.Password.IsNull() ? std::nullopt : std::optional<std::string>(f.Password.AsString()),
                          f.FontName.AsString(), f.FontSize.AsInteger(), f.FontColor.AsInteger()};
}

// Opens the settings window from the main window and runs `action` in it.
void InSettings(std::function<void(TfrmSettings*)> action)
{
    // WhenModal is armed before the click, because the click runs the settings window modally and
    // returns only once it closes.
    WhenModal<TfrmSettings>(action);
    QTest::mouseClick(frmMain->btnSettings, Qt::LeftButton);
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // On a first run the window shows Arial, size 11, colour 0 and an empty password. Saving these
    // defaults must produce a file that matches a known sample byte for byte.
    void firstSaveWithoutTypingAPassword()
    {
        ProgramRun run;
        run.start();
        InSettings([](TfrmSettings* s) {
            QCOMPARE(s->SelectedFace(), QString("Arial"));
            QCOMPARE(s->SpinEdit1->value(), 11);
            QCOMPARE(s->ColorBox1->Selected(), 0u);
            QCOMPARE(s->DBEdit1->text(), QString());
            QTest::mouseClick(s->btnSave, Qt::LeftButton);
        });
        QVERIFY(!frmSettings->isVisible());
        run.finish();
        // Comparing whole files checks the table's entire stored layout, not only the field
        // values.
        QCOMPARE(ReadBytes(run.path("Settings.cds")), ReadBytes(QUILLMERE_SAMPLES_DIR "/cds/settings-arial-11.cds"));
    }

    void savingPasswordAndFont()
    {
        ProgramRun run;
        run.start();
        // Setting a password raises a question whose buttons are "Encrypt" and "Not Now".
        // Answering "Not Now" keeps the journal unencrypted, so the password goes into the
        // settings row.
        run.dialogs().questionAnswers = {"Not Now"};
        InSettings([](TfrmSettings* s) {
            QTest::keyClicks(s->DBEdit1, "Open Sesame");
            s->SelectFace("Liberation Serif");
            s->SpinEdit1->setValue(14);
            s->ColorBox1->SetSelected(0x00800000);
            QTest::keyClick(s->DBEdit1, Qt::Key_Return); // Enter saves
        });
        run.finish();
        const auto stored = ReadSettings(run.path("Settings.cds"));
        QVERIFY(stored);
        QCOMPARE(stored->password, std::optional<std::string>("Open Sesame"));
        QCOMPARE(stored->face, std::string("Liberation Serif"));
        QCOMPARE(stored->size, 14);
        // The colour is stored as a plain integer, unchanged.
        QCOMPARE(stored->color, 0x00800000);

        // The next run asks for it.
        ProgramRun next;
        QFile::copy(run.path("Settings.cds"), next.path("Settings.cds"));
        // The next run is given the password with a different letter case and does not pass the
        // login, so the comparison is case-sensitive.
        next.start("open sesame");
        QVERIFY(!frmMain->LoginPassed());
        next.finish();
    }

    // A journal that is not encrypted keeps its password in the settings table, which keeps
    // 20 windows-1252 characters and drops spaces at the end: a password the table would
    // change is refused with the reason (the window stays open), never cut or trimmed.
    void aPlainPasswordIsKeptAsTypedOrRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("stored"); // empty: refused
        QTest::addColumn<QString>("reason");
        // Exactly twenty characters is accepted. Twenty-one is refused, and the message gives the
        // count.
        QTest::newRow("twenty characters") << "abcdefghijklmnopqrst" << QByteArray("abcdefghijklmnopqrst") << "";
        QTest::newRow("twenty-one characters")
            << "abcdefghijklmnopqrstu" << QByteArray()
            << "can have at most 20 characters; this one has 21.";
        QTest::newRow("a space at the end") << "secret " << QByteArray() << "cannot end with a space";
        // A password of spaces only also ends with a space, so it is refused for that reason.
        QTest::newRow("spaces only") << "   " << QByteArray() << "cannot end with a space";
        QTest::newRow("letters the table cannot hold") << QString::fromUtf8("пароль") << QByteArray()
                                                       << "can hold only letters, digits and signs of Western European";
        // café is stored as four bytes in the table's 8-bit code page, not as UTF-8.
        QTest::newRow("letters it can") << QString::fromUtf8("café") << QByteArray("caf\xe9") << "";
    }
    void aPlainPasswordIsKeptAsTypedOrRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QByteArray, stored);
        QFETCH(QString, reason);
        ProgramRun run;
        run.start();
        run.dialogs().questionAnswers = {"Not Now"};
        InSettings([&](TfrmSettings* s) {
            TypeText(s->DBEdit1, typed);
            QTest::mouseClick(s->btnSave, Qt::LeftButton);
            // A refused password leaves the window open. Cancel closes it so that the modal call
            // returns and the test can continue.
            if (s->isVisible())
                QTest::mouseClick(s->btnCancel, Qt::LeftButton);
        });
        // In every row the encrypt question comes first, before any refusal is shown.
        QCOMPARE(run.dialogs().boxes.front().buttons, (QStringList{"Encrypt", "Not Now"}));
        run.finish();
        const auto settings = ReadSettings(run.path("Settings.cds"));
        if (stored.isEmpty()) {
            // A refusal adds a second box, titled "Error", after the question.
            QCOMPARE(run.dialogs().boxes.size(), std::size_t(2));
            QCOMPARE(run.dialogs().boxes[1].title, QString("Error"));
            QVERIFY2(run.dialogs().boxes[1].text.contains(reason), qPrintable(run.dialogs().boxes[1].text));
            // Nothing was stored: there is no file, no row, or the password is null or empty.
            QVERIFY(!settings || !settings->password || settings->password->empty());
        } else {
            // An accepted password shows only the question.
            QCOMPARE(run.dialogs().boxes.size(), std::size_t(1));
            QCOMPARE(settings->password, std::optional<std::string>(stored.toStdString()));
        }
    }

    // Cancel keeps the stored password and font, while the window's font controls and the
    // switch keep what the user set for the next opening.
    void cancelKeepsTheStoredRow()
    {
        ProgramRun run;
        run.start();
        run.dialogs().questionAnswers = {"Not Now"};
        InSettings([](TfrmSettings* s) {
            QTest::keyClicks(s->DBEdit1, "first");
            QTest::mouseClick(s->btnSave, Qt::LeftButton);
        });
        InSettings([](TfrmSettings* s) {
            QCOMPARE(s->DBEdit1->text(), QString("first"));
            s->DBEdit1->clear();
            QTest::keyClicks(s->DBEdit1, "second");
            s->SpinEdit1->setValue(30);
            s->chkSkip->SetChecked(true);
            QTest::mouseClick(s->btnCancel, Qt::LeftButton);
        });
        // The skip switch keeps its cancelled setting in the live window.
        QVERIFY(frmSettings->chkSkip->Checked());
        InSettings([](TfrmSettings* s) {
            QCOMPARE(s->DBEdit1->text(), QString("first"));
            // The size control shows 30 on the next opening, although the stored row still holds
            // 11.
            QCOMPARE(s->SpinEdit1->value(), 30);
            QTest::keyClick(s, Qt::Key_Escape); // leaves as Cancel does
        });
        // After leaving with Escape the settings table is back in Browse, with no edit left
        // pending.
        QCOMPARE(frmLogin->tblPassword.State(), TableState::Browse);
        run.finish();
        const auto stored = ReadSettings(run.path("Settings.cds"));
        QCOMPARE(stored->password, std::optional<std::string>("first"));
        QCOMPARE(stored->size, 11);
        // Closing the program writes the switch to FontSettings.Ini as 1.
        QCOMPARE(IniFile(run.path("FontSettings.Ini")).ReadInteger("Settings", "Skip", 0), 1);
    }

    void missingFaceIsSavedEmpty()
    {
        ProgramRun run;
        run.start();
        InSettings([](TfrmSettings* s) {
            // A face that is not installed leaves no selection, and that empty face is what gets
            // saved.
            s->SelectFace("No Such Face Installed");
            QCOMPARE(s->SelectedFace(), QString());
            s->ColorBox1->SetSelected(0x00123456);
            // A colour not in the list selects 0xFF000000, which is saved as it is. The stored
            // value is a signed integer, so it is cast to quint32 for comparison.
            QCOMPARE(s->ColorBox1->Selected(), 0xFF000000u);
            QTest::mouseClick(s->btnSave, Qt::LeftButton);
        });
        run.finish();
        const auto stored = ReadSettings(run.path("Settings.cds"));
        QCOMPARE(stored->face, std::string());
        QCOMPARE(static_cast<quint32>(stored->color), 0xFF000000u);
    }

    void colorListHasTheTwentyNamedColours()
    {
        ProgramRun run;
        // create is enough to build frmSettings so its controls can be inspected.
        run.create();
        QCOMPARE(frmSettings->ColorBox1->count(), 20);
        QCOMPARE(frmSettings->ColorBox1->itemText(0), QString("clBlack"));
        QCOMPARE(frmSettings->ColorBox1->itemText(16), QString("clMoneyGreen"));
        // Each list item carries its colour as unsigned item data alongside the name.
        QCOMPARE(frmSettings->ColorBox1->itemData(17).toUInt(), 0x00F0CAA6u);
        QCOMPARE(frmSettings->ColorBox1->itemText(19), QString("clMedGray"));
        // The size control accepts 6 to 200.
        QCOMPARE(frmSettings->SpinEdit1->minimum(), 6);
        QCOMPARE(frmSettings->SpinEdit1->maximum(), 200);
    }

    void fontSettingsAreReadAtEachActivation_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("charset");
        QTest::addColumn<bool>("skip");
        // With no ini the defaults are Arial, character set 1 and skipping off. Both the "$" and
        // "0x" prefixes read as hexadecimal: $CC gives 204, and $1 or 0x1 gives 1, which turns
        // skipping on.
        QTest::newRow("defaults") << QByteArray() << "Arial" << 1 << false;
        QTest::newRow("hexadecimal with $") << QByteArray("[Font]\nName=Georgia\nCharset=$CC\n[Settings]\nSkip=$1\n")
                                            << "Georgia" << 204 << true;
        QTest::newRow("hexadecimal with 0x") << QByteArray("[Settings]\nSkip=0x1\n") << "Arial" << 1 << true;
    }
    void fontSettingsAreReadAtEachActivation()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, face);
        QFETCH(int, charset);
        QFETCH(bool, skip);
        ProgramRun run;
        // An empty ini row means no file is written at all, which tests the missing-file case.
        if (!ini.isEmpty())
            WriteBytes(run.path("FontSettings.Ini"), ini);
        run.start();
        // Calling FormActivate directly re-reads the ini, just as a real activation of the main
        // window would.
        frmMain->FormActivate();
        QCOMPARE(frmMain->RbPanel1->font().family(), face);
        QCOMPARE(frmMain->HeaderCharset(), charset);
        QCOMPARE(frmSettings->chkSkip->Checked(), skip);
        run.finish();
    }

    // The switch holds as the user set it, in a copy without FontSettings.Ini too: coming
    // back from the search window or a modal window does not read it again, and the close
    // writes it.
    void theSkipSwitchStaysAsSet()
    {
        ProgramRun run;
        run.start();
        // The run starts without an ini, so nothing on disk holds the switch until the program
        // closes.
        QVERIFY(!QFile::exists(run.path("FontSettings.Ini")));
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        InSettings([](TfrmSettings* s) {
            s->chkSkip->SetChecked(true);
            QTest::mouseClick(s->btnCancel, Qt::LeftButton);
        });
        // Coming back from a modal calendar activates the main window again.
        WhenModal<TfrmCalendar>([](TfrmCalendar* calendar) { calendar->reject(); });
        QTest::mouseClick(frmMain->btnCalendar, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        QTest::mouseClick(frmMain->btnDBSearch, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowActive(frmDBSearch));
        QTest::mouseClick(frmDBSearch->btnClose, Qt::LeftButton);
        // After the search window closes, the main window is activated and pending events are
        // processed so that any activation handling runs before the check.
        frmMain->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        QApplication::processEvents();
        QVERIFY(frmSettings->chkSkip->Checked());
        run.finish();
        QCOMPARE(IniFile(run.path("FontSettings.Ini")).ReadInteger("Settings", "Skip", 0), 1);
    }

    // A header font change is written at once; only face and character set survive.
    void headerFontChange()
    {
        ProgramRun run;
        run.start();
        // The queued answer is used by the font dialog that btnHeaderFont opens. It asks for a
        // 40-pixel italic font, a colour and character set 0.
        FontChoice chosen{PixelFont("Liberation Serif", 40), 0x000000FF, 0};
        chosen.font.setItalic(true);
        run.dialogs().fontAnswers.push_back(chosen);
        QTest::mouseClick(frmMain->btnHeaderFont, Qt::LeftButton);
        QCOMPARE(frmMain->RbPanel1->font().family(), QString("Liberation Serif"));
        QCOMPARE(frmMain->RbPanel1->FontColor(), 0x000000FFu);
        QCOMPARE(IniFile(run.path("FontSettings.Ini")).ReadString("Font", "Name", ""), QString("Liberation Serif"));
        // The default here is 1, so reading 0 proves the character set was written.
        QCOMPARE(IniFile(run.path("FontSettings.Ini")).ReadInteger("Font", "Charset", 1), 0);
        // A nullopt answer stands for a cancelled dialog.
        run.dialogs().fontAnswers.push_back(std::nullopt); // cancelled: nothing changes
        QTest::mouseClick(frmMain->btnHeaderFont, Qt::LeftButton);
        QCOMPARE(frmMain->RbPanel1->font().family(), QString("Liberation Serif"));
        run.finish();

        ProgramRun next;
        QFile::copy(run.path("FontSettings.Ini"), next.path("FontSettings.Ini"));
        next.start();
        QCOMPARE(frmMain->RbPanel1->font().family(), QString("Liberation Serif"));
        // The new run shows the face at pixel size 29, not the 40 that was chosen, with no italic
        // and a white colour.
        QCOMPARE(frmMain->RbPanel1->font().pixelSize(), 29);
        QVERIFY(!frmMain->RbPanel1->font().italic());
        QCOMPARE(frmMain->RbPanel1->FontColor(), clWhite);
        next.finish();
    }
};

QUILLMERE_APP_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
