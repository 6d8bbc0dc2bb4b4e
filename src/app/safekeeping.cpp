/*
 * Guards the data files against loss in three ways: a daily backup each time a table replaces its
 * file, a choice among those backups when a file cannot be read, and a recovery log that holds
 * each entry stored during a run until the journal is written. OpenOrRestoreBackup calls its open
 * callback again after each restored backup, going from the newest backup to the oldest.
 * RunRecovery replays the earlier version's log and then this run's log into the journal at start,
 * appends entries as they are stored, retries failed appends on a timer, and removes its logs once
 * the journal has been written. Two start-up notices report data files that other users can read
 * and a data folder that cannot be written.
 */
#include "app/safekeeping.h"

#include "app/journalstore.h"
#include "platform/datadir.h"
#include "platform/dialogs.h"
#include "storage/fileio.h"
#include "storage/memtable.h"
#include "storage/recovery.h"

#include <QDate>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QtGlobal>

#include <set>

#include <sys/stat.h>

namespace quill {

QString BackupsFolder()
{
    return DataDirectory() + QStringLiteral("Backups");
}

void KeepDailyBackupsOf(MemTable& table)
{
    // The hook is given the file about to be replaced, and the backup is named by today's ISO
    // date; Keep returns a failure text, empty when the backup was made.
    table.SetBeforeReplace([](const std::string& oldFile) {
        const DailyBackups backups(BackupsFolder().toStdString());
        const std::string failure = backups.Keep(oldFile, QDate::currentDate().toString(Qt::ISODate).toStdString());
        // A backup that cannot be made must not keep the journal from being saved.
        if (!failure.empty())
            qWarning("%s", failure.c_str());
    });
}

namespace {

QString Native(const std::string& path)
{
    return QDir::toNativeSeparators(QString::fromStdString(path));
}

// Why `file` cannot be read, in words, when its kind says more than the table's failure.
QString UnreadableKind(const std::string& file)
{
    const QFileInfo info(QString::fromStdString(file));
    // The order of the checks matters. A link to nothing is tested first because QFileInfo follows
    // links, so every later check would see nothing there. An empty file is named before the
    // general "not a file" case. Readability is tested last. When none of these applies, the
    // result is empty and the caller falls back to the exception's text.
    if (info.isSymLink() && !info.exists())
        return QStringLiteral("it is a link to %1, which is not there")
            .arg(QDir::toNativeSeparators(info.symLinkTarget()));
    if (info.isDir())
        return QStringLiteral("it is a folder");
    if (info.isFile() && info.size() == 0)
        return QStringLiteral("it is empty");
    if (info.exists() && !info.isFile())
        return QStringLiteral("it is not a file");
    if (info.isFile() && !info.isReadable())
        return QStringLiteral("permission denied");
    return {};
}

} // namespace

bool OpenOrRestoreBackup(MemTable& table, const std::function<void()>& open, QWidget* parent)
{
    const DailyBackups backups(BackupsFolder().toStdString());
    // Backup names still to offer, oldest first. The list is filled on the first failure only;
    // each offer takes a name from its back.
    std::vector<std::string> untried;
    // How many backups have been restored so far. It picks the wording ("newest" or "next older",
    // "no backup" or "no older backup") and whether the list is read.
    int tried = 0;
    // Each pass tries to open the file. After a restore, a further failure offers the next older
    // backup. For example, with backups [a, b, c], the first failure offers c; if c fails too, b
    // is offered, then a, and then the user is told there is no older one.
    for (;;) {
        try {
            open();
            return true;
        } catch (const std::exception& e) {
            // Closed before anything else, so the next open() starts from a closed table, and the
            // quit paths return with it closed.
            table.Close();
            const std::string file = table.FileName();
            if (tried == 0)
                untried = backups.List(file); // oldest first: the newest is taken from the back
            QString reason = UnreadableKind(file);
            if (reason.isEmpty())
                reason = QString::fromUtf8(e.what());
            QString text = QStringLiteral("%1 cannot be read: %2").arg(Native(file), reason);
            // A reason that already ends in a period gets no second one.
            if (!text.endsWith(u'.'))
                text += u'.';
            text += QStringLiteral("\n\nThe file is left as it is.");
            if (untried.empty()) {
                text += (tried == 0 ? QStringLiteral(" There is no backup of it in %1") : QStringLiteral(" There is no older backup of it in %1"))
                            .arg(Native(backups.Folder()));
                text += QStringLiteral(", so Quillmere closes without changing anything. Restore the file, or "
                                       "move it away to start anew.");
                AskAboutError(parent, text, {QStringLiteral("Quit")});
                return false;
            }
            const std::string newest = backups.Folder() + "/" + untried.back();
            untried.pop_back();
            text += QStringLiteral(" Quillmere can open %1 backup instead, %2; the file that cannot be read is "
                                   "then kept beside it under another name.")
                        .arg(tried == 0 ? QStringLiteral("its newest") : QStringLiteral("the next older"), Native(newest));
            // Any answer other than the first button, "Open Backup", ends the run.
            if (AskAboutError(parent, text, {QStringLiteral("Open Backup"), QStringLiteral("Quit")}) != 0)
                return false;
            // Counted before the restore is attempted, so the next failure uses the "older"
            // wording.
            ++tried;
            try {
                // RestoreBackup puts the backup in the file's place and returns the name the
                // unreadable file was moved to.
                const std::string aside = RestoreBackup(newest, file);
                ShowInformation(parent, QStringLiteral("%1 now holds the backup %2. The file that could not be "
                                                       "read is kept as %3.")
                                            .arg(Native(file), Native(newest), Native(aside)));
            } catch (const std::exception& restoreFailure) {
                // A restore that fails ends the run; older backups are not offered after it.
                AskAboutError(parent, QString::fromUtf8(restoreFailure.what()), {QStringLiteral("Quit")});
                return false;
            }
        }
    }
}

namespace {

std::string TodayIso()
{
    return QDate::currentDate().toString(Qt::ISODate).toStdString();
}

} // namespace

RunRecovery::RunRecovery(RecoveryLog log, RecoveryLog former) : log_(std::move(log)), former_(std::move(former))
{
    // Only configured here. Keep starts the timer after a failed append, and the timeout stops it
    // once AppendUnkept succeeds.
    retry_.setInterval(kRetryMs);
    QObject::connect(&retry_, &QTimer::timeout, [this] {
        if (AppendUnkept())
            retry_.stop();
    });
}

QString RunRecovery::Replay(MemTable& table, const JournalFields& fields)
{
    QString notice;
    // The earlier versions' log is older than any of this computer's.
    std::set<double> days;
    // The former log is replayed first, so this run's records of the same day overwrite it. Days
    // go into a set, so a day found in both logs counts once: with days 1 and 2 in the former log
    // and days 2 and 3 in this one, recovered_ becomes 3.
    ReplayLog(former_, table, fields, notice, days);
    ReplayLog(log_, table, fields, notice, days);
    // Records appended from now on follow the last whole one, never a torn one.
    if (log_.Exists())
        log_.CutBack();
    recovered_ = static_cast<int>(days.size());
    if (recovered_ > 0) {
        const QString recovered =
            recovered_ == 1 ? QStringLiteral("Quillmere recovered 1 entry written after the last normal close.")
                            : QStringLiteral("Quillmere recovered %1 entries written after the last normal close.")
                                  .arg(recovered_);
        // The count of recovered entries comes first, and any problems follow after a blank line.
        notice = notice.isEmpty() ? recovered : recovered + QStringLiteral("\n\n") + notice;
    }
    return notice;
}

void RunRecovery::ReplayLog(RecoveryLog& log, MemTable& table, const JournalFields& fields, QString& notice,
                            std::set<double>& days)
{
    if (!log.Exists())
        return;
    // Joins the notices with a blank line between them.
    auto add = [&notice](const QString& text) { notice += (notice.isEmpty() ? QString() : QStringLiteral("\n\n")) + text; };
    const RecoveryLog::Contents contents = log.Read();
    // An unreadable log is renamed under today's date; none of its records are replayed and none
    // of its days are counted.
    if (contents.unreadable) {
        // Never deleted: it may hold what a person wrote.
        const std::string aside = log.SetAside(TodayIso());
        add(QStringLiteral("The recovery log of the last run could not be read; it is kept as %1.").arg(Native(aside)));
        return;
    }
    int missing = 0;
    // `missing` counts the pictures the records refer to that the journal no longer holds.
    ReplayRecoveryLog(table, fields, contents, &missing);
    for (const RecoveryLog::Record& record : contents.records)
        days.insert(record.date);
    if (missing > 0)
        add(QStringLiteral("%1 of the pictures of the recovered entries could not be found in the journal any more "
                           "and are left out.")
                .arg(missing));
    // The records that could be read have already been replayed; a copy of the whole log keeps the
    // rest.
    if (contents.damaged > 0)
        add(QStringLiteral("Part of the recovery log could not be read and was left out; the log as it was is kept as %1.")
                .arg(Native(log.KeepCopy(TodayIso()))));
}

void RunRecovery::Keep(double date, std::string_view body)
{
    // Wraps the text in a Blob holding it as its only part, with no pictures.
    Keep(date, Blob(nullptr, {{Bytes(std::string(body)), 0, 0, 0}}));
}

void RunRecovery::Keep(double date, const Blob& body)
{
    // A newer Keep of the same date replaces a record still waiting, so unkept_ holds at most one
    // record per day.
    std::erase_if(unkept_, [date](const RecoveryLog::Record& r) { return r.date == date; });
    unkept_.push_back(RecordOf(date, body));
    // The timer starts only when the append failed and it is not already running.
    if (!AppendUnkept() && !retry_.isActive())
        retry_.start();
}

bool RunRecovery::AppendUnkept()
{
    try {
        // Each record is erased only after its append returns. An exception partway through leaves
        // that record and the later ones in order for the next retry.
        while (!unkept_.empty()) {
            log_.Append(unkept_.front());
            unkept_.erase(unkept_.begin());
        }
        // Cleared on success, so that the next failure is reported again.
        failing_ = false;
        // Each pause in typing a large entry adds it whole: the log keeps only the last
        // record of each day once it has grown past a bound and twice its last compaction.
        const std::uint64_t size = log_.Size();
        // compacted_ starts at 0, so the first compaction comes once the log passes 64 MiB. If a
        // compaction leaves 70 MB, the next waits until the log passes 140 MB.
        if (size > kCompactionBytes && size > 2 * compacted_)
            compacted_ = log_.Compact();
        return true;
    } catch (const std::exception& e) {
        // What could not be appended stays in unkept_ for the timer.
        SayWhy(e);
        return false;
    }
}

void RunRecovery::SayWhy(const std::exception& failure)
{
    if (failing_)
        return; // said already, and nothing has been appended since
    failing_ = true;
    ShowApplicationError(QString::fromUtf8(failure.what()) +
                         QStringLiteral("\n\nUntil it can be written, what you write is kept only in Quillmere's memory, "
                                        "and is saved when Quillmere closes. Quillmere keeps trying every few seconds."));
}

// Also forgets the records not yet appended, so it belongs only after the journal holds them.
void RunRecovery::Discard()
{
    log_.Remove();
    former_.Remove();
    unkept_.clear();
    retry_.stop();
}

QString RunRecovery::KeptNotice() const
{
    // This run's log is named when it exists, the former log only when it does not, and an empty
    // text when neither exists.
    if (!log_.Exists())
        return former_.Exists() ? QStringLiteral("What was written is kept in %1 and comes back the next time Quillmere starts.")
                                      .arg(Native(former_.Path()))
                                : QString();
    return QStringLiteral("What was written is kept in %1 and comes back the next time Quillmere starts.")
        .arg(Native(log_.Path()));
}

QString ReadableByOthersNotice(const QString& file)
{
    struct stat st{};
    // A file that cannot be examined (one not there, say) gets no notice. Any group or other
    // permission bit triggers one: mode 0644 has 0044 set, and the mode is shown as four octal
    // digits, "0644".
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 || (st.st_mode & 0077) == 0)
        return {};
    return QStringLiteral("Quillmere: %1 can be read by other users of this computer (mode %2); \"chmod 600\" keeps it "
                          "to you alone.")
        .arg(Native(file.toStdString()))
        .arg(st.st_mode & 0777, 4, 8, QLatin1Char('0'));
}

QString DataFolderWritabilityNotice()
{
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(DataDirectory()));
    // FolderWritable returns an empty reason when the folder can be written; its reason text is
    // decoded in the local 8-bit encoding.
    const std::string reason = FolderWritable(DataDirectory().toStdString());
    if (reason.empty())
        return {};
    return QStringLiteral("Quillmere cannot save to %1: entries written now would be lost when it closes.")
               .arg(folder) +
           QStringLiteral("\n\n%1.").arg(QString::fromLocal8Bit(reason.c_str()));
}

} // namespace quill
