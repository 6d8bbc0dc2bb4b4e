// Data files that cannot be read: the start names the file, leaves it as it is, and offers
// its newest backup or to quit. No editor is shown whose entries could not be stored, and
// no password gate opens because the settings could not be read.
#include "app_fixture.h"

#include "app/safekeeping.h"
#include "search/search_fixture.h"
#include "search/tfrmdbsearch.h"
#include "storage/datetime.h"

#include <QListWidget>
#include <QSignalSpy>

#include <cmath>
#include <cstring>
#include <limits>

#include <QtTest>

#include <unistd.h>

using namespace quill;
using namespace quill::testing;

namespace {

// Each value names one way Spoil replaces a good data file; the rows below pair it with the reason
// text the start is expected to give.
enum class Damage { Truncated, Empty, Header, Directory, DanglingLink, Garbage };

// The bytes `damage` makes of a good file; a folder in its place for Directory.
void Spoil(const QString& path, Damage damage)
{
    // The good bytes are read before the file is removed, because Truncated and Header are built
    // from them. The removal must come first: QDir::mkdir and QFile::link both fail when something
    // already sits at the path.
    const QByteArray good = ReadBytes(path);
    QFile::remove(path);
    switch (damage) {
    case Damage::Truncated:
        // Keeps the first half, rounded down. A 1001-byte file, for example, keeps its first 500
        // bytes.
        WriteBytes(path, good.left(good.size() / 2));
        break;
    case Damage::Empty:
        WriteBytes(path, {});
        break;
    case Damage::Header: {
        QByteArray bytes = good;
        // XOR with the same mask on bytes 0 and 5 changes both bytes and keeps the length. It
        // needs a file of at least six bytes.
        bytes[0] = char(bytes[0] ^ 0x5A);
        bytes[5] = char(bytes[5] ^ 0x5A);
        WriteBytes(path, bytes);
        break;
    }
    case Damage::Directory:
        // QVERIFY returns only from Spoil. A failure here is recorded, but the calling test goes
        // on past this call.
        QVERIFY(QDir().mkdir(path));
        break;
    case Damage::DanglingLink:
        // The target keeps the file's own name under /nonexistent, so the link dangles. The
        // expected reason row spells out that same target path.
        QVERIFY(QFile::link("/nonexistent/" + QFileInfo(path).fileName(), path));
        break;
    case Damage::Garbage:
        WriteBytes(path, "this is not a table at all\n");
        break;
    }
}

// A run that logs in with `password`, writes `text` today and, when given, sets a new
// password in the settings.
void RunThatWrites(const QString& folder, const QString& text, const QString& password = {},
                   const QString& newPassword = {})
{
    // A run that does not reach a visible main window stops at this check, so nothing is typed or
    // stored.
    ProgramRun run(folder);
    run.start(password);
    QVERIFY(frmMain->isVisible());
    run.type(text);
    if (!newPassword.isEmpty()) {
        // The password row lives in the login form's table. An empty table gets a new row, and
        // otherwise the current row is edited, so a second call changes the password instead of
        // adding a row.
        MemTable& settings = frmLogin->tblPassword;
        if (settings.IsEmpty())
            settings.Insert();
        else
            settings.Edit();
        frmLogin->tblPasswordPassword.SetAsString(newPassword.toStdString());
        settings.Post();
    }
    // The later steps back up, spoil and compare the files this run leaves in `folder`.
    run.finish();
}

QString BackupPath(const QString& folder, const QString& name, const QString& day)
{
    // Takes the name up to its first dot. For example, folder "/t", name "Journal.cds" and day
    // "2026-01-02" give "/t/Backups/Journal-2026-01-02.cds".
    return folder + "/Backups/" + name.section('.', 0, 0) + "-" + day + ".cds";
}

// Keeps the data file `name` of `folder` as its backup of `day`.
void KeepAsBackup(const QString& folder, const QString& name, const QString& day)
{
    // QFile::copy does not overwrite, so a second backup for the same day fails the check.
    QDir().mkpath(folder + "/Backups");
    QVERIFY(QFile::copy(folder + "/" + name, BackupPath(folder, name, day)));
}

QByteArray Contents(const QString& path)
{
    // Gives a snapshot that can be compared before and after a run. The link test comes first
    // because isDir follows links, and a dangling link is described by its target instead of being
    // read.
    const QFileInfo info(path);
    if (info.isSymLink())
        return "<a link to " + info.symLinkTarget().toUtf8() + ">";
    return info.isDir() ? QByteArray("<a folder>") : ReadBytes(path);
}

} // namespace

class TestDamagedFiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One row per file and kind of damage, each with the reason text the message box must carry
    // after "cannot be read: ".
    void aFileThatCannotBeReadEndsTheRunUntouched_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("journal cut short")
            << "Journal.cds" << Damage::Truncated << "Invalid data packet: it ends before its announced end (0x4005).";
        QTest::newRow("journal of no bytes") << "Journal.cds" << Damage::Empty << "it is empty.";
        QTest::newRow("journal with a damaged header") << "Journal.cds" << Damage::Header << "Invalid data packet (0x4005).";
        QTest::newRow("a folder named Journal.cds") << "Journal.cds" << Damage::Directory << "it is a folder.";
        QTest::newRow("a link to nothing") << "Journal.cds" << Damage::DanglingLink << "it is a link to /nonexistent/Journal.cds, which is not there.";
        QTest::newRow("settings of garbage") << "Settings.cds" << Damage::Garbage << "Invalid data packet (0x4005).";
        QTest::newRow("settings cut short")
            << "Settings.cds" << Damage::Truncated << "Invalid data packet: it ends before its announced end (0x4005).";
        QTest::newRow("a folder named Settings.cds") << "Settings.cds" << Damage::Directory << "it is a folder.";
    }
    void aFileThatCannotBeReadEndsTheRunUntouched()
    {
        QFETCH(QString, name);
        QFETCH(Damage, damage);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        // Passing a new password makes Settings.cds hold a row, so both files exist with content
        // before one of them is spoiled.
        RunThatWrites(folder.path(), "kept words", "", "Secret");
        Spoil(folder.filePath(name), damage);
        // These snapshots and the folder listing are taken before the run, so any change the
        // program makes to either file or to the folder shows up afterwards.
        const QByteArray journal = Contents(folder.filePath("Journal.cds"));
        const QByteArray settings = Contents(folder.filePath("Settings.cds"));
        const QStringList before = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        ProgramRun run(folder.path());
        run.dialogs().questionAnswers = {"Quit"};
        // Only create is called, not start. The unreadable file stops the forms from being made,
        // which the null checks on the two form pointers confirm.
        run.create();
        QVERIFY(!frmMain);
        QVERIFY(!frmLogin);
        QCOMPARE(run.program()->Run(), 1);
        // Exactly one box. It offers only Quit because the folder holds no backup.
        QCOMPARE(run.dialogs().boxes.size(), std::size_t(1));
        const ScriptedDialogs::Box& box = run.dialogs().boxes[0];
        QCOMPARE(box.title, QString("Quillmere"));
        QCOMPARE(box.buttons, QStringList{"Quit"});
        // The reason must follow the path prefix directly and also close the first paragraph. The
        // endsWith check pins the whole closing text, including the Backups path.
        QVERIFY2(box.text.startsWith(folder.filePath(name) + " cannot be read: " + reason), qPrintable(box.text));
        QVERIFY2(box.text.endsWith(reason + "\n\nThe file is left as it is. There is no backup of it in " +
                                   folder.filePath("Backups") +
                                   ", so Quillmere closes without changing anything. Restore the file, or move "
                                   "it away to start anew."),
                 qPrintable(box.text));
        QCOMPARE(run.dialogs().unexpected, QStringList());
        run.finish();
        QCOMPARE(Contents(folder.filePath("Journal.cds")), journal);
        QCOMPARE(Contents(folder.filePath("Settings.cds")), settings);
        QStringList after = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The lock file is dropped from both lists, so its presence or absence is not counted as a
        // change.
        after.removeAll("Journal.cds.lock");
        QStringList expected = before;
        expected.removeAll("Journal.cds.lock");
        QCOMPARE(after, expected);
    }

    // The newest backup takes the damaged file's place, which is kept beside it; a backup that
    // cannot be read either leads to the next older one.
    void aBackupTakesTheDamagedFilesPlace_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("newestDamaged");
        QTest::addColumn<bool>("linked"); // the journal is a link into another folder
        // "linked" moves the real journal into a second temporary folder and leaves a link in its
        // place. The restore must write through the link and keep it a link.
        QTest::newRow("journal") << "Journal.cds" << false << false;
        QTest::newRow("journal, newest backup damaged too") << "Journal.cds" << true << false;
        QTest::newRow("journal that is a link") << "Journal.cds" << false << true;
        QTest::newRow("settings") << "Settings.cds" << false << false;
    }
    void aBackupTakesTheDamagedFilesPlace()
    {
        QFETCH(QString, name);
        QFETCH(bool, newestDamaged);
        QFETCH(bool, linked);
        QTemporaryDir folder;
        QTemporaryDir synced;
        const bool settings = name == "Settings.cds";
        // For the settings row, the first run sets "Older" and the second logs in with it and sets
        // "Newer", so the two backups differ. The second run's "newer " lands before "older", as
        // the later editor check expects.
        RunThatWrites(folder.path(), "older", "", settings ? "Older" : "");
        KeepAsBackup(folder.path(), name, "2026-01-01");
        RunThatWrites(folder.path(), "newer ", settings ? "Older" : "", settings ? "Newer" : "");
        KeepAsBackup(folder.path(), name, "2026-01-02");
        // Removes any backup dated today that the runs may have left. This makes the 2026-01-02
        // copy the newest, as the first box's text requires.
        QFile::remove(BackupPath(folder.path(), name, QDate::currentDate().toString(Qt::ISODate)));
        if (newestDamaged)
            Spoil(BackupPath(folder.path(), name, "2026-01-02"), Damage::Truncated);
        QString damagedFile = folder.filePath(name);
        if (linked) {
            damagedFile = synced.filePath(name);
            QVERIFY(QFile::rename(folder.filePath(name), damagedFile));
            QVERIFY(QFile::link(damagedFile, folder.filePath(name)));
        }
        // Header damage keeps the file's size. When linked, the real file in `synced` is spoiled,
        // not the link.
        Spoil(damagedFile, Damage::Header);
        const QByteArray damaged = ReadBytes(damagedFile);
        const QByteArray newest = ReadBytes(BackupPath(folder.path(), name, "2026-01-02"));
        const QString used = BackupPath(folder.path(), name, newestDamaged ? "2026-01-01" : "2026-01-02");
        const QByteArray restored = ReadBytes(used);

        ProgramRun run(folder.path());
        // Two answers cover the offer of the newest backup and, when that backup is damaged too,
        // the offer of the older one.
        run.dialogs().questionAnswers = {"Open Backup", "Open Backup"};
        run.create();
        QVERIFY(frmMain);
        QCOMPARE(run.dialogs().unexpected, QStringList());
        const auto& boxes = run.dialogs().boxes;
        // Two boxes are the offer and the result. With a damaged newest backup there are four, the
        // third being the offer of the older backup and the last the result.
        QCOMPARE(boxes.size(), std::size_t(newestDamaged ? 4 : 2));
        QCOMPARE(boxes[0].buttons, (QStringList{"Open Backup", "Quit"}));
        QVERIFY2(boxes[0].text.startsWith(folder.filePath(name) + " cannot be read: "), qPrintable(boxes[0].text));
        QVERIFY2(boxes[0].text.endsWith("\n\nThe file is left as it is. Quillmere can open its newest backup instead, " +
                                        BackupPath(folder.path(), name, "2026-01-02") +
                                        "; the file that cannot be read is then kept beside it under another name."),
                 qPrintable(boxes[0].text));
        if (newestDamaged)
            QVERIFY2(boxes[2].text.contains("Quillmere can open the next older backup instead, " + used),
                     qPrintable(boxes[2].text));
        // The trailing full stop closes the sentence, so ".damaged." names a file ending in
        // ".damaged".
        QCOMPARE(boxes.back().text, folder.filePath(name) + " now holds the backup " + used +
                                        ". The file that could not be read is kept as " + damagedFile +
                                        (newestDamaged ? ".damaged-2." : ".damaged."));
        QCOMPARE(ReadBytes(damagedFile + ".damaged"), damaged);
        // The backups themselves are left byte for byte as they were, and the path that was a link
        // is still a link.
        QCOMPARE(ReadBytes(BackupPath(folder.path(), name, "2026-01-02")), newest);
        QCOMPARE(ReadBytes(used), restored);
        QCOMPARE(QFileInfo(folder.filePath(name)).isSymLink(), linked);

        // For the settings row the restored copy is the 2026-01-02 one, which holds "Newer".
        run.start(settings ? "Newer" : "");
        QVERIFY(frmMain->isVisible());
        QCOMPARE(frmMain->Editor->Text(), newestDamaged ? QString("older") : QString("newer older"));
        run.type("today ");
        run.finish();
        // Typing happens at the start of today's entry, so its first six characters are the typed
        // text. The kept damaged copy is untouched by a normal run.
        QCOMPARE(JournalTexts(folder.filePath("Journal.cds")).value(ToQDate(Today())).left(6), QString("today "));
        QCOMPARE(ReadBytes(damagedFile + ".damaged"), damaged);
    }

    void quittingAtTheOfferChangesNothing()
    {
        QTemporaryDir folder;
        RunThatWrites(folder.path(), "words");
        KeepAsBackup(folder.path(), "Journal.cds", "2026-01-01");
        // A backup exists, so the box offers Open Backup. Answering Quit must leave the spoiled
        // bytes in place and make no ".damaged" copy.
        Spoil(folder.filePath("Journal.cds"), Damage::Truncated);
        const QByteArray damaged = ReadBytes(folder.filePath("Journal.cds"));
        ProgramRun run(folder.path());
        run.dialogs().questionAnswers = {"Quit"};
        run.create();
        QVERIFY(!frmMain);
        QCOMPARE(run.program()->Run(), 1);
        run.finish();
        QCOMPARE(ReadBytes(folder.filePath("Journal.cds")), damaged);
        QVERIFY(!QFile::exists(folder.filePath("Journal.cds.damaged")));
    }

    // What the last run stored after its last close comes back into the backup opened.
    void theRecoveryLogIsTakenBackIntoTheBackup()
    {
        QTemporaryDir folder;
        RunThatWrites(folder.path(), "backed up");
        KeepAsBackup(folder.path(), "Journal.cds", "2026-01-01");
        {
            // Moving to the next day, typing and moving back stores the entry in the log. The log
            // is copied before finish so it can be put back afterwards, as if this run had never
            // closed normally.
            ProgramRun killed(folder.path());
            killed.start();
            QTest::mouseClick(frmMain->btnNext, Qt::LeftButton);
            killed.type("never closed");
            QTest::mouseClick(frmMain->btnPrevious, Qt::LeftButton);
            QVERIFY(QFile::copy(LogPathOf(folder.path()), folder.filePath("log")));
            killed.finish();
        }
        QVERIFY(QFile::rename(folder.filePath("log"), LogPathOf(folder.path())));
        // The journal is emptied so the start offers the backup, which holds only today's "backed
        // up".
        Spoil(folder.filePath("Journal.cds"), Damage::Empty);
        ProgramRun run(folder.path());
        run.dialogs().questionAnswers = {"Open Backup"};
        run.start();
        QCOMPARE(run.dialogs().boxes.back().text,
                 QString("Quillmere recovered 1 entry written after the last normal close."));
        run.finish();
        const auto texts = JournalTexts(folder.filePath("Journal.cds"));
        QCOMPARE(texts.value(ToQDate(Today())), QString("backed up"));
        QCOMPARE(texts.value(ToQDate(Today()).addDays(1)), QString("never closed"));
    }

    // Rows whose date is no day (a zero timestamp, NaN, one far out of range) are passed
    // over by the day moves and the search, and stay in the journal as they are.
    void rowsWhoseDateIsNoDayAreKept()
    {
        ProgramRun run;
        const QString journal = run.path("Journal.cds");
        WriteJournal(journal, {{QDate(2024, 3, 1), "walk one"},
                               {QDate(2024, 3, 2), "bad zero"},
                               {QDate(2024, 3, 3), "bad nan"},
                               {QDate(2024, 3, 4), "bad huge"},
                               {QDate(2024, 3, 5), "walk five"}});
        QByteArray bytes = ReadBytes(journal);
        // The stored dates of the 2, 3 and 4 March rows are swapped for zero, NaN and 1e300,
        // written in the host's byte order as the reinterpret_cast gives them.
        const double bad[] = {0.0, std::numeric_limits<double>::quiet_NaN(), 1e300};
        QByteArrayList stored;
        for (int i = 0; i < 3; ++i) {
            const double ms = DateTimeToStoredMs(FromQDate(QDate(2024, 3, 2 + i)));
            const QByteArray good(reinterpret_cast<const char*>(&ms), sizeof ms);
            // Each good value must occur exactly once, so the replace hits only that row's date.
            QCOMPARE(bytes.count(good), 1);
            stored << QByteArray(reinterpret_cast<const char*>(&bad[i]), sizeof bad[i]);
            bytes.replace(good, stored.back());
        }
        WriteBytes(journal, bytes);

        run.start();
        frmSettings->chkSkip->SetChecked(true);
        frmMain->ShowDate(FromQDate(QDate(2024, 3, 1)));
        // With chkSkip checked, one press of Next from 1 March must land on 5 March, passing over
        // the three rows.
        QTest::mouseClick(frmMain->btnNext, Qt::LeftButton);
        QCOMPARE(ToQDate(frmMain->CurrentDate()), QDate(2024, 3, 5));
        QCOMPARE(frmMain->Editor->Text(), QString("walk five"));
        QTest::mouseClick(frmMain->btnPrevious, Qt::LeftButton);
        QCOMPARE(ToQDate(frmMain->CurrentDate()), QDate(2024, 3, 1));

        QTest::mouseClick(frmMain->btnDBSearch, Qt::LeftButton);
        frmDBSearch->DateEdit1->SetDate(QDate(1900, 1, 1));
        frmDBSearch->DateEdit2->SetDate(QDate(2100, 1, 1));
        // Every one of the five texts contains "a", so only the date check can keep the bad rows
        // out of the results.
        QTest::keyClicks(frmDBSearch->edtText, "a");
        QSignalSpy ended(frmDBSearch, &TfrmDBSearch::RunEnded);
        QTest::mouseClick(frmDBSearch->btnSearch, Qt::LeftButton);
        // The search may end before wait is called, and the count check covers that case.
        QVERIFY(ended.count() == 1 || ended.wait(10000));
        QStringList rows;
        for (int i = 0; i < frmDBSearch->ListBox1->count(); ++i)
            rows << frmDBSearch->ListBox1->item(i)->text();
        QCOMPARE(rows, (QStringList{FormatLongDay(FromQDate(QDate(2024, 3, 1))), FormatLongDay(FromQDate(QDate(2024, 3, 5)))}));
        frmDBSearch->close();

        // Typing on 1 March and moving on stores that day. No box may appear, even though the
        // journal holds the bad rows.
        run.type("a ");
        QTest::mouseClick(frmMain->btnNext, Qt::LeftButton);
        QCOMPARE(run.dialogs().texts(), QStringList());
        run.finish();
        const QByteArray after = ReadBytes(journal);
        // `bytes` holds the spoiled file. Equal counts show the bad stored values were written
        // back unchanged.
        for (const QByteArray& value : stored)
            QCOMPARE(after.count(value), bytes.count(value));
        MemTable table("tblJournal");
        const JournalFields f = DeclareJournalFields(table);
        table.SetFileName(journal.toStdString());
        table.Open();
        QCOMPARE(table.StoredRowCount(), std::size_t(5));
        QVERIFY(table.FindKey(FromQDate(QDate(2024, 3, 1))));
        RichEdit reader;
        reader.StreamIn(f.JournalEntry.BlobView(), sfRichText);
        QCOMPARE(reader.Text(), QString("a walk one"));
    }

    // The journal cut short by another program while the run has it open: the day whose
    // body is gone says so and shows nothing that could be stored over it, the other days
    // show as before, and once the file is whole again the run ends as usual.
    void aJournalCutUnderTheRun()
    {
        ProgramRun run;
        const QString journal = run.path("Journal.cds");
        // 800 repeats make each body 7200 characters. The test relies on cutting 2000 bytes off
        // the end taking away part of the 3 March body while leaving 2 March whole.
        const QString longText = QString("long day ").repeated(800);
        WriteJournal(journal, {{QDate(2024, 3, 1), "one " + longText},
                               {QDate(2024, 3, 2), "two " + longText},
                               {QDate(2024, 3, 3), "three " + longText}});
        const QByteArray whole = ReadBytes(journal);
        run.start();
        frmMain->ShowDate(FromQDate(QDate(2024, 3, 1)));
        // The file is shortened in place while the run still has it open.
        QVERIFY(::truncate(qPrintable(journal), whole.size() - 2000) == 0);

        frmMain->ShowDate(FromQDate(QDate(2024, 3, 3)));
        QCOMPARE(run.dialogs().texts(),
                 QStringList{journal + " was cut short or changed by another program while Quillmere had it open."});
        QCOMPARE(frmMain->Editor->Text(), QString());
        // An empty editor that is not marked modified means nothing will be stored over 3 March.
        QVERIFY(!frmMain->Editor->Modified());
        frmMain->ShowDate(FromQDate(QDate(2024, 3, 2)));
        QCOMPARE(frmMain->Editor->Text(), "two " + longText);

        QFile file(journal);
        QVERIFY(file.open(QIODevice::ReadWrite)); // whole again, in place
        // Writing the whole bytes from offset 0 gives back the original length and content in the
        // same file.
        QCOMPARE(file.write(whole), whole.size());
        file.close();
        // 2 March is the day shown, so "x" lands before "two".
        run.type("x");
        run.finish();
        QCOMPARE(JournalTexts(journal).value(QDate(2024, 3, 3)), "three " + longText);
        QCOMPARE(JournalTexts(journal).value(QDate(2024, 3, 2)), QString("xtwo ") + longText);
    }

    // However the settings table came to be closed, the gate does not open on it.
    void theGateStaysShutWithoutItsSettings()
    {
        ProgramRun run;
        run.create();
        // The settings table is closed after the forms exist and before login runs.
        frmLogin->tblPassword.Close();
        run.start();
        // The gate stays shut and the main window stays hidden; only the settings message is
        // shown.
        QVERIFY(!frmMain->LoginPassed());
        QVERIFY(!frmMain->isVisible());
        QCOMPARE(run.dialogs().texts(),
                 QStringList{"The settings could not be read, so the password cannot be checked."});
        run.finish();
    }
};

QUILLMERE_APP_TEST_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
