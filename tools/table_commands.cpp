// info, list, get and put: the journal and settings tables through the table engine.
#include "command.h"
#include "journal.h"

#include "storage/fileio.h"
#include "storage/recovery.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <unistd.h>

namespace quill::tool {

namespace {

// The count must be exact: 1 gives "expects 1 argument", 2 gives "expects 2 arguments".
void RequireArgs(const std::vector<std::string>& args, std::size_t count)
{
    if (args.size() != count)
        throw UsageError{"expects " + std::to_string(count) + " argument" + (count == 1 ? "" : "s")};
}

int Info(const std::vector<std::string>& args)
{
    RequireArgs(args, 1);
    RequireExistingFile(args[0]);
    // An encrypted file says how its key is made, without a password.
    if (const std::optional<SealHeader> sealed = ReadSealHeaderOf(args[0])) {
        const std::uint64_t memory = sealed->params.memoryBytes;
        // Whole units, rounded down by the shift: 67108864 bytes is at least 1 MiB and shows as
        // "64 MiB", 524288 shows as "512 KiB", and 1.5 MiB shows as "1 MiB".
        const std::string amount = memory >= (1u << 20) ? std::to_string(memory >> 20) + " MiB"
                                                        : std::to_string(memory >> 10) + " KiB";
        const std::uint64_t passes = sealed->params.passes;
        WriteOut("encrypted (Argon2id, " + amount + ", " + std::to_string(passes) + (passes == 1 ? " pass" : " passes") +
                 ")\n");
        return 0;
    }
    // Opened as a plain table, not as a journal, so any table file can be described.
    MemTable table("Table");
    table.SetFileName(args[0]);
    table.Open();
    std::string out = "Columns:\n";
    for (const Column& c : table.Columns()) {
        char line[160];
        // Names and types are padded to 31 and 12 characters; snprintf cuts any line past 159
        // characters before the blob kind is added.
        std::snprintf(line, sizeof line, "  %-31s %-12s width %u", c.name.c_str(), ColumnTypeName(c).c_str(),
                      static_cast<unsigned>(c.width));
        out += line;
        if (c.isBlob())
            out += "  blob kind " + (c.subtype.empty() ? std::string("(none)") : c.subtype);
        out += '\n';
    }
    out += "Rows: " + std::to_string(table.StoredRowCount()) + " stored, " + std::to_string(table.RecordCount()) +
           " visible\n";
    WriteOut(out);
    return 0;
}

int List(const std::vector<std::string>& args)
{
    RequireArgs(args, 1);
    RequireExistingFile(args[0]);
    JournalTable journal(args[0]);
    // One pass through a window of the file: a large journal is never held whole. Rows
    // of the same day keep their order in the file, as the table's view keeps them.
    std::vector<std::pair<double, std::size_t>> entries;
    BadEntries bad(args[0]);
    journal.Scan([&] {
        bad.Take([&] {
            // Each row is read inside bad.Take; its tally decides the exit code, and the rows that
            // were read are still listed.
            const double date = journal.journalDate.AsDateTime();
            entries.emplace_back(date, journal.journalEntry.DataSize());
        });
    });
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out;
    out.reserve(entries.size() * 24);
    for (const auto& [date, size] : entries) {
        out += FormatIsoDate(DecodeEntryDate(date));
        // A nonzero time of day follows the date: 45296789 ms gives 12:34:56.789, while a midnight
        // entry shows the date alone.
        if (const int ms = TimeOfDayMs(date); ms != 0) {
            char time[24];
            std::snprintf(time, sizeof time, " %02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60,
                          ms % 1000);
            out += time;
        }
        out += '\t';
        out += std::to_string(size);
        out += '\n';
    }
    WriteOut(out);
    return bad.ExitCode();
}

int Get(const std::vector<std::string>& args)
{
    RequireArgs(args, 2);
    // The date is parsed before the file is checked, so a bad DATE is reported first.
    const double date = ParseDateArgument(args[1]);
    RequireExistingFile(args[0]);
    JournalTable journal(args[0]);
    journal.Open();
    if (journal.table.IsEmpty() || !journal.table.FindKey(date))
        throw std::runtime_error("No entry for " + args[1]);
    MemoryStream body;
    journal.journalEntry.SaveToStream(body);
    WriteOut(body.bytes());
    return 0;
}

int Put(const std::vector<std::string>& args)
{
    RequireArgs(args, 3);
    const double date = ParseDateArgument(args[1]);
    // The body file is checked and read whole before the journal is locked or opened.
    if (!FileExists(args[2]))
        throw std::runtime_error("Cannot open file " + args[2]);
    const Bytes bytes = ReadWholeFile(args[2]);
    MemoryStream body(bytes.str());

    // The program writes the whole journal at its close: a day put in meanwhile would be lost.
    const JournalLock lock(args[0]);
    // The lock object lives to the end of Put, so it covers the write at Close.
    if (lock.HeldByAnother())
        throw std::runtime_error("the journal is open in Quillmere");
    JournalTable journal(args[0]);
    // OpenOrCreate lets put start a new journal file.
    journal.OpenOrCreate();
    TakeBackRecoveryLogs(journal);
    // A day already stored is edited in place, keeping its row and date; otherwise a new row is
    // inserted and only then given the date.
    if (!journal.table.IsEmpty() && journal.table.FindKey(date)) {
        journal.table.Edit();
    } else {
        journal.table.Insert();
        journal.journalDate.SetAsDateTime(date);
    }
    journal.journalEntry.LoadFromStream(body);
    // Post stores the row; Close follows while the lock is still held.
    journal.table.Post();
    journal.table.Close();
    return 0;
}

// The && chain runs each registration in turn and stops at the first that returns false.
const bool registered = RegisterCommand({"info", "FILE", "the columns and row counts of a table file", Info}) &&
                        RegisterCommand({"list", "JOURNAL", "each entry's date and body size, in date order", List}) &&
                        RegisterCommand({"get", "JOURNAL DATE", "that day's body, byte for byte, on standard output", Get}) &&
                        RegisterCommand({"put", "JOURNAL DATE FILE", "stores the file as that day's body", Put});

} // namespace

} // namespace quill::tool
