// quillmere-tool stats, run as a user runs it: the figures of a hand-made journal as text and
// as JSON, the date range, the run that reaches today, and wrong use.
#include "run_tool.h"
#include "tables.h"

#include "storage/datetime.h"
#include "storage/stream.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Converts a calendar day into the number the journal stores as its date. EncodeEntryDate takes
// year, month and day, and JournalDate.SetAsDateTime takes the double it returns.
double Day(const QDate& date)
{
    return quill::EncodeEntryDate({date.year(), date.month(), date.day()});
}

// Days and their texts; an empty text is a day emptied by its writer.
void WriteJournal(const QString& path, const std::vector<std::pair<QDate, std::string>>& days)
{
    // Writes a new journal table at path. Each day becomes one posted row, in the order given. The
    // table is closed at the end so the tool finds a finished file.
    JournalTable journal(path);
    OpenLikeTheProgram(journal.table);
    for (const auto& [date, text] : days) {
        journal.table.Insert();
        journal.JournalDate.SetAsDateTime(Day(date));
        // Every text is wrapped in the same minimal RTF header. An empty text therefore still
        // gives a row, but one with no words in it.
        quill::MemoryStream body("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard " + text + "\\par}");
        journal.JournalEntry.LoadFromStream(body);
        journal.table.Post();
    }
    journal.table.Close();
}

} // namespace

// A single journal is written once in initTestCase and shared by every slot. Each slot runs the
// tool on it with different options.
class StatsCommandTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString journal_;

private Q_SLOTS:
    void initTestCase()
    {
        journal_ = dir_.filePath("Journal.cds");
        // The last two rows are placed relative to today so the current run can be checked on any
        // day. The fixed 2023 and 2024 rows give exact figures.
        const QDate today = QDate::currentDate();
        WriteJournal(journal_, {
                                   {QDate(2023, 12, 30), "One two three."},
                                   {QDate(2023, 12, 31), "Four {\\pict\\pngblip 89504e470d0a1a0a}"},
                                   {QDate(2024, 1, 1), "Don't count twice."},
                                   {QDate(2024, 1, 2), ""},
                                   {QDate(2024, 3, 1), "\\u26085?\\u26412?"},
                                   {today.addDays(-2), "a"},
                                   {today.addDays(-1), "b c"},
                               });
    }

    void asText()
    {
        const ToolRun run = Tool({"stats", journal_, "--to", "2024-12-31"});
        QCOMPARE(run.exitCode, 0);
        // Entries are 4 because the emptied 2024-01-02 is not counted. Words: 3 + 1 + 3 + 2 = 9;
        // "Don't" is one word, and the picture's hex is no word. The longest run is 12-30 to
        // 01-01, since the empty 01-02 breaks it. The current run is 0 because 2024-12-31 is not
        // written. Months with no words between the first and last show 0.
        QCOMPARE(run.out, QByteArray("Entries: 4\n"
                                     "Words: 9\n"
                                     "Pictures: 1\n"
                                     "Longest run: 3 days (2023-12-30 to 2024-01-01)\n"
                                     "Current run: 0 days\n"
                                     "Words per month:\n"
                                     "2023-12 4\n"
                                     "2024-01 3\n"
                                     "2024-02 0\n"
                                     "2024-03 2\n"));
    }

    void asJson_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("json");
        // The current run ends on the last day asked for, which is written.
        QTest::newRow("range") << QStringList{"--from", "2024-01-01", "--to", "2024-03-01"}
                               << QByteArray(R"({"current_run":1,"entries":2,"longest_run":1,"pictures":0,"words":5,)"
                                             R"("words_per_month":{"2024-01":3,"2024-02":0,"2024-03":2}})"
                                             "\n");
        // With no entries in the range, every count is 0 and words_per_month is an empty object,
        // not a list of zero months.
        QTest::newRow("an empty range") << QStringList{"--from", "2025-01-01", "--to", "2025-01-31"}
                                        << QByteArray(R"({"current_run":0,"entries":0,"longest_run":0,"pictures":0,"words":0,)"
                                                      R"("words_per_month":{}})"
                                                      "\n");
    }
    void asJson()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, json);
        // The row's options are appended after --json.
        const ToolRun run = Tool(QStringList{"stats", journal_, "--json"} + options);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.out, json);
    }

    // The current run reaches today, or yesterday while today is not written.
    void theCurrentRun()
    {
        // With no --to, the range reaches today. The rows from two days ago and yesterday make a
        // two-day run, which is also the longest, since older rows fall before 2024-06-01. Their
        // words are "a" plus "b c", which is 3.
        const ToolRun run = Tool({"stats", journal_, "--json", "--from", "2024-06-01"});
        QCOMPARE(run.exitCode, 0);
        const QJsonObject figures = QJsonDocument::fromJson(run.out).object();
        QCOMPARE(figures.value("current_run").toInt(), 2);
        QCOMPARE(figures.value("longest_run").toInt(), 2);
        QCOMPARE(figures.value("words").toInt(), 3);
    }

    void wrongUse_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        // A usage error exits with 2. "JOURNAL" is replaced by the real path in wrongUse, and
        // month 13 makes the date invalid.
        QTest::newRow("no journal") << QStringList{"stats"} << 2;
        QTest::newRow("unknown option") << QStringList{"stats", "JOURNAL", "--csv"} << 2;
        QTest::newRow("bad date") << QStringList{"stats", "JOURNAL", "--from", "2024-13-01"} << 2;
        // A file that cannot be found is a failure, exit 1, not a usage error.
        QTest::newRow("missing file") << QStringList{"stats", "no-such.cds"} << 1;
    }
    void wrongUse()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        // Puts the shared journal's path in place of the JOURNAL placeholder.
        arguments.replaceInStrings("JOURNAL", journal_);
        // Runs in dir_, so the relative no-such.cds is looked up there and is absent.
        const ToolRun run = Tool(arguments, dir_.path());
        QCOMPARE(run.exitCode, exitCode);
        // Every wrong use writes nothing to standard output and some message to standard error.
        QVERIFY(run.out.isEmpty());
        QVERIFY(!run.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(StatsCommandTest)
#include "tst_stats.moc"
