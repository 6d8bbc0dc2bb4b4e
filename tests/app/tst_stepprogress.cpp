// The window of a long step: hidden for the first second, then saying what the step does
// and how far it is, and gone when the step ends; the journal's write reports to it.
#include "app/step_progress.h"

#include "storage/memtable.h"

#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

using namespace quill;

class TestStepProgress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shownAfterASecondUntilTheEnd()
    {
        QWidget owner;
        StepProgress progress(&owner, QStringLiteral("Writing the journal…"));
        progress.Report(0, 400'000'000);
        progress.Report(100'000'000, 400'000'000);
        QVERIFY(!progress.Shown());
        QThread::msleep(StepProgress::kShowAfterMs + 50);
        progress.Report(200'000'000, 400'000'000);
        QVERIFY(progress.Shown());
        QCOMPARE(progress.Text(), QString::fromUtf8("Writing the journal… 200.0 MB of 400.0 MB"));
        progress.Report(400'000'000, 400'000'000);
        QVERIFY(!progress.Shown());
        progress.Report(0, 400'000'000); // the next step starts its second again
        progress.Report(1, 400'000'000);
        QVERIFY(!progress.Shown());
    }

    // A write reports its start, its way in steps, and its end, also when it fails.
    void theTablesWriteReports()
    {
        QTemporaryDir dir;
        MemTable table("tblJournal");
        Field& date = table.AddField("JournalDate", FieldType::DateTime);
        Field& entry = table.AddField("JournalEntry", FieldType::Blob);
        table.SetFileName(dir.filePath("Journal.cds").toStdString());
        table.SetIndexFieldNames("JournalDate");
        table.CreateTable();
        table.Open();
        for (int day = 0; day < 4; ++day) {
            table.Insert();
            date.SetAsDateTime(40000 + day);
            entry.LoadFromStream(MemoryStream(std::string(6u << 20, static_cast<char>('a' + day))));
            table.Post();
        }
        table.Close(); // written with every body in memory
        table.Open();
        table.Insert();
        date.SetAsDateTime(40010);
        entry.LoadFromStream(MemoryStream(std::string("new")));
        table.Post();
        std::vector<std::pair<std::uint64_t, std::uint64_t>> reports;
        table.SetWriteProgress([&](std::uint64_t done, std::uint64_t total) { reports.emplace_back(done, total); });
        table.Close(); // the stored bodies streamed from the old file
        QVERIFY(reports.size() >= 4);
        const std::uint64_t total = reports.front().second;
        QCOMPARE(reports.front().first, std::uint64_t(0));
        QCOMPARE(reports.back(), std::make_pair(total, total));
        for (std::size_t i = 1; i < reports.size(); ++i)
            QVERIFY(reports[i].first > reports[i - 1].first && reports[i].second == total);
    }
};

QTEST_MAIN(TestStepProgress)
#include "tst_stepprogress.moc"
