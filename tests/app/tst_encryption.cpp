// The password encrypts the data files: set in the settings window, it seals the journal,
// the settings, the backups and the recovery log, so that nothing written is found in any
// file of the data folder; the password prompt opens them; a new password rewrites all of
// them at once, whatever moment a kill comes at; an empty one stores them plain again.
#include "app_fixture.h"

#include "app/encryption.h"
#include "storage/fileio.h"
#include "storage/recovery.h"
#include "storage/sealed.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/prctl.h>

using namespace quill;
using namespace quill::testing;

namespace {

// Every file of the data folder and its subfolders that holds `word`.
QStringList FilesHolding(const QString& folder, const QByteArray& word)
{
    QStringList found;
    for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        if (ReadBytes(file).contains(word))
            found << QDir(folder).relativeFilePath(file);
    }
    // The journal's recovery log, in this computer's state folder.
    if (ReadBytes(LogPathOf(folder)).contains(word))
        found << "recovery log";
    found.sort();
    return found;
}

void CopyFolderTree(const QString& from, const QString& to)
{
    for (QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString file = it.next();
        const QString target = to + "/" + QDir(from).relativeFilePath(file);
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        QVERIFY(QFile::copy(file, target));
    }
}

void InSettings(const std::function<void(TfrmSettings*)>& action)
{
    WhenModal<TfrmSettings>(action);
    QTest::mouseClick(frmMain->btnSettings, Qt::LeftButton);
}

// Types `password` into the settings window and saves it.
void SetPassword(ProgramRun& run, const QString& password, const QString& answer = "Encrypt")
{
    if (!answer.isEmpty())
        run.dialogs().questionAnswers.push_back(answer);
    InSettings([password](TfrmSettings* s) {
        s->DBEdit1->selectAll();
        s->DBEdit1->del();
        TypeText(s->DBEdit1, password);
        QTest::mouseClick(s->btnSave, Qt::LeftButton);
    });
}

// A folder where a run wrote `marker` into a day and closed, and a second run changed it
// and closed, so that the backups hold the first run's journal.
void TwoRunsThatWrote(const QString& folder, const QString& marker)
{
    for (const QString& text : {marker, QString(" and more")}) {
        ProgramRun run(folder);
        run.start();
        QTest::keyClick(frmMain->Editor, Qt::Key_End, Qt::ControlModifier);
        run.type(text);
        run.finish();
    }
}

// Which password opens a sealed file: "" when none of them does.
QString PasswordOpening(const QString& file, const QStringList& passwords)
{
    const Bytes bytes = ReadWholeFile(file.toStdString());
    const SealHeader header = ReadSealHeader(bytes.view());
    for (const QString& password : passwords) {
        try {
            OpenSealed(*SealKey::Derive(password.toStdString(), header.salt, header.params), bytes);
            return password;
        } catch (const SealError&) {
        }
    }
    return {};
}

QStringList DataFiles(const QString& folder)
{
    QStringList files{folder + "/Journal.cds", folder + "/Settings.cds"};
    for (const QString& name : QDir(folder + "/Backups").entryList(QDir::Files))
        files << folder + "/Backups/" + name;
    return files;
}

constexpr const char* kChangePassword = "--change-password";

// The killed program: opens the sealed journal in `folder` with "one" and sets "two",
// saying "rewriting" just before it presses Save.
int ChangePassword(const QString& folder)
{
    SetKeyParams(KeyParams{1, 8192});
    ProgramRun run(folder);
    run.start("one");
    InSettings([](TfrmSettings* s) {
        s->DBEdit1->selectAll();
        s->DBEdit1->del();
        TypeText(s->DBEdit1, "two");
        std::fputs("rewriting\n", stdout);
        std::fflush(stdout);
        QTest::mouseClick(s->btnSave, Qt::LeftButton);
    });
    run.finish();
    return 0;
}

} // namespace

class TestEncryption : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { SetKeyParams(KeyParams{1, 8192}); }
    void cleanup() { SetKeyParams(std::nullopt); }

    // The promise: with encryption on, a word typed into an entry is in no file of the data
    // folder: not the journal, the settings, the backups, nor the recovery log a kill
    // leaves; the next start opens them with the password alone.
    void nothingWrittenIsReadableOnDisk()
    {
        QTemporaryDir folder;
        TwoRunsThatWrote(folder.path(), "zebrafinch");
        QCOMPARE(FilesHolding(folder.path(), "zebrafinch"), (QStringList{"Backups/Journal-" +
                                                                          QDate::currentDate().toString(Qt::ISODate) + ".cds",
                                                                          "Journal.cds"}));
        QTemporaryDir killed;
        {
            ProgramRun run(folder.path());
            run.start();
            SetPassword(run, "Open Sesame");
            QVERIFY(journalEncryption->Sealed());
            QCOMPARE(::prctl(PR_GET_DUMPABLE), 0);
            QCOMPARE(FilesHolding(folder.path(), "zebrafinch"), QStringList());
            for (const QString& file : DataFiles(folder.path()))
                QVERIFY2(ReadBytes(file).startsWith("QMSEAL"), qPrintable(file));
            QCOMPARE(FilesHolding(folder.path(), "Open Sesame"), QStringList());
            // Written after: a move stores it in the log, then the kill.
            QTest::keyClick(frmMain->Editor, Qt::Key_End, Qt::ControlModifier);
            run.type(" kingfisher");
            QTest::mouseClick(frmMain->btnNext, Qt::LeftButton);
            run.type("heron");
            QTest::mouseClick(frmMain->btnPrevious, Qt::LeftButton);
            QVERIFY(QFile::exists(run.logPath()));
            CopyFolderTree(folder.path(), killed.path());
            QVERIFY(QFile::copy(run.logPath(), LogPathOf(killed.path())));
            run.finish();
        }
        QCOMPARE(FilesHolding(killed.path(), "kingfisher"), QStringList());
        QCOMPARE(FilesHolding(killed.path(), "heron"), QStringList());
        QCOMPARE(FilesHolding(folder.path(), "kingfisher"), QStringList());

        ProgramRun next(killed.path());
        next.start("Open Sesame");
        QVERIFY(frmMain->LoginPassed());
        QCOMPARE(next.dialogs().texts(), QStringList{"Quillmere recovered 2 entries written after the last normal close."});
        QCOMPARE(frmMain->Editor->Text(), QString("zebrafinch and more kingfisher"));
        InSettings([](TfrmSettings* s) {
            QCOMPARE(s->DBEdit1->text(), QString("Open Sesame"));
            QTest::mouseClick(s->btnCancel, Qt::LeftButton);
        });
        next.finish();
        QCOMPARE(FilesHolding(killed.path(), "heron"), QStringList());
    }

    void aWrongPasswordOpensNothing()
    {
        QTemporaryDir folder;
        {
            ProgramRun run(folder.path());
            run.start();
            run.type("secret words");
            SetPassword(run, "right");
            run.finish();
        }
        ProgramRun run(folder.path());
        run.start("wrong");
        QVERIFY(!frmMain->LoginPassed());
        QCOMPARE(run.dialogs().texts(), QStringList{"Invalid Password."});
        QVERIFY(!frmMain->tblJournal.Active());
        run.finish();
        ProgramRun again(folder.path());
        again.start("right");
        QVERIFY(frmMain->LoginPassed());
        QCOMPARE(frmMain->Editor->Text(), QString("secret words"));
        again.finish();
    }

    // A sealed journal whose bytes were changed is named at the password prompt as any
    // unreadable journal is, and its backup, sealed too, opens with the same password.
    void aDamagedSealedJournalOffersItsBackup()
    {
        QTemporaryDir folder;
        TwoRunsThatWrote(folder.path(), "words");
        {
            ProgramRun run(folder.path());
            run.start();
            SetPassword(run, "one");
            run.finish();
        }
        QByteArray journal = ReadBytes(folder.filePath("Journal.cds"));
        journal[journal.size() - 3] = char(journal[journal.size() - 3] ^ 1);
        WriteBytes(folder.filePath("Journal.cds"), journal);
        ProgramRun run(folder.path());
        run.dialogs().questionAnswers = {"Open Backup"};
        run.start("one");
        QVERIFY(frmMain->LoginPassed());
        QVERIFY2(run.dialogs().texts().value(0).startsWith(folder.filePath("Journal.cds") +
                                                           " cannot be read: the encrypted file is damaged, or was "
                                                           "written with another password."),
                 qPrintable(run.dialogs().texts().value(0)));
        QCOMPARE(frmMain->Editor->Text(), QString("words"));
        run.finish();
        QCOMPARE(ReadBytes(folder.filePath("Journal.cds.damaged")), journal);
    }

    // A passphrase is kept as typed: spaces, any length up to 128, any letters; nothing of it
    // is stored.
    void aPassphraseIsKeptAsTyped()
    {
        QTemporaryDir folder;
        const QString passphrase = QString::fromUtf8("  correct horse battery staple, пароль ") + QString(80, u'x');
        {
            ProgramRun run(folder.path());
            run.start();
            SetPassword(run, passphrase);
            QCOMPARE(run.dialogs().boxes.size(), std::size_t(1)); // the question only
            run.finish();
        }
        ProgramRun run(folder.path());
        run.start(passphrase.trimmed());
        QVERIFY(!frmMain->LoginPassed());
        run.finish();
        ProgramRun right(folder.path());
        right.start(passphrase);
        QVERIFY(frmMain->LoginPassed());
        right.finish();
    }

    // A new password rewrites every file under it: the old one opens nothing afterwards.
    void aNewPasswordRewritesEveryFile()
    {
        QTemporaryDir folder;
        TwoRunsThatWrote(folder.path(), "words");
        {
            ProgramRun run(folder.path());
            run.start();
            SetPassword(run, "one");
            run.finish();
        }
        {
            ProgramRun run(folder.path());
            run.start("one");
            SetPassword(run, "two", {});
            QVERIFY(run.dialogs().texts().isEmpty());
            run.finish();
        }
        for (const QString& file : DataFiles(folder.path()))
            QCOMPARE(PasswordOpening(file, {"one", "two"}), QString("two"));
        ProgramRun old(folder.path());
        old.start("one");
        QVERIFY(!frmMain->LoginPassed());
        old.finish();
        ProgramRun next(folder.path());
        next.start("two");
        QCOMPARE(frmMain->Editor->Text(), QString("words and more"));
        next.finish();
    }

    // An empty password stores the files plain again, in the earlier program's format, once
    // the current password is given; a wrong one changes nothing.
    void anEmptyPasswordStoresThemPlainAgain()
    {
        QTemporaryDir folder;
        TwoRunsThatWrote(folder.path(), "words");
        {
            ProgramRun run(folder.path());
            run.start();
            SetPassword(run, "one");
            run.finish();
        }
        {
            ProgramRun run(folder.path());
            run.start("one");
            run.dialogs().passwordAnswers = {QString("two")};
            InSettings([](TfrmSettings* s) {
                s->DBEdit1->clear();
                QTest::mouseClick(s->btnSave, Qt::LeftButton);
                QVERIFY(s->isVisible());
                QTest::mouseClick(s->btnCancel, Qt::LeftButton);
            });
            QCOMPARE(run.dialogs().texts().last(), QString("Invalid Password."));
            QVERIFY(journalEncryption->Sealed());
            run.dialogs().passwordAnswers = {QString("one")};
            SetPassword(run, "", {});
            QVERIFY(!journalEncryption->Sealed());
            run.finish();
        }
        for (const QString& file : DataFiles(folder.path()))
            QVERIFY2(!ReadBytes(file).startsWith("QMSEAL"), qPrintable(file));
        QCOMPARE(FilesHolding(folder.path(), "words").size(), 2); // the journal and its backup
        ProgramRun next(folder.path());
        next.start("");
        QVERIFY(frmMain->LoginPassed());
        QCOMPARE(frmMain->Editor->Text(), QString("words and more"));
        next.finish();
    }

    // Not Now keeps the password in the settings file as before, written at once.
    void aPasswordIsOnDiskWhenSaveIsPressed()
    {
        ProgramRun run;
        run.start();
        SetPassword(run, "plain one", "Not Now");
        QVERIFY(!journalEncryption->Sealed());
        QVERIFY(ReadBytes(run.path("Settings.cds")).contains("plain one"));
        run.finish();
    }

    // The tool reads what the program sealed, with the password from a file, and what it
    // puts the program reads; a wrong password opens nothing.
    void theToolAndTheProgramReadEachOther()
    {
        QTemporaryDir folder;
        {
            ProgramRun run(folder.path());
            run.start();
            run.type("written in the program");
            SetPassword(run, "one");
            run.finish();
        }
        const QString journal = folder.filePath("Journal.cds");
        WriteBytes(folder.filePath("right"), "one\n");
        WriteBytes(folder.filePath("wrong"), "two\n");
        WriteBytes(folder.filePath("body.rtf"), "{\\rtf1 put by the tool}");
        auto tool = [&](const QStringList& args) {
            QProcess run;
            run.start(QUILLMERE_TOOL, args);
            run.waitForFinished(60000);
            return std::make_pair(run.exitCode(), run.readAllStandardOutput() + run.readAllStandardError());
        };
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QCOMPARE(tool({"text", journal, "--password-file", folder.filePath("right")}),
                 std::make_pair(0, (today + "\nwritten in the program\n").toUtf8()));
        QCOMPARE(tool({"text", journal, "--password-file", folder.filePath("wrong")}),
                 std::make_pair(1, QByteArray("wrong password or damaged file\n")));
        const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
        QCOMPARE(tool({"put", "--password-file", folder.filePath("right"), journal, yesterday, folder.filePath("body.rtf")}).first, 0);
        QVERIFY(ReadBytes(journal).startsWith("QMSEAL"));
        QCOMPARE(FilesHolding(folder.path(), "put by the tool"), QStringList{"body.rtf"});
        ProgramRun run(folder.path());
        run.start("one");
        QTest::mouseClick(frmMain->btnPrevious, Qt::LeftButton);
        QCOMPARE(frmMain->Editor->Text(), QString("put by the tool"));
        run.finish();
    }

    // A kill at any moment of a password change leaves every file under the old password or
    // every file under the new one, never a mixture.
    void aKillDuringAChangeLeavesOnePasswordForAll()
    {
        QTemporaryDir start;
        TwoRunsThatWrote(start.path(), "words");
        {
            // A journal large enough that the rewrite takes a while.
            MemTable table("tblJournal");
            const JournalFields f = DeclareJournalFields(table);
            table.SetFileName(start.filePath("Journal.cds").toStdString());
            table.Open();
            for (int day = 0; day < 2500; ++day) {
                table.Insert();
                f.JournalDate.SetAsDateTime(EncodeEntryDate({2000, 1, 1}) + day);
                MemoryStream body("{\\rtf1 " + std::string(4000, char('a' + day % 26)) + "}");
                f.JournalEntry.LoadFromStream(body);
                table.Post();
            }
            table.Close();
            ProgramRun run(start.path());
            run.start();
            SetPassword(run, "one");
            run.finish();
        }
        qint64 took = -1;
        // The first run is not killed: it tells how long the rewrite takes. The others are
        // killed at twelve moments through it, and after.
        for (qint64 after = -1;; after = after < 0 ? 0 : after + std::max<qint64>(1, took / 12)) {
            QTemporaryDir folder;
            CopyFolderTree(start.path(), folder.path());
            QProcess victim;
            victim.start(QCoreApplication::applicationFilePath(), {kChangePassword, folder.path()});
            QVERIFY(victim.waitForStarted());
            QElapsedTimer sinceSave;
            while (victim.state() == QProcess::Running) {
                if (!sinceSave.isValid()) {
                    victim.waitForReadyRead(20);
                    if (victim.readAllStandardOutput().contains("rewriting"))
                        sinceSave.start();
                    continue;
                }
                if (took >= 0 && sinceSave.nsecsElapsed() / 1000 >= after) {
                    ::kill(static_cast<pid_t>(victim.processId()), SIGKILL);
                    break;
                }
                victim.waitForFinished(1);
            }
            victim.waitForFinished(30000);
            const bool completed = victim.exitStatus() == QProcess::NormalExit;
            if (took < 0) {
                QVERIFY(completed);
                took = sinceSave.nsecsElapsed() / 1000;
                continue;
            }
            // What the next start finds, after it finished or undid the rewrite.
            SetDataDirectory(folder.path());
            const JournalEncryption next;
            SetDataDirectory({});
            const QString first = PasswordOpening(folder.path() + "/Journal.cds", {"one", "two"});
            QVERIFY(!first.isEmpty());
            for (const QString& file : DataFiles(folder.path()))
                QVERIFY2(PasswordOpening(file, {"one", "two"}) == first, qPrintable(QString("%1 after %2 us").arg(file).arg(after)));
            QCOMPARE(QDir(folder.path()).entryList({"*.replacing", "*.rewrite"}, QDir::Files | QDir::Hidden), QStringList());
            if (completed || after > 3 * took)
                break;
        }
    }
};

int main(int argc, char** argv)
{
    quill::QuillmereApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (argc == 3 && qstrcmp(argv[1], kChangePassword) == 0)
        return ChangePassword(QString::fromLocal8Bit(argv[2]));
    TestEncryption test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_encryption.moc"
