#pragma once

#include "storage/blob.h"
#include "storage/recovery.h"

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace quill {

class MemTable;
struct JournalFields;

// Opens a data file's table with `open`. When the file cannot be read, says so, naming the
// file, and offers its backups, newest first: a chosen backup takes the file's place, the
// file itself being kept beside it under another name, never overwritten. Returns false
// when the user chose to quit instead (the table is then closed).
bool OpenOrRestoreBackup(MemTable& table, const std::function<void()>& open, QWidget* parent);

// The folder beside the data files that holds their daily backups.
QString BackupsFolder();

// Makes each close of `table` keep the file it replaces as the day's backup in the
// backups folder (the first close of a day only), keeping the newest fourteen.
void KeepDailyBackupsOf(MemTable& table);

// The run's recovery log: takes back what the log of a run that did not close holds, and
// keeps every entry stored in this run in it until the journal is written. An entry that
// cannot be appended (a full disk) stays in memory and is appended again every few seconds
// until it is; the user is told why, once for each time appending stops working.
class RunRecovery {
public:
    // `former`: where an earlier version kept the log, taken back first.
    RunRecovery(RecoveryLog log, RecoveryLog former);
    RunRecovery(const RunRecovery&) = delete;
    RunRecovery& operator=(const RunRecovery&) = delete;

    // Stores what the log holds into the journal (a later record of a day wins) and cuts
    // off an append a crash left unfinished. Returns what to tell the user, or "".
    QString Replay(MemTable& table, const JournalFields& fields);
    int Recovered() const { return recovered_; }

    // Appends `body` as the entry of `date`; pictures it shares with the journal's file are
    // referred to, not written again.
    void Keep(double date, std::string_view body);
    void Keep(double date, const Blob& body);
    // Entries that could not be appended yet.
    bool HasUnkept() const { return !unkept_.empty(); }
    // The key that seals the records from now on and opens those of the log; none: plain.
    void SetSealKey(std::shared_ptr<const SealKey> key)
    {
        log_.SetSealKey(key);
        former_.SetSealKey(std::move(key));
    }

    // Everything the log held is in the journal now: the log goes.
    void Discard();
    // Where the run's entries wait after the journal could not be written, or "".
    QString KeptNotice() const;

    const RecoveryLog& Log() const { return log_; }

private:
    bool AppendUnkept();
    void SayWhy(const std::exception& failure);
    // Takes one log back into the journal; adds what to tell to `notice`.
    void ReplayLog(RecoveryLog& log, MemTable& table, const JournalFields& fields, QString& notice,
                   std::set<double>& days);

    static constexpr std::uint64_t kCompactionBytes = 64ull << 20;
    static constexpr int kRetryMs = 5000;
    RecoveryLog log_;
    RecoveryLog former_;
    int recovered_ = 0;
    std::vector<RecoveryLog::Record> unkept_; // one a day, in the order they were stored
    QTimer retry_;
    bool failing_ = false; // the last append failed and the user was told
    std::uint64_t compacted_ = 0; // the log's size after its last compaction
};

// A line for standard error when `file` can be read by other users of the computer (its
// mode is left as the user set it); "" otherwise.
QString ReadableByOthersNotice(const QString& file);

// What to tell the user at start when the data folder cannot be written: entries written
// in this run could not be saved. Empty when it can be.
QString DataFolderWritabilityNotice();

} // namespace quill
