/*
 * Merges changes that another program makes to the journal file into the open table, then writes
 * the result back. A watch on the file and its folder restarts a single-shot timer, so Settled
 * runs only once the file has been quiet for kSettleMs. Settled first merges any conflict copies
 * beside the journal. If the file's identity differs from the one last recorded, it stores the
 * current entry, merges and saves. The table's write guard also calls MergeIfChanged before each
 * write, compares identities, and calls Written afterwards. base_ is the snapshot each three-way
 * merge is measured against, and merging_ keeps merges from nesting.
 */
#include "app/journal_sync.h"

#include "app/safekeeping.h"
#include "platform/dialogs.h"
#include "platform/richedit/entry_combine.h"
#include "storage/errors.h"
#include "storage/memtable.h"
#include "storage/recovery.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// The combiner MergeJournal uses for a day changed on both sides: it keeps both versions,
// separated by TwiceWrittenLine.
std::string Combine(std::string_view ours, std::string_view theirs)
{
    return richtext::CombineEntries(ours, theirs, JournalSync::TwiceWrittenLine());
}

// Turns a path into the platform's own separators for the messages shown to the user.
QString Native(const std::string& path)
{
    return QDir::toNativeSeparators(QString::fromStdString(path));
}

// A table of the journal's kind on the file at `path`, opened with `key`.
struct OtherJournal {
    MemTable table{"tblJournal"};
    // The same field layout as the run's journal, so MergeJournal reads both sides alike.
    JournalFields fields = DeclareJournalFields(table);
    OtherJournal(const std::string& path, std::shared_ptr<const SealKey> key)
    {
        table.SetFileName(path);
        table.SetSealKey(std::move(key));
        // Any failure to open, such as damage or another key, leaves the constructor by exception;
        // callers catch it and treat the file as unreadable.
        table.Open();
    }
    JournalSide Side() { return {table, fields.JournalDate, fields.JournalEntry}; }
};

// A file whose identity cannot be read counts as changed at 0, older than anything.
std::int64_t ChangedNs(const std::string& path)
{
    const std::optional<FileIdentity> identity = IdentityOf(path);
    return identity ? identity->changedNs : 0;
}

// Moves `file` into `folder` under its own name (with " (2)" and so on when that is taken),
// copying where the folder is on another file system. Returns where it went.
std::string MoveInto(const std::string& folder, const std::string& file)
{
    ::mkdir(folder.c_str(), 0700);
    const QFileInfo info(QString::fromStdString(file));
    // Tries the plain name first, then "Journal (2).cds", "Journal (3).cds" and so on, until a
    // name is free.
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? info.fileName()
                                    : QStringLiteral("%1 (%2).%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
        const std::string target = folder + "/" + name.toStdString();
        if (::access(target.c_str(), F_OK) == 0)
            continue;
        // rename only works within one file system. EXDEV means the folder is on another one, so
        // the bytes are copied and the source is unlinked instead.
        if (::rename(file.c_str(), target.c_str()) != 0) {
            if (errno != EXDEV)
                throw TableError("Cannot move " + file + " to " + target + "\n\n" + ReasonText(errno));
            ReplaceFile(target, {ReadWholeFile(file).view()});
            ::unlink(file.c_str());
        }
        // Syncs the folder so the new name itself survives a crash.
        SyncFolderOf(target);
        return target;
    }
}

// Concatenates each of the four day lists of `report` onto the matching list of `into`.
void Append(MergeReport& into, const MergeReport& report)
{
    for (auto [to, from] : {std::pair{&into.added, &report.added}, std::pair{&into.replaced, &report.replaced},
                            std::pair{&into.combined, &report.combined}, std::pair{&into.removed, &report.removed}})
        to->insert(to->end(), from->begin(), from->end());
}

} // namespace

JournalSync::JournalSync(MemTable& table, const JournalFields& fields, RunRecovery& recovery, QWidget* window, Hooks hooks)
    : table_(table), fields_(fields), recovery_(recovery), window_(window), hooks_(std::move(hooks))
{
    // Each change restarts the timer. For example, changes at 0, 400 and 900 ms lead to a single
    // Settled at about 1900 ms.
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &JournalSync::Settled);
    // The folder watch catches a replacement by rename, which the file watch loses.
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settle_.start(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settle_.start(); });
    // Three callbacks for the table's writes: merge before writing, check that the file on disk is
    // still the one last seen, and record the write.
    table_.SetWriteGuard({[this] { MergeIfChanged(); }, [this] { return IdentityOf(JournalFile()) == identity_; },
                          [this] { Written(); }});
}

JournalSync::~JournalSync()
{
    // Clears the guard so that the table never calls into this object once it is gone.
    table_.SetWriteGuard({});
}

QString JournalSync::TwiceWrittenLine()
{
    return QString::fromUtf8("— Written on another computer —");
}

std::string JournalSync::JournalFile() const
{
    return ReplacementTarget(table_.FileName());
}

void JournalSync::Opened()
{
    // The base and identity are taken before watching begins, so the first change is measured
    // against what was just read.
    base_ = SnapshotOf(Ours());
    identity_ = IdentityOf(JournalFile());
    Watch();
}

void JournalSync::Watch()
{
    const QString file = QString::fromStdString(JournalFile());
    const QString folder = QFileInfo(file).absolutePath();
    if (!watcher_.directories().contains(folder))
        watcher_.addPath(folder);
    // A file replaced by a rename leaves the watch: it is watched again under its name.
    if (QFileInfo::exists(file) && !watcher_.files().contains(file))
        watcher_.addPath(file);
}

void JournalSync::Written()
{
    // Only an open table has rows to snapshot; the identity is refreshed in any case.
    if (table_.Active())
        base_ = SnapshotOf(Ours());
    identity_ = IdentityOf(JournalFile());
}

void JournalSync::MergeIfChanged()
{
    const std::optional<FileIdentity> now = IdentityOf(JournalFile());
    // No merge while one is running, when the file is missing, when its identity is unchanged, or
    // when the table is closed.
    if (merging_ || !now || now == identity_ || !table_.Active())
        return;
    merging_ = true;
    // Resets merging_ on every way out, exceptions included.
    struct Done {
        bool& merging;
        ~Done() { merging = false; }
    } done{merging_};
    std::unique_ptr<OtherJournal> theirs;
    try {
        theirs = std::make_unique<OtherJournal>(JournalFile(), table_.SealKeyOf());
    } catch (const std::exception& e) {
        // Keeps a second name for the unreadable file and adopts its identity, so it is reported
        // once and the next write may take its place.
        KeepUnreadable(JournalFile(), e);
        identity_ = now;
        return;
    }
    // A three-way merge into our table: base_ is what both sides started from.
    const MergeReport report = MergeJournal(Ours(), theirs->Side(), &base_, Combine);
    // The file as it is now is what the next change is told from.
    base_ = SnapshotOf(theirs->Side());
    identity_ = now;
    Tell(report);
}

void JournalSync::KeepUnreadable(const std::string& file, const std::exception& why)
{
    // A second name for it, which the write that follows leaves as it is.
    const std::string folder = BackupsFolder().toStdString();
    ::mkdir(folder.c_str(), 0700);
    const QFileInfo info(QString::fromStdString(file));
    const std::string kept = folder + "/" +
                             QStringLiteral("%1 (changed elsewhere, unreadable %2).%3")
                                 .arg(info.completeBaseName(), QDateTime::currentDateTime().toString("yyyy-MM-dd hhmmss"),
                                      info.suffix())
                                 .toStdString();
    // A hard link gives the kept name without copying. If linking fails, the bytes are copied
    // instead.
    if (::link(file.c_str(), kept.c_str()) != 0)
        ReplaceFile(kept, {ReadWholeFile(file).view()});
    SyncFolderOf(kept);
    ShowInformation(window_, QStringLiteral("%1 was changed by another program, and cannot be read: %2. It is kept as %3; "
                                            "Quillmere's journal is written in its place.")
                                 .arg(Native(file), QString::fromUtf8(why.what()), Native(kept)));
}

void JournalSync::Tell(const MergeReport& report)
{
    // A merge that changed nothing shows no hook and no message.
    if (!report.Changed())
        return;
    if (hooks_.showMerged)
        hooks_.showMerged(report);
    if (const QString notice = MergeNotice(report); !notice.isEmpty())
        ShowInformation(window_, notice);
}

QString JournalSync::MergeNotice(const MergeReport& report)
{
    QStringList said;
    // Replaced days count as added. For example, 2 added and 1 replaced give "3 days ... were
    // added". Removed days get no sentence, so a merge that only removed days returns "".
    const std::size_t added = report.added.size() + report.replaced.size();
    if (added == 1)
        said << QStringLiteral("1 day written on another computer was added to your journal.");
    else if (added > 1)
        said << QStringLiteral("%1 days written on another computer were added to your journal.").arg(added);
    if (report.combined.size() == 1)
        said << QStringLiteral("1 day was written on both computers; both versions are kept in that entry.");
    else if (report.combined.size() > 1)
        said << QStringLiteral("%1 days were written on both computers; both versions are kept in those entries.")
                    .arg(report.combined.size());
    return said.join(u' ');
}

void JournalSync::Settled()
{
    // Not while a window waits for the user, nor inside a merge or a write: a little later.
    if (merging_ || QApplication::activeModalWidget() || !table_.Active()) {
        // Tries again after another settle interval instead of dropping the change.
        settle_.start();
        return;
    }
    // Watches the file again, since a rename may have dropped it from the watch.
    Watch();
    // Conflict copies are looked for on every settle, even when the journal itself did not change.
    MergeConflictCopies();
    if (IdentityOf(JournalFile()) == identity_)
        return;
    // The entry being written takes part in the merge, and the merged journal goes to disk
    // at once, so that the other computer gets this one's days too.
    if (hooks_.storeEntry)
        hooks_.storeEntry();
    MergeIfChanged();
    WriteMerged();
}

void JournalSync::WriteMerged()
{
    try {
        // Saves only when the merge changed rows, and discards the recovery log only after the
        // save succeeds. A failed save keeps the log and shows the error.
        if (table_.ChangeCount() != 0) {
            table_.Save();
            recovery_.Discard(); // everything it held is in the file now
        }
    } catch (const std::exception& e) {
        ShowApplicationError(QString::fromUtf8(e.what()));
    }
}

void JournalSync::MergeConflictCopies()
{
    if (!table_.Active())
        return;
    const std::string file = JournalFile();
    const QFileInfo journal(QString::fromStdString(file));
    // Hidden files are listed too, so that hidden copies are found.
    const QStringList names = journal.dir().entryList(QDir::Files | QDir::Hidden);
    std::vector<std::string> merged;
    QStringList unreadable;
    MergeReport total;
    for (const QString& name : names) {
        if (!IsConflictCopyName(name.toStdString(), journal.fileName().toStdString()))
            continue;
        const std::string copy = journal.dir().filePath(name).toStdString();
        std::unique_ptr<OtherJournal> theirs;
        try {
            theirs = std::make_unique<OtherJournal>(copy, table_.SealKeyOf());
        } catch (const std::exception& e) {
            unreadable << QStringLiteral("%1 (%2)").arg(Native(copy), QString::fromUtf8(e.what()));
            continue;
        }
        // The newest daily backup from before both was what both came from.
        const std::int64_t both = std::min(ChangedNs(file), ChangedNs(copy));
        const DailyBackups backups(BackupsFolder().toStdString());
        const std::vector<std::string> kept = backups.List(journal.fileName().toStdString());
        std::optional<DaySnapshot> base;
        std::unique_ptr<OtherJournal> baseJournal;
        for (auto it = kept.rbegin(); it != kept.rend() && !base; ++it) {
            const std::string backup = backups.Folder() + "/" + *it;
            if (ChangedNs(backup) > both)
                continue;
            try {
                baseJournal = std::make_unique<OtherJournal>(backup, table_.SealKeyOf());
                base = SnapshotOf(baseJournal->Side());
            } catch (const std::exception&) {
            }
        }
        // Reports from all copies are summed into one notice.
        Append(total, MergeJournal(Ours(), theirs->Side(), base ? &*base : nullptr, Combine));
        merged.push_back(copy);
    }
    // The same list of unreadable copies is reported only once, not on every settle.
    if (!unreadable.isEmpty() && unreadable != toldUnreadable_) {
        toldUnreadable_ = unreadable;
        ShowInformation(window_, QStringLiteral("A sync tool left these copies of the journal beside it, which cannot be "
                                                "read; they are left where they are:\n%1")
                                     .arg(unreadable.join(u'\n')));
    }
    if (merged.empty())
        return;
    // On disk before the copies go.
    WriteMerged();
    Tell(total);
    // A non-zero change count means the save failed, so the copies stay where they are.
    if (table_.ChangeCount() != 0)
        return; // not written: the copies stay for the next start
    try {
        // If a move fails partway, the copies already moved stay moved and the rest stay beside
        // the journal.
        for (const std::string& copy : merged)
            MoveInto(BackupsFolder().toStdString(), copy);
    } catch (const std::exception& e) {
        ShowApplicationError(QString::fromUtf8(e.what()));
    }
}

} // namespace quill
