#pragma once

#include "app/journalstore.h"
#include "storage/fileio.h"
#include "storage/journal_merge.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

class QWidget;

namespace quill {

class RunRecovery;

// Keeps the run's journal one with the file on disk, which a sync tool may replace while the
// program runs (a day written on another computer): what changed there is merged in, day by
// day, against what the run read or last wrote, never written over. That happens before
// each write of the journal (the file's identity is checked again just before the new file
// takes its place), and when the file changes while the program is idle. Copies that sync
// tools leave beside the journal when both computers wrote are merged the same way, then
// kept in the backups folder.
class JournalSync : public QObject {
    Q_OBJECT

public:
    struct Hooks {
        std::function<void()> storeEntry;                        // stores the entry being written
        std::function<void(const MergeReport&)> showMerged;      // the days a merge changed
    };
    JournalSync(MemTable& table, const JournalFields& fields, RunRecovery& recovery, QWidget* window, Hooks hooks);
    ~JournalSync() override;

    // The journal was just read: what it holds is the base of the merges to come. Starts
    // watching the file.
    void Opened();

    // Merges what another program wrote to the file since the run read or wrote it; nothing
    // when it did not change. Says what the merge did.
    void MergeIfChanged();

    // Merges the conflict copies beside the journal, writes the journal, then moves them
    // into the backups folder under their own names. A copy that cannot be read stays.
    void MergeConflictCopies();

    // The text a merge says: days added, and days kept twice.
    static QString MergeNotice(const MergeReport& report);
    static constexpr int kSettleMs = 1000; // a change is looked at once the file is quiet

    // The line between the two versions of a day written on both computers.
    static QString TwiceWrittenLine();

private:
    std::string JournalFile() const; // the file the journal's name leads to
    JournalSide Ours() const { return {table_, fields_.JournalDate, fields_.JournalEntry}; }
    void Watch();
    void Settled();
    void Written();
    // Writes the journal when a merge changed it, and lets the recovery log go then.
    void WriteMerged();
    void Tell(const MergeReport& report);
    // Keeps a file that changed on disk but cannot be read (another password, damage) in the
    // backups folder, so that the next write does not take its place unseen.
    void KeepUnreadable(const std::string& file, const std::exception& why);

    MemTable& table_;
    JournalFields fields_;
    RunRecovery& recovery_;
    QWidget* window_;
    Hooks hooks_;
    DaySnapshot base_;
    std::optional<FileIdentity> identity_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    bool merging_ = false;
    QStringList toldUnreadable_; // conflict copies said to be unreadable
};

} // namespace quill
