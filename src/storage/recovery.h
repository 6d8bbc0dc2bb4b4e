#pragma once

// Keeping every stored entry safe between closes: a log beside the journal to which each
// entry is appended as it is stored (and replayed after a run that did not close), a lock
// that keeps a second program away from the same journal, and daily backups of the files
// a close replaces.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class SealKey;

// CRC-32 (the polynomial of zip and PNG) of `bytes`, continuing from `crc`.
std::uint32_t Crc32(std::string_view bytes, std::uint32_t crc = 0);

// The recovery log: a file of records, each "QRL1", the date (64-bit float, little-endian),
// the body's length (32 bits), the body, and the CRC-32 of date, length and body. Each
// append is synced to disk before it returns. The log never grows past damage: an append
// that did not complete is cut off again before anything else is appended, and where it
// cannot be cut off, later records go to a continuation file beside it ("….recovery.2"),
// which the log reads after the first.
class RecoveryLog {
public:
    // Bytes of the body that the journal's file holds (a picture's data): where they lie in
    // it, and their CRC-32C, to be found again there when the record is taken back; they go
    // in at `position` of the body held. Such a record is written "QRL2" ("QRS2" sealed): the
    // body's place holds its length, the body, the number of references and each reference
    // (position and place in the file, 64 bits each; size and CRC-32C, 32 bits each).
    struct Reference {
        std::uint64_t position = 0;
        std::uint64_t at = 0;
        std::uint32_t size = 0;
        std::uint32_t crc = 0;
        friend bool operator==(const Reference&, const Reference&) = default;
    };
    struct Record {
        double date = 0;
        std::string body;
        std::vector<Reference> references = {};
        friend bool operator==(const Record&, const Record&) = default;
    };
    struct Contents {
        std::vector<Record> records; // the whole, intact records in log order
        int damaged = 0;             // stretches between intact records that hold none (left out)
        bool tornTail = false;       // the log ends in bytes that are no whole record
        bool unreadable = false;     // there are bytes, but not one intact record in them
    };

    explicit RecoveryLog(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }
    // A key seals every record appended from now on ("QRS1", the sealed part's length, then
    // the date and the body sealed together) and opens the sealed records the log holds;
    // without one, sealed records read as damage.
    void SetSealKey(std::shared_ptr<const SealKey> key) { key_ = std::move(key); }

    // Fails with "Cannot write to file %s" and, after a blank line, the system's reason when
    // the record cannot be written and synced; what it wrote of it is cut off again.
    void Append(double date, std::string_view body);
    void Append(const Record& record);
    // The bytes one record takes in the file: plain, and as this log writes it.
    static std::string EncodeRecord(double date, std::string_view body);
    std::string Encode(double date, std::string_view body) const;
    std::string Encode(const Record& record) const;

    bool Exists() const;
    // The log's size in bytes; 0 when there is none.
    std::uint64_t Size() const;
    // Reads what the log holds. Damage is passed over to the next intact record, so that
    // nothing appended after a torn record is lost.
    Contents Read() const;
    // Cuts off what follows the last intact record (an append a crash cut short), so that
    // the next record follows a whole one. Where that cannot be done, the next append
    // starts a continuation file.
    void CutBack();
    // Rewrites the log with only the last record of each day, in the order of their last
    // appending: what a replay gives stays the same. The log is replaced whole, so a crash
    // leaves the old one or the new one. Returns the new size.
    std::uint64_t Compact();
    void Remove();
    // Moves an unreadable log aside under a name with the day, and returns that name.
    std::string SetAside(const std::string& day) const;
    // Keeps a copy of the log as it is now under a name with the day, and returns that name.
    std::string KeepCopy(const std::string& day) const;

private:
    // The log's files in reading order: the log itself and its continuations.
    std::vector<std::string> Files() const;
    std::string FileNumbered(int n) const;
    int LastFileNumber() const; // 0 when there is no file
    std::string FreeNameFor(const std::string& day) const;

    std::string path_;
    std::shared_ptr<const SealKey> key_;
    bool continueInNewFile_ = false; // an append could not be cut off again
};

class Field;
class Blob;
class MemTable;

// The record of `body` as the entry of `date`: the bytes it shares with the table's file
// (those with a known CRC-32C, as an edited body finds them) are referred to, the rest held.
RecoveryLog::Record RecordOf(double date, const Blob& body);

// Stores every intact record of the log as its day's entry, in log order (a later record of
// a day wins), and returns how many days they were. The table writes them at its next close.
// The bytes a record refers to are taken from the table's file where it says, or else from a
// picture of the same size and CRC-32C in the day's entry there; any found in neither place
// are left out, and counted in `missing` when given.
int ReplayRecords(MemTable& table, Field& date, Field& body, const RecoveryLog::Contents& contents,
                  int* missing = nullptr);

// The journal's lock and recovery log belong to one computer: a sync tool that carried them
// to another would have that computer's program replay a log the first is still writing.
// They are kept in the user's state folder of this computer, $XDG_STATE_HOME/quillmere
// (~/.local/state/quillmere), named after the real path of the journal (its name, then the
// first 16 hex digits of the SHA-256 of the whole path): "Journal.cds-1f2e3d4c5b6a7980"
// with `suffix`. The folder is made for the user alone when it is missing.
std::string ComputerStateFileOf(const std::string& journalPath, const std::string& suffix);

// The recovery log that the program keeps for the journal at `journalPath`, and where the
// earlier versions kept it (beside the journal), which a start still takes back.
inline std::string RecoveryLogPathOf(const std::string& journalPath)
{
    return ComputerStateFileOf(journalPath, ".recovery");
}
inline std::string FormerRecoveryLogPathOf(const std::string& journalPath)
{
    return journalPath + ".recovery";
}

namespace testing {
// Points the state folder somewhere else (a test's own); nullopt restores it.
void SetStateDirectory(std::optional<std::string> folder);
} // namespace testing

// An exclusive lock on a journal, held through a lock file of the computer's (see
// ComputerStateFileOf) for as long as the
// object lives. The system drops it when the process ends, however it ends, so a lock is
// never left behind by a crash.
class JournalLock {
public:
    explicit JournalLock(const std::string& journalPath);
    ~JournalLock();
    JournalLock(const JournalLock&) = delete;
    JournalLock& operator=(const JournalLock&) = delete;

    // Whether this object holds the lock, and whether another process does.
    bool Held() const { return fd_ >= 0; }
    bool HeldByAnother() const { return heldByAnother_; }
    // In the computer's state folder, named after the file the journal's name leads to
    // through any symbolic links, so that every name of one journal takes the same lock.
    static std::string LockPathOf(const std::string& journalPath);
    // Whether another process holds the lock of that journal now.
    static bool HeldElsewhere(const std::string& journalPath);

private:
    int fd_ = -1;
    bool heldByAnother_ = false;
};

// Backups of a file that is about to be replaced, kept in a folder beside it, at most one a
// day: "Journal.cds" is kept as "Backups/Journal-2026-12-11.cds". The backup is a second
// name of the old file (no copy) where the file system allows, a copy elsewhere.
class DailyBackups {
public:
    static constexpr int kKept = 14;

    explicit DailyBackups(std::string folder, int kept = kKept) : folder_(std::move(folder)), kept_(kept) {}
    const std::string& Folder() const { return folder_; }

    // The name the backup of `file` made on `day` ("YYYY-MM-DD") has in the folder.
    static std::string BackupName(const std::string& file, const std::string& day);
    // Keeps `file` as the backup of `day` unless that day has one, then deletes all but the
    // newest kept backups of it. Returns "" or what went wrong; never fails otherwise, as a
    // backup must not stand in the way of saving.
    std::string Keep(const std::string& file, const std::string& day) const;
    // The backups of `file` in the folder, oldest first.
    std::vector<std::string> List(const std::string& file) const;

private:
    std::string folder_;
    int kept_;
};

// Puts the backup at `backup` in the place of `file`, which cannot be read. `file` stays as
// it is under the returned name beside it ("Journal.cds.damaged", "Journal.cds.damaged-2",
// ...), and the backup is copied, so that it stays as it is too. Fails with the reason,
// leaving `file` where it was.
std::string RestoreBackup(const std::string& backup, const std::string& file);

} // namespace quill
