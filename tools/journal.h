#pragma once

#include "storage/datetime.h"
#include "storage/memtable.h"
#include "storage/sealed.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quill::tool {

// The journal table as the program declares it: "tblJournal", ordered by JournalDate.
class JournalTable {
public:
    MemTable table{"tblJournal"};
    Field& journalDate;
    Field& journalEntry;

    explicit JournalTable(const std::string& path);
    // An encrypted journal is opened with the key of its password (see KeyOfFile).
    void Open();            // fails as the program's open does when there is no file
    void OpenOrCreate();    // creates an empty table as the program does on its first run
    // Passes once over the rows without loading the file (MemTable::Scan).
    void Scan(const std::function<void()>& visit);
};

// Takes "--password-file FILE" out of `args`, wherever it is: the first line of FILE is the
// password of an encrypted journal (for scripts). Fails with UsageError without a FILE.
void TakePasswordFileOption(std::vector<std::string>& args);
// The FILE of --password-file, or "".
const std::string& PasswordFileOption();

// The key that opens the encrypted file at `path`: derived from the password of
// --password-file, or asked on the terminal without echo. None for a file that is not
// encrypted. Fails when there is no password to be had.
std::shared_ptr<const SealKey> KeyOfFile(const std::string& path);

// A run of the program that did not close left entries in its recovery log (this
// computer's, or one an earlier version kept beside the journal), which its next start
// would store over the journal's days. A command that writes the journal takes them in
// first, as that start would, writes the journal and removes the log, so that they cannot
// undo what the command stores; a log that cannot be read is kept aside. Says what it did
// on standard error.
void TakeBackRecoveryLogs(JournalTable& journal);

// Fails with "No such file: PATH" when there is nothing at `path`, before a command that
// reads a file opens it.
void RequireExistingFile(const std::string& path);

// The entries a reading command could not take, each said on standard error as it comes
// (the command goes on with the others); the command then ends with 1.
class BadEntries {
public:
    explicit BadEntries(std::string path) : path_(std::move(path)) {}
    // Runs `take` for the next entry; a failure of the table engine in it is reported.
    void Take(const std::function<void()>& take);
    int ExitCode() const { return count_ == 0 ? 0 : 1; }

private:
    std::string path_;
    std::size_t count_ = 0;
};

// Parses a DATE argument (YYYY-MM-DD) or throws UsageError.
double ParseDateArgument(const std::string& text);

// The days of --from DATE and --to DATE; both ends count, an end not given is open.
struct DateRange {
    std::optional<double> from;
    std::optional<double> to;
    // Compared as the search window compares them.
    bool Contains(double date) const { return !(from && *from > date) && !(to && *to < date); }
};

// Takes "--from DATE" or "--to DATE" at args[i] into `range`, moving `i` past the date;
// false, taking nothing, for any other argument. A missing or bad date throws UsageError.
bool TakeDateRangeOption(const std::vector<std::string>& args, std::size_t& i, DateRange& range);

// Parses a WIDTH argument of render (whole pixels, 1 to 10000) or throws UsageError.
int ParseWidthArgument(const std::string& text);

} // namespace quill::tool
