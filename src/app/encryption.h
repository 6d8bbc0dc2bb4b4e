#pragma once

#include "storage/sealed.h"

#include <QString>

#include <memory>

namespace quill {

class MemTable;
class RunRecovery;

// The encryption of the data files in a run. The journal and the settings (and their daily
// backups and the recovery log) are sealed under a key derived from the password, or all
// plain. The password prompt derives the key and opens the files with it; the settings
// window rewrites every file under a new password, or plain again.
class JournalEncryption {
public:
    // The most characters of a password that seals the files (nothing of it is stored).
    static constexpr int kLongestPassword = 128;

    // Finishes, or undoes, a rewrite of the files that a crash interrupted, then looks at
    // them. For the start, with the journal's lock held.
    JournalEncryption();

    // Whether the files are sealed: the password prompt opens them with its key.
    bool Sealed() const { return sealed_; }
    // The run's key once the files are open (or were sealed in this run); none for plain
    // files.
    const std::shared_ptr<const SealKey>& Key() const { return key_; }
    // The password of the sealed files, as typed at the prompt: the settings window shows
    // it, as it shows a stored one.
    const QString& Password() const { return password_; }

    // Derives the key of `password` for the sealed files (with the salt and cost their
    // header holds), or a new one for `password` with a new salt. It takes about a second:
    // it runs on a thread while the window goes on being drawn, under the wait cursor.
    std::shared_ptr<const SealKey> DeriveFor(const QString& password) const;
    static std::shared_ptr<const SealKey> DeriveNew(const QString& password);

    // The password opened the files: the run keeps the key.
    void Unlocked(const QString& password, std::shared_ptr<const SealKey> key);

    struct Files {
        MemTable& journal;
        MemTable& settings;
        RunRecovery& recovery;
    };
    // Rewrites the journal, the settings and their backups sealed under `key` (plain when
    // there is none), all of them at once: a kill at any moment leaves every file under the
    // old password or every file under the new one. The recovery log goes, as everything it
    // held is in the journal then, and the run goes on with the new key. Fails with the
    // reason, every file left as it was. Returns what to tell the user besides (backups that
    // could not be read and stay as they are), or "".
    QString Rewrite(const Files& files, std::shared_ptr<const SealKey> key, const QString& password);

    // The list that makes a rewrite count as done, and the folders its new files are in.
    static QString RewriteList();

private:
    bool sealed_ = false;
    std::shared_ptr<const SealKey> key_;
    QString password_;
};

// Why a file that is not encrypted cannot keep `password` exactly as typed (the settings
// table drops spaces at its end, keeps 20 characters and only windows-1252 text), or "".
QString WhyPlainCannotKeep(const QString& password);

// The run's encryption, made by the program before its windows.
extern JournalEncryption* journalEncryption;

} // namespace quill
