// stats: the figures of the program's Statistics window, as text or as JSON for scripts.
#include "command.h"
#include "journal.h"

#include "search/journal_stats.h"

#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>

namespace quill::tool {

namespace {

// Stored entry dates are doubles; the civil year, month and day become a QDate for comparing with
// today and for the run and month figures.
QDate ToDate(double date)
{
    const CivilDate civil = DecodeEntryDate(date);
    return QDate(civil.year, civil.month, civil.day);
}

// A run of zero days prints only "0 days"; any longer run adds its first and last day in ISO form,
// and exactly one day says "1 day".
std::string RunText(const JournalStatistics::Run& run)
{
    std::string text = std::to_string(run.days) + (run.days == 1 ? " day" : " days");
    if (run.days > 0)
        text += " (" + run.first.toString(Qt::ISODate).toStdString() + " to " + run.last.toString(Qt::ISODate).toStdString() + ")";
    return text;
}

// Both the JSON keys and the text lines use this year-month form, so the two outputs label months
// alike.
std::string MonthKey(const QDate& month)
{
    return month.toString(QStringLiteral("yyyy-MM")).toStdString();
}

int Stats(const std::vector<std::string>& args)
{
    if (args.empty())
        throw UsageError{"expects JOURNAL [--from DATE] [--to DATE] [--json]"};
    DateRange range;
    bool json = false;
    // Options start after JOURNAL; --json may come anywhere among them, and whatever
    // TakeDateRangeOption does not accept is a usage error.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json")
            json = true;
        else if (!TakeDateRangeOption(args, i, range))
            throw UsageError{"unknown option " + args[i]};
    }
    RequireExistingFile(args[0]);
    JournalTable journal(args[0]);
    journal.Open();
    BadEntries bad(args[0]);
    JournalStatistics figures;
    // Only rows for which AsDateTimeIfDay gives a date, and whose date falls in the range, are
    // counted; each row's work goes through bad.Take, whose tally sets the exit code.
    for (journal.table.First(); !journal.table.Eof(); journal.table.Next()) {
        bad.Take([&] {
            const auto date = journal.journalDate.AsDateTimeIfDay();
            if (date && range.Contains(*date))
                figures.Add(*date, CountEntry(journal.journalEntry.BlobView()));
        });
    }
    // The current run ends today, or on the last day asked for when that is earlier.
    QDate today = QDate::currentDate();
    // For example, with --to set to a past day the current run is measured back from that day
    // rather than from today.
    if (range.to && ToDate(*range.to) < today)
        today = ToDate(*range.to);
    const JournalStatistics::Run longest = figures.LongestRun();
    const JournalStatistics::Run current = figures.CurrentRun(today);
    const auto months = figures.WordsPerMonth();
    std::string out;
    if (json) {
        QJsonObject perMonth;
        for (const auto& [month, words] : months)
            perMonth.insert(QString::fromStdString(MonthKey(month)), static_cast<qint64>(words));
        const QJsonObject object{{QStringLiteral("entries"), static_cast<qint64>(figures.Entries())},
                                 {QStringLiteral("words"), static_cast<qint64>(figures.Words())},
                                 {QStringLiteral("pictures"), static_cast<qint64>(figures.Pictures())},
                                 {QStringLiteral("longest_run"), longest.days},
                                 {QStringLiteral("current_run"), current.days},
                                 {QStringLiteral("words_per_month"), perMonth}};
        // Compact JSON is a single line; the newline is added here.
        out = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() + "\n";
    } else {
        out += "Entries: " + std::to_string(figures.Entries()) + "\n";
        out += "Words: " + std::to_string(figures.Words()) + "\n";
        out += "Pictures: " + std::to_string(figures.Pictures()) + "\n";
        out += "Longest run: " + RunText(longest) + "\n";
        out += "Current run: " + RunText(current) + "\n";
        out += "Words per month:\n";
        for (const auto& [month, words] : months)
            out += MonthKey(month) + " " + std::to_string(words) + "\n";
    }
    WriteOut(out);
    // The figures are written first, so they appear even when some entries were bad and the exit
    // code says so.
    return bad.ExitCode();
}

const bool registered = RegisterCommand(
    {"stats", "JOURNAL [--from DATE] [--to DATE] [--json]",
     "entries, words, pictures, the longest and the current run of days written, and words per month", Stats});

} // namespace

} // namespace quill::tool
