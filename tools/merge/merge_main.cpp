// quillmere-merge: what `quillmere-tool merge` runs. It merges OTHER into JOURNAL day by day,
// as the program merges what another computer wrote, and prints a line for each day that
// came in: "2026-12-01 added", "replaced", "kept twice" or "removed".
#include "command.h"
#include "journal.h"
#include "merge_options.h"

#include "platform/richedit/entry_combine.h"
#include "storage/datetime.h"
#include "storage/journal_merge.h"
#include "storage/recovery.h"

#include <QGuiApplication>

#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>

namespace {

int Run(int argc, char** argv)
{
    using namespace quill;
    using namespace quill::tool;
    std::vector<std::string> args(argv + 1, argv + argc);
    TakePasswordFileOption(args);
    const MergeOptions options = ParseMergeArguments(args);
    for (const std::string* file : {&options.journal, &options.other})
        RequireExistingFile(*file);
    if (!options.base.empty())
        RequireExistingFile(options.base);
    // The program writes the whole journal at its close: a merge meanwhile would be lost.
    const JournalLock lock(options.journal);
    if (lock.HeldByAnother())
        throw std::runtime_error("the journal is open in Quillmere");
    // Entries are made with the document model, the same whatever display there is.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    JournalTable journal(options.journal);
    journal.Open();
    TakeBackRecoveryLogs(journal);
    JournalTable other(options.other);
    other.Open();
    std::unique_ptr<JournalTable> base;
    DaySnapshot baseDays;
    if (!options.base.empty()) {
        base = std::make_unique<JournalTable>(options.base);
        base->Open();
        baseDays = SnapshotOf({base->table, base->journalDate, base->journalEntry});
    }
    const MergeReport report = MergeJournal(
        {journal.table, journal.journalDate, journal.journalEntry}, {other.table, other.journalDate, other.journalEntry},
        base ? &baseDays : nullptr, [](std::string_view ours, std::string_view theirs) {
            return richtext::CombineEntries(ours, theirs, QString::fromUtf8("— Written on another computer —"));
        });
    journal.table.Close();

    std::map<double, const char*> lines;
    for (const auto& [days, what] : {std::pair{&report.added, "added"}, std::pair{&report.replaced, "replaced"},
                                     std::pair{&report.combined, "kept twice"}, std::pair{&report.removed, "removed"}})
        for (const double day : *days)
            lines[day] = what;
    std::string out;
    for (const auto& [day, what] : lines)
        out += FormatIsoDate(DecodeEntryDate(day)) + " " + what + "\n";
    if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size())
        throw std::runtime_error("Cannot write to standard output");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const quill::tool::UsageError& e) {
        std::fprintf(stderr, "quillmere-merge: %s\n", e.message.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
