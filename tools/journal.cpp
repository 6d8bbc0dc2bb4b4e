/*
 * Opens the journal table and obtains the key of an encrypted file, from --password-file or from
 * the terminal, keeping one key per run while the salt and parameters stay the same. Before a
 * command writes the journal, it replays recovery logs that a crashed run left, then saves the
 * journal and removes the logs. It also parses the command-line values that the commands share:
 * dates, date ranges and widths. Any failure is thrown, as std::runtime_error or UsageError.
 */
#include "journal.h"

#include "command.h"

#include "storage/errors.h"
#include "storage/fileio.h"
#include "storage/recovery.h"

#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace quill::tool {

// table is declared before the two fields, so it already exists when AddField is called here.
JournalTable::JournalTable(const std::string& path)
    : journalDate(table.AddField("JournalDate", FieldType::DateTime)),
      journalEntry(table.AddField("JournalEntry", FieldType::Blob))
{
    table.SetFileName(path);
    table.SetIndexFieldNames("JournalDate");
}

void JournalTable::Open()
{
    // The key must be set before Open so that an encrypted file can be read. Scan sets it as well,
    // because it does not go through Open.
    table.SetSealKey(KeyOfFile(table.FileName()));
    table.Open();
    table.SetLogChanges(false);
}

void JournalTable::OpenOrCreate()
{
    if (!FileExists(table.FileName()))
        table.CreateTable();
    Open();
}

void JournalTable::Scan(const std::function<void()>& visit)
{
    table.SetSealKey(KeyOfFile(table.FileName()));
    table.Scan(visit);
}

namespace {

std::string g_passwordFile;

// The first line of the file, without its line end.
std::string PasswordFromFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("Cannot open file " + file);
    std::string line;
    std::getline(in, line);
    // Removes the '\r' of a CRLF line end. An empty file gives an empty password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

// Asks on the terminal, whatever standard input is, with the typing not shown.
std::string PasswordFromTerminal(const std::string& path)
{
    // Uses /dev/tty, so this works when standard input is a pipe. With no terminal, the only way
    // to give the password is --password-file.
    const int tty = ::open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0)
        throw std::runtime_error(path + " is encrypted: give its password with --password-file FILE");
    const std::string prompt = "Password for " + path + ": ";
    if (::write(tty, prompt.data(), prompt.size()) < 0) {
        ::close(tty);
        throw std::runtime_error("Cannot ask for the password of " + path);
    }
    termios shown{};
    // If the device is not a terminal, echo is not turned off and the typing is read as it is
    // shown.
    const bool terminal = ::tcgetattr(tty, &shown) == 0;
    if (terminal) {
        termios hidden = shown;
        hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(tty, TCSAFLUSH, &hidden);
    }
    std::string password;
    char c = 0;
    // Reads up to the newline, or until end of input or a failed read.
    while (::read(tty, &c, 1) == 1 && c != '\n')
        password += c;
    if (terminal)
        ::tcsetattr(tty, TCSAFLUSH, &shown);
    // The user's Enter was not echoed, so this writes the line break itself.
    [[maybe_unused]] const ssize_t newline = ::write(tty, "\n", 1);
    ::close(tty);
    return password;
}

} // namespace

void TakePasswordFileOption(std::vector<std::string>& args)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "--password-file")
            continue;
        if (i + 1 >= args.size())
            throw UsageError{"missing the file after --password-file"};
        g_passwordFile = args[i + 1];
        // Removes both the option and its FILE: {"export", "--password-file", "p", "out"} becomes
        // {"export", "out"}. Only the first occurrence is taken.
        args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        return;
    }
}

const std::string& PasswordFileOption()
{
    return g_passwordFile;
}

std::shared_ptr<const SealKey> KeyOfFile(const std::string& path)
{
    const std::optional<SealHeader> header = ReadSealHeaderOf(path);
    if (!header)
        return nullptr; // plain, or damaged beyond its header: the open says which
    // One derivation a run: a command that opens the journal and its log asks once.
    static std::shared_ptr<const SealKey> last;
    // A second file sealed with the same salt and parameters, such as the journal's log, reuses
    // the key, so the user is asked only once.
    if (last && last->salt() == header->salt && last->params() == header->params)
        return last;
    const std::string password = g_passwordFile.empty() ? PasswordFromTerminal(path) : PasswordFromFile(g_passwordFile);
    last = SealKey::Derive(password, header->salt, header->params);
    return last;
}

namespace {

void Notice(const std::string& text)
{
    std::fputs(text.c_str(), stderr);
}

std::string Today()
{
    const std::time_t now = std::time(nullptr);
    char day[16];
    // "YYYY-MM-DD" is 10 characters plus the terminating NUL, so it fits in 16.
    std::strftime(day, sizeof day, "%Y-%m-%d", std::localtime(&now));
    return day;
}

void TakeBackRecoveryLog(JournalTable& journal, const std::string& logPath)
{
    RecoveryLog log(logPath);
    if (!log.Exists())
        return;
    log.SetSealKey(journal.table.SealKeyOf());
    const RecoveryLog::Contents contents = log.Read();
    if (contents.unreadable) {
        // It may hold what a person wrote: kept, never replayed over what is stored now.
        const std::string aside = log.SetAside(Today());
        Notice("quillmere-tool: the recovery log " + log.Path() + " could not be read; it is kept as " + aside + "\n");
        return;
    }
    // A damaged log replays the records that could still be read, and a copy of the whole log is
    // kept as it was.
    const int days = ReplayRecords(journal.table, journal.journalDate, journal.journalEntry, contents);
    if (contents.damaged > 0)
        Notice("quillmere-tool: part of the recovery log could not be read; the log as it was is kept as " +
               log.KeepCopy(Today()) + "\n");
    journal.table.Save();
    // The log is removed only after Save succeeds, so a failed save throws first and leaves the
    // log to be taken back later.
    log.Remove();
    Notice("quillmere-tool: stored " + std::to_string(days) + (days == 1 ? " entry" : " entries") +
           " from the recovery log " + log.Path() + " that a run of Quillmere left\n");
}

} // namespace

void TakeBackRecoveryLogs(JournalTable& journal)
{
    const std::string path = journal.table.FileName();
    // The log at the former location is replayed first and the current one last.
    for (const std::string& log : {FormerRecoveryLogPathOf(path), RecoveryLogPathOf(path)})
        TakeBackRecoveryLog(journal, log);
}

void RequireExistingFile(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        throw std::runtime_error("No such file: " + path);
}

void BadEntries::Take(const std::function<void()>& take)
{
    try {
        take();
    } catch (const TableError& e) {
        ++count_;
        // Flushes standard output first, so the report appears after the output already printed.
        // Only TableError is counted here; any other exception ends the command.
        std::fflush(stdout);
        std::fprintf(stderr, "%s: an entry is left out: %s\n", path_.c_str(), e.what());
    }
}

double ParseDateArgument(const std::string& text)
{
    CivilDate date;
    if (!ParseIsoDate(text, date))
        throw UsageError{"not a date (YYYY-MM-DD): " + text};
    return EncodeEntryDate(date);
}

bool TakeDateRangeOption(const std::vector<std::string>& args, std::size_t& i, DateRange& range)
{
    std::optional<double>* end = args[i] == "--from" ? &range.from : args[i] == "--to" ? &range.to : nullptr;
    if (!end)
        return false;
    if (i + 1 >= args.size())
        throw UsageError{"missing the date after " + args[i]};
    *end = ParseDateArgument(args[i + 1]);
    // Leaves i on the date's index.
    i += 1;
    return true;
}

int ParseWidthArgument(const std::string& text)
{
    constexpr int kMaxWidth = 10000;
    int width = 0;
    for (const char c : text) {
        // Checking before each multiplication keeps width at most 100009, so it cannot overflow.
        // "100000" passes the loop and is rejected below, while "1000000" is rejected on its last
        // digit.
        if (c < '0' || c > '9' || width > kMaxWidth)
            throw UsageError{"not a width in pixels (1 to 10000): " + text};
        width = width * 10 + (c - '0');
    }
    if (width < 1 || width > kMaxWidth)
        throw UsageError{"not a width in pixels (1 to 10000): " + text};
    return width;
}

} // namespace quill::tool
