/*
 * Turns the journal's encryption on, off or to a new password, and derives the key that opens it.
 * Construction first finishes or rolls back a rewrite left by an interrupted run, then notes
 * whether either data file is sealed. DeriveFor takes the salt and parameters from the first
 * sealed candidate's header, while DeriveNew makes fresh ones, both on a worker thread while the
 * window keeps drawing. Unlocked and Rewrite keep the current key and password, and Rewrite opens
 * backups with that current key before sealing the journal, the settings and each backup it can
 * read under the new key in one file-set replacement.
 */
#include "app/encryption.h"

#include "app/safekeeping.h"
#include "platform/ansi.h"
#include "platform/datadir.h"
#include "platform/waitcursor.h"
#include "storage/fileio.h"
#include "storage/fileset.h"
#include "storage/memtable.h"
#include "storage/recovery.h"

#include <QDir>
#include <QEventLoop>

#include <exception>
#include <thread>

namespace quill {

JournalEncryption* journalEncryption = nullptr;

namespace {

// Appends name to DataDirectory() as it stands, adding no separator of its own.
std::string DataFile(const char* name)
{
    return (DataDirectory() + QString::fromLatin1(name)).toStdString();
}

// The journal, the settings, and their backups, newest first: the header of the first that
// has one says how the files' key is derived.
std::vector<std::string> SealedCandidates()
{
    // The two data files come first, settings before journal, so a live file's header is used
    // before any backup's.
    std::vector<std::string> files{DataFile("Settings.cds"), DataFile("Journal.cds")};
    const DailyBackups backups(BackupsFolder().toStdString());
    for (const char* name : {"Journal.cds", "Settings.cds"}) {
        const std::vector<std::string> kept = backups.List(name);
        // All of the journal's backups are tried before any of the settings', each list in reverse
        // of the order List gives.
        for (auto it = kept.rbegin(); it != kept.rend(); ++it)
            files.push_back(backups.Folder() + "/" + *it);
    }
    return files;
}

// Runs `work` on a thread of its own while the window's events (but not the user's input)
// go on, so that a second of key derivation does not freeze the window's drawing.
std::shared_ptr<const SealKey> OffTheWindowThread(const std::function<std::shared_ptr<const SealKey>()>& work)
{
    WaitCursor wait;
    QEventLoop loop;
    std::shared_ptr<const SealKey> result;
    std::exception_ptr failure;
    // The worker only sets result or failure, and they are read only after join, so the captures
    // by reference stay valid and no lock is needed.
    std::thread worker([&] {
        try {
            result = work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so a quit posted before loop.exec has started waits in the queue and still ends
        // the loop.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    // Whatever work threw is raised again here, on the calling thread.
    if (failure)
        std::rethrow_exception(failure);
    return result;
}

// What a backup's bytes are in plain, or nullopt when they are sealed under another key.
std::optional<Bytes> PlainBytesOf(const Bytes& bytes, const std::shared_ptr<const SealKey>& key)
{
    // Bytes that do not look sealed are taken as plain whatever the key; a missing key and a key
    // that fails to open them both give nullopt.
    if (!LooksSealed(bytes.view()))
        return bytes;
    if (!key)
        return std::nullopt;
    try {
        return OpenSealed(*key, bytes);
    } catch (const SealError&) {
        return std::nullopt;
    }
}

// Writes `plain` to `path`, sealed under `key` when there is one, and reads it back.
void WriteChecked(const std::string& path, const Bytes& plain, const std::shared_ptr<const SealKey>& key)
{
    ReplaceSteps steps;
    // An empty string means the copy matched; any exception while reading or opening falls through
    // to the same message.
    steps.verify = [&](const std::string& written) -> std::string {
        try {
            const Bytes back = ReadWholeFile(written);
            if ((key ? OpenSealed(*key, back) : back) == plain)
                return {};
        } catch (const std::exception&) {
        }
        return "The new file read back differently from what was written.";
    };
    if (!key) {
        ReplaceFile(path, {plain.view()}, steps);
        return;
    }
    FileContent sealed;
    sealed.size = SealedSize(plain.size());
    sealed.produce = [&](const std::function<bool(std::string_view)>& write) {
        return WriteSealed(*key, {plain.view()}, write);
    };
    ReplaceFile(path, sealed, steps);
}

} // namespace

QString WhyPlainCannotKeep(const QString& password)
{
    // Empty means the password can be kept unencrypted; otherwise the first rule broken is named
    // with the advice appended, e.g. 23 characters gives "...this one has 23." followed by the
    // advice.
    const QString advice = QStringLiteral(" Encrypt the journal to keep it as typed, or choose another one.");
    if (password.size() > 20)
        return QStringLiteral("A password of a journal that is not encrypted can have at most 20 characters; this one "
                              "has %1.")
                   .arg(password.size()) +
               advice;
    if (password.endsWith(u' '))
        return QStringLiteral("A password of a journal that is not encrypted cannot end with a space: the settings file "
                              "would drop it.") +
               advice;
    if (!ToAnsi(password))
        return QStringLiteral("A password of a journal that is not encrypted can hold only letters, digits and signs of "
                              "Western European languages.") +
               advice;
    return {};
}

JournalEncryption::JournalEncryption()
{
    // Recovery searches the data folder, the backups folder and the folder holding the journal's
    // replacement target.
    std::vector<std::string> folders{QDir::cleanPath(DataDirectory()).toStdString(), BackupsFolder().toStdString()};
    const std::string journal = ReplacementTarget(DataFile("Journal.cds"));
    folders.push_back(journal.substr(0, journal.find_last_of('/')));
    FileSetReplacement::Recover(RewriteList().toStdString(), folders);
    // Read only after recovery, so the flag reflects the files as recovery left them.
    sealed_ = IsSealedFile(DataFile("Journal.cds")) || IsSealedFile(DataFile("Settings.cds"));
}

QString JournalEncryption::RewriteList()
{
    return DataDirectory() + QStringLiteral("Journal.cds.rewrite");
}

std::shared_ptr<const SealKey> JournalEncryption::DeriveFor(const QString& password) const
{
    std::optional<SealHeader> header;
    // The first candidate with a readable header gives the salt and parameters; with none, nothing
    // is derived and nullptr is returned.
    for (const std::string& file : SealedCandidates())
        if ((header = ReadSealHeaderOf(file)))
            break;
    if (!header)
        return nullptr;
    const std::string utf8 = password.toStdString();
    return OffTheWindowThread([&] { return SealKey::Derive(utf8, header->salt, header->params); });
}

std::shared_ptr<const SealKey> JournalEncryption::DeriveNew(const QString& password)
{
    const std::string utf8 = password.toStdString();
    return OffTheWindowThread([&] { return SealKey::DeriveNew(utf8); });
}

void JournalEncryption::Unlocked(const QString& password, std::shared_ptr<const SealKey> key)
{
    password_ = password;
    key_ = std::move(key);
}

QString JournalEncryption::Rewrite(const Files& files, std::shared_ptr<const SealKey> key, const QString& password)
{
    WaitCursor wait;
    // The tables' keys before the rewrite, put back if any step throws, before the exception goes
    // on.
    const std::shared_ptr<const SealKey> journalKey = files.journal.SealKeyOf();
    const std::shared_ptr<const SealKey> settingsKey = files.settings.SealKeyOf();
    QStringList leftAsTheyAre;
    try {
        FileSetReplacement rewrite(RewriteList().toStdString());
        files.journal.SetSealKey(key);
        files.journal.WriteCopy(rewrite.Add(files.journal.FileName()));
        files.settings.SetSealKey(key);
        files.settings.WriteCopy(rewrite.Add(files.settings.FileName()));
        const DailyBackups backups(BackupsFolder().toStdString());
        for (const std::string& data : {files.journal.FileName(), files.settings.FileName()}) {
            for (const std::string& name : backups.List(data)) {
                const std::string backup = backups.Folder() + "/" + name;
                // Backups are opened with key_, the key in use before this call, not the new one;
                // a backup that is neither plain nor opened by it is listed and left untouched.
                const std::optional<Bytes> plain = PlainBytesOf(ReadWholeFile(backup), key_);
                if (!plain) {
                    leftAsTheyAre << QDir::toNativeSeparators(QString::fromStdString(backup));
                    continue;
                }
                // Sealed under the new key, or written plain when key is null, and read back
                // before the set is committed.
                WriteChecked(rewrite.Add(backup), *plain, key);
            }
        }
        rewrite.Commit();
    } catch (...) {
        files.journal.SetSealKey(journalKey);
        files.settings.SetSealKey(settingsKey);
        throw;
    }
    files.journal.MarkWritten();
    files.settings.MarkWritten();
    // Every entry the log held is in the journal now, which the old key no longer opens.
    files.recovery.Discard();
    files.recovery.SetSealKey(key);
    // A null key means the files were written plain, so the password is dropped with it.
    sealed_ = key != nullptr;
    key_ = std::move(key);
    password_ = sealed_ ? password : QString();
    // Empty when every backup was rewritten; otherwise the skipped backups, one native path a
    // line.
    if (leftAsTheyAre.isEmpty())
        return {};
    return QStringLiteral("These backups were written with another password and are kept as they are:\n%1")
        .arg(leftAsTheyAre.join(u'\n'));
}

} // namespace quill
