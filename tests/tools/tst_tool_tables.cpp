// quillmere-tool info, list, get and put, run as a user runs them.
#include "tables.h"

#include "run_tool.h"
#include "unreadable_date_journal.h"

#include "storage/datetime.h"
#include "storage/recovery.h"
#include "storage/sealed.h"

#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QProcess>
#include <QtTest>

#include <unistd.h>

// Each slot runs quillmere-tool as a child process and checks its exit code, its output and the
// files it leaves. state_ and dir_ live as long as the test object. dir_ is the same folder for
// every slot, so Journal.cds written there by one slot is still present in the next. Slots that
// need a fresh folder make their own QTemporaryDir.
class TestToolTables : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tool keeps the journal's lock and recovery log in this computer's state folder:
    // the test process's own, which the tool it starts takes over.
    void initTestCase()
    {
        QVERIFY(state_.isValid());
        // Set before any tool is started, so every child inherits it. Locks and recovery logs then
        // land under state_, as oneLockWhicheverNameLeadsToTheJournal checks.
        qputenv("XDG_STATE_HOME", state_.path().toLocal8Bit());
    }
    // Runs before every slot. It only checks the folder; it does not empty it.
    void init() { QVERIFY(dir_.isValid()); }

    void listPrintsEveryVisibleEntryInDateOrder()
    {
        // The samples folder macro is joined to the literal at compile time. The output must match
        // the stored listing byte for byte.
        const ToolRun r = Tool({"list", QUILLMERE_SAMPLES_DIR "/cds/journal-samples.cds"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, Sample("cds/journal-samples.list"));
    }

    void listShowsTheTimeOfDayWhenThereIsOne()
    {
        const QString path = dir_.filePath("timed.cds");
        {
            JournalTable j(path);
            OpenLikeTheProgram(j.table);
            j.table.Insert();
            // Half a day is noon, and 1.5 / 86400 of a day is 1.5 seconds. The list therefore
            // shows 12:00:01.500. The row has no body.
            j.JournalDate.SetAsDateTime(kDay20100908 + 0.5 + 1.5 / 86400);
            j.table.Post();
            j.table.Close();
        }
        // A list line is the date, the time when it is not midnight, a tab, and the body's length
        // in bytes, here 0.
        QCOMPARE(Tool({"list", path}).out, QByteArray("2010-09-08 12:00:01.500\t0\n"));
    }

    void infoDescribesAnyTable()
    {
        // info reads a settings table as well as a journal.
        const ToolRun r = Tool({"info", QUILLMERE_SAMPLES_DIR "/cds/settings-arial-11.cds"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.contains("Password"));
        QVERIFY(r.out.contains("width 20"));
        QVERIFY(r.out.endsWith("Rows: 1 stored, 1 visible\n"));
        const ToolRun j = Tool({"info", QUILLMERE_SAMPLES_DIR "/cds/journal-samples.cds"});
        QVERIFY(j.out.contains("blob kind Binary"));
        // One of the nine stored rows is not visible, so info reports both counts.
        QVERIFY(j.out.endsWith("Rows: 9 stored, 8 visible\n"));
    }

    void getWritesTheBodyBytes()
    {
        const ToolRun r = Tool({"get", QUILLMERE_SAMPLES_DIR "/cds/journal-one-entry.cds", "2010-09-08"});
        QCOMPARE(r.exitCode, 0);
        // get writes the stored body exactly, with no newline added.
        QCOMPARE(r.out, QByteArray("{\\rtf1}"));
        const ToolRun missing = Tool({"get", QUILLMERE_SAMPLES_DIR "/cds/journal-one-entry.cds", "2010-09-09"});
        // An absent day exits with 1, names the day on standard error, and writes nothing to
        // standard output.
        QCOMPARE(missing.exitCode, 1);
        QCOMPARE(missing.err, QByteArray("No entry for 2010-09-09\n"));
        QVERIFY(missing.out.isEmpty());
    }

    // put creates a journal exactly as the program would, then edits the day's row.
    void putStoresLikeTheProgram()
    {
        const QString journal = dir_.filePath("Journal.cds");
        const QString body = dir_.filePath("body.rtf");
        QVERIFY(WriteFile(body, "{\\rtf1}"));
        QCOMPARE(Tool({"put", journal, "2010-09-08", body}).exitCode, 0);
        // The new file must equal the sample journal byte for byte.
        QCOMPARE(ReadFile(journal), Sample("cds/journal-one-entry.cds"));

        QVERIFY(WriteFile(body, "{\\rtf1 second}"));
        // A second put on the same date replaces the row rather than adding one. list then shows a
        // single row of 14 bytes, the length of the new body.
        QCOMPARE(Tool({"put", journal, "2010-09-08", body}).exitCode, 0);
        QCOMPARE(Tool({"list", journal}).out, QByteArray("2010-09-08\t14\n"));
        QCOMPARE(Tool({"get", journal, "2010-09-08"}).out, QByteArray("{\\rtf1 second}"));
    }

    // While the program has the journal open, put refuses to write it; reading still works.
    void putRefusesAJournalOpenInTheProgram()
    {
        const QString journal = dir_.filePath("Journal.cds");
        const QString body = dir_.filePath("body.rtf");
        QVERIFY(WriteFile(body, "{\\rtf1}"));
        QCOMPARE(Tool({"put", journal, "2010-09-08", body}).exitCode, 0);
        const QByteArray before = ReadFile(journal);
        {
            // Holds the lock the way the program does while it has the journal open.
            const quill::JournalLock program(journal.toStdString());
            QVERIFY(program.Held());
            const ToolRun refused = Tool({"put", journal, "2010-09-09", body});
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.contains("the journal is open in Quillmere"), refused.err.constData());
            // The refused put leaves the file untouched.
            QCOMPARE(ReadFile(journal), before);
            // Reading is still allowed under the lock.
            QCOMPARE(Tool({"list", journal}).exitCode, 0);
        }
        // The lock is released when program goes out of scope, so put now succeeds.
        QCOMPARE(Tool({"put", journal, "2010-09-09", body}).exitCode, 0);
    }

    // A recovery log that a run of the program left (it did not close) goes into the
    // journal before put stores its day, and is removed, so that the program's next start
    // cannot store the log's older text over the day put; a log that cannot be read is kept.
    void putTakesBackALeftoverRecoveryLogFirst_data()
    {
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("former"); // where the earlier versions kept it, beside the journal
        QTest::newRow("a log of two days") << true << false;
        QTest::newRow("a log that cannot be read") << false << false;
        QTest::newRow("a log of two days beside the journal") << true << true;
    }
    void putTakesBackALeftoverRecoveryLogFirst()
    {
        QFETCH(bool, readable);
        QFETCH(bool, former);
        // A fresh folder for each row, so every row starts from a new journal and log.
        QTemporaryDir dir;
        const QString journal = dir.filePath("Journal.cds");
        const QString body = dir.filePath("body.rtf");
        QVERIFY(WriteFile(body, "{\\rtf1 old}"));
        // Creates the journal with the old text for 2010-09-08 before the log exists.
        QCOMPARE(Tool({"put", journal, "2010-09-08", body}).exitCode, 0);
        const QString logPath = QString::fromStdString(former ? quill::FormerRecoveryLogPathOf(journal.toStdString())
                                                              : quill::RecoveryLogPathOf(journal.toStdString()));
        if (readable) {
            // The log holds one day that put will also write and one day found only in the log.
            // The block closes the log before the tool runs.
            quill::RecoveryLog log(logPath.toStdString());
            log.Append(kDay20100908, "{\\rtf1 from the log}");
            log.Append(kDay20100908 + 1, "{\\rtf1 only in the log}");
        } else {
            // Plain text in place of a log, which the tool cannot read.
            QVERIFY(WriteFile(logPath, "no log"));
        }
        QVERIFY(WriteFile(body, "{\\rtf1 put}"));
        const ToolRun put = Tool({"put", journal, "2010-09-08", body});
        QCOMPARE(put.exitCode, 0);
        // In every row the log is gone from its path. An unreadable one is renamed, not deleted.
        QVERIFY(!QFile::exists(logPath));
        // The log is stored before the day put, so put's body wins for 2010-09-08.
        QCOMPARE(Tool({"get", journal, "2010-09-08"}).out, QByteArray("{\\rtf1 put}"));
        // The day in YYYY-MM-DD form, which the tool appends to the name of a log it keeps.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        if (readable) {
            QCOMPARE(put.err, ("quillmere-tool: stored 2 entries from the recovery log " + logPath +
                               " that a run of Quillmere left\n").toUtf8());
            // The day found only in the log was stored in the journal.
            QCOMPARE(Tool({"get", journal, "2010-09-09"}).out, QByteArray("{\\rtf1 only in the log}"));
        } else {
            QCOMPARE(put.err, ("quillmere-tool: the recovery log " + logPath + " could not be read; it is kept as " +
                               logPath + "-" + today + "\n").toUtf8());
            QCOMPARE(ReadFile(logPath + "-" + today), QByteArray("no log"));
        }
    }

    // A journal reached through a symbolic link has one lock, whichever name it is opened by.
    void oneLockWhicheverNameLeadsToTheJournal_data()
    {
        QTest::addColumn<bool>("programOpensTheLink");
        QTest::newRow("the program has the link, put names the file") << true;
        QTest::newRow("the program has the file, put names the link") << false;
    }
    void oneLockWhicheverNameLeadsToTheJournal()
    {
        QFETCH(bool, programOpensTheLink);
        // The journal lives in synced, and data holds a symbolic link to it under the same file
        // name.
        QTemporaryDir data, synced;
        const QString file = synced.filePath("Journal.cds");
        const QString link = data.filePath("Journal.cds");
        const QString body = data.filePath("body.rtf");
        QVERIFY(WriteFile(body, "{\\rtf1}"));
        QCOMPARE(Tool({"put", file, "2010-09-08", body}).exitCode, 0);
        QVERIFY(QFile::link(file, link));
        const QByteArray before = ReadFile(file);
        {
            // Takes the lock under one name while put is given the other.
            const quill::JournalLock program((programOpensTheLink ? link : file).toStdString());
            QVERIFY(program.Held());
            const ToolRun refused = Tool({"put", programOpensTheLink ? file : link, "2010-09-09", body});
            QCOMPARE(refused.exitCode, 1);
            QCOMPARE(refused.err, QByteArray("the journal is open in Quillmere\n"));
            QCOMPARE(ReadFile(file), before);
        }
        // The lock is this computer's, in its state folder, and not in either folder.
        QCOMPARE(quill::JournalLock::LockPathOf(link.toStdString()), quill::JournalLock::LockPathOf(file.toStdString()));
        QVERIFY(QString::fromStdString(quill::JournalLock::LockPathOf(file.toStdString())).startsWith(state_.path() + "/quillmere/"));
        // Only the journal is in its own folder: no lock file and no other file beside it.
        QCOMPARE(QDir(synced.path()).entryList(QDir::Files), QStringList{"Journal.cds"});
    }

    // merge: OTHER's days come into JOURNAL as the program merges them, a line a day says
    // what came in, and a journal open in the program is refused.
    void mergeTakesInAnotherComputersDays()
    {
        QTemporaryDir dir;
        // Builds a journal from day offsets after 2010-09-08 and their bodies, and returns its
        // path.
        auto journalOf = [&](const QString& name, const std::map<int, const char*>& days) {
            JournalTable j(dir.filePath(name));
            OpenLikeTheProgram(j.table);
            for (const auto& [day, text] : days) {
                j.table.Insert();
                j.JournalDate.SetAsDateTime(kDay20100908 + day);
                j.JournalEntry.SetAsString(text);
                j.table.Post();
            }
            j.table.Close();
            return dir.filePath(name);
        };
        // Day 0: unchanged here, changed there, so it is replaced. Day 1: absent there, so it is
        // removed. Day 2: changed on both sides, so both versions are kept. Day 5: only there, so
        // it is added.
        const QString base = journalOf("base.cds", {{0, "{\\rtf1 zero}"}, {1, "{\\rtf1 one}"}, {2, "{\\rtf1 two}"}});
        const QString journal = journalOf("Journal.cds", {{0, "{\\rtf1 zero}"}, {1, "{\\rtf1 one}"}, {2, "{\\rtf1 two, mine}"}});
        const QString other = journalOf("other.cds", {{0, "{\\rtf1 zero, theirs}"}, {2, "{\\rtf1 two, theirs}"}, {5, "{\\rtf1 five}"}});
        {
            const quill::JournalLock program(journal.toStdString());
            // Refused because of the lock. The message is checked with endsWith, so other text may
            // come before it.
            const ToolRun refused = Tool({"merge", journal, other});
            QCOMPARE(refused.exitCode, 1);
            QVERIFY2(refused.err.endsWith("the journal is open in Quillmere\n"), refused.err.constData());
        }
        const ToolRun merged = Tool({"merge", journal, other, "--base", base});
        QCOMPARE(merged.exitCode, 0);
        QCOMPARE(merged.out, QByteArray("2010-09-08 replaced\n2010-09-09 removed\n2010-09-10 kept twice\n2010-09-13 added\n"));
        // text prints each date followed by its plain text. For a day kept twice, the local
        // version comes first, then a marker line, then the other computer's.
        QCOMPARE(Tool({"text", journal}).out,
                 QByteArray("2010-09-08\nzero, theirs\n2010-09-10\ntwo, mine\n— Written on another computer —\ntwo, theirs\n"
                            "2010-09-13\nfive\n"));
        // merge with only one journal is a usage error.
        QCOMPARE(Tool({"merge", journal}).exitCode, 2);
    }

    // An encrypted journal: info says so without a password; the other commands take it
    // from --password-file, and refuse a wrong one and a journal without one.
    void anEncryptedJournal_data()
    {
        // J, P and W are file names taken relative to the working directory the tool runs in; they
        // are not substituted.
        QTest::addColumn<QStringList>("args"); // J: the journal; P: the right password file; W: a wrong one
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::newRow("info") << QStringList{"info", "J"} << 0 << QByteArray("encrypted (Argon2id, 8 KiB, 1 pass)\n")
                              << QByteArray();
        QTest::newRow("list") << QStringList{"list", "J", "--password-file", "P"} << 0
                              << QByteArray("2010-09-08\t17\n2010-09-09\t17\n") << QByteArray();
        QTest::newRow("get") << QStringList{"get", "--password-file", "P", "J", "2010-09-09"} << 0
                             << QByteArray("{\\rtf1 day two x}") << QByteArray();
        QTest::newRow("search") << QStringList{"search", "J", "TWO", "--password-file", "P"} << 0
                                << QByteArray("2010-09-09\n") << QByteArray();
        // W differs from the right password only in case.
        QTest::newRow("a wrong password") << QStringList{"text", "J", "--password-file", "W"} << 1 << QByteArray()
                                          << QByteArray("wrong password or damaged file\n");
        QTest::newRow("no password and no terminal") << QStringList{"text", "J"} << 1 << QByteArray() << QByteArray(
                                                         " is encrypted: give its password with --password-file FILE\n");
        QTest::newRow("no password file named") << QStringList{"text", "J", "--password-file"} << 2 << QByteArray()
                                                << QByteArray("quillmere-tool text: missing the file after --password-file");
    }
    void anEncryptedJournal()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QTemporaryDir dir;
        // The journal is named J so the argument "J" finds it in the working directory.
        const QString path = dir.filePath("J");
        {
            quill::Salt salt{};
            JournalTable j(path);
            OpenLikeTheProgram(j.table);
            // The key is set before any row is written, so both rows are sealed with it. The info
            // row expects these parameters to be reported as 8 KiB and 1 pass.
            j.table.SetSealKey(quill::SealKey::Derive("right", salt, {1, 8192}));
            for (const char* text : {"{\\rtf1 day one x}", "{\\rtf1 day two x}"}) {
                j.table.Insert();
                // The rows are dated 2010-09-08 and 2010-09-09, as list expects, so RecordCount
                // does not yet count the row being inserted.
                j.JournalDate.SetAsDateTime(kDay20100908 + j.table.RecordCount());
                j.JournalEntry.SetAsString(text);
                j.table.Post();
            }
            j.table.Close();
        }
        // The file ends in a newline. list succeeds with it, so the newline is not taken as part
        // of the password.
        QVERIFY(WriteFile(dir.filePath("P"), "right\n"));
        QVERIFY(WriteFile(dir.filePath("W"), "Right\n"));
        // Uses QProcess directly rather than Tool so the child can be started in a new session.
        QProcess tool;
        tool.setWorkingDirectory(dir.path());
        // setsid gives the child a new session with no controlling terminal, so the tool cannot
        // ask for a password.
        tool.setChildProcessModifier([] { ::setsid(); }); // no terminal to ask on
        tool.start(QStringLiteral(QUILLMERE_TOOL), args);
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), exitCode);
        QCOMPARE(tool.readAllStandardOutput(), out);
        const QByteArray said = tool.readAllStandardError();
        // A usage error's message is at the start of standard error; other errors have their
        // message at the end.
        QVERIFY2(exitCode == 2 ? said.startsWith(err) : said.endsWith(err), said.constData());
    }

    // A failure prints the system's text and exits with 1, leaving every file as it was;
    // wrong usage prints the usage and exits with 2.
    void failuresAndUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        // The sample's bytes serve as a good journal. Rows that damage it take part of these
        // bytes.
        const QByteArray one = Sample("cds/journal-one-entry.cds");
        // An empty J file.
        QTest::newRow("empty journal file") << QStringList{"list", "J"} << QByteArray() << 1
                                            << QByteArray("tblJournal: Missing data provider or data packet\n");
        QTest::newRow("no journal file") << QStringList{"text", "nothing-here"} << one << 1
                                         << QByteArray("No such file: nothing-here\n");
        // Only the first 100 bytes, so the data ends early.
        QTest::newRow("damaged journal") << QStringList{"put", "J", "2010-09-08", "B"} << one.left(100) << 1
                                         << QByteArray("Invalid data packet: it ends before its announced end (0x4005)\n");
        QTest::newRow("missing body file") << QStringList{"put", "J", "2010-09-08", "nothing-here"} << one << 1
                                           << QByteArray("Cannot open file nothing-here\n");
        // Usage rows check only the start of the usage text.
        QTest::newRow("no command") << QStringList{} << one << 2 << QByteArray("Usage: quillmere-tool");
        QTest::newRow("unknown command") << QStringList{"delete", "J"} << one << 2 << QByteArray("Usage: quillmere-tool");
        QTest::newRow("impossible date") << QStringList{"get", "J", "2010-02-30"} << one << 2
                                         << QByteArray("quillmere-tool get: not a date (YYYY-MM-DD): 2010-02-30");
        QTest::newRow("missing argument") << QStringList{"put", "J", "2010-09-08"} << one << 2 << QByteArray("quillmere-tool put:");
    }
    void failuresAndUsage()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, journal);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        // J is rewritten with the row's bytes before each row, and B is the body that put reads.
        const QString path = dir_.filePath("J");
        QVERIFY(WriteFile(path, journal));
        QVERIFY(WriteFile(dir_.filePath("B"), "{\\rtf1 x}"));
        // Runs in dir_, so J, B and nothing-here resolve there.
        const ToolRun run = Tool(args, dir_.path());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.startsWith(message), qPrintable(args.join(' ')));
        // A failed or wrongly used command never changes J.
        QCOMPARE(ReadFile(path), journal);
    }

    // A row whose date cannot be read is said on standard error and left out; the others
    // are listed, and the tool ends with 1.
    void aRowWithABadDateIsLeftOut_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("out");
        QTest::newRow("list") << QStringList{"list", "J"} << QByteArray("2010-09-08\t11\n2010-09-10\t13\n");
        QTest::newRow("text") << QStringList{"text", "J"} << QByteArray("2010-09-08\none\n2010-09-10\nthree\n");
        QTest::newRow("search") << QStringList{"search", "J", "e"} << QByteArray("2010-09-08\n2010-09-10\n");
    }
    void aRowWithABadDateIsLeftOut()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, out);
        // The helper writes a journal at J in which one row's date cannot be read.
        QVERIFY(WriteJournalWithAnUnreadableDate(dir_.filePath("J")));
        const ToolRun run = Tool(args, dir_.path());
        // The tool exits with 1 even though the other rows were printed.
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(run.out, out);
        // The message names the file as it was given on the command line.
        QCOMPARE(run.err, QByteArray("J: an entry is left out: '0.0' is not a valid timestamp\n"));
    }

private:
    QTemporaryDir state_;
    QTemporaryDir dir_;
};

QTEST_GUILESS_MAIN(TestToolTables)
#include "tst_tool_tables.moc"
