/*
 * Replaces several files together. Add records each target, resolved through links, and returns
 * the path beside it where the caller writes the new file. Commit writes the target list with
 * ReplaceFile, marks itself committed, renames every new file into place and removes the list
 * last. Until that mark, the destructor deletes the new files; Recover, at start, either finishes
 * the renames from a list or deletes leftover new files.
 */
#include "storage/fileset.h"

#include "storage/errors.h"
#include "storage/fileio.h"

#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <set>
#include <unistd.h>

namespace quill {

namespace {

std::string NewFileOf(const std::string& target)
{
    // For example "Journal.cds" gives "Journal.cds.replacing".
    return target + FileSetReplacement::kSuffix;
}

// Renames each listed file's new file over it, where there still is one (a run that died
// halfway through the renames left some done).
void RenameAll(const std::vector<std::string>& targets)
{
    std::set<std::string> synced;
    for (const std::string& target : targets) {
        // A rename that fails, as for a file an earlier run already moved, is passed over; each
        // target's folder is synced once, after its own rename.
        if (::rename(NewFileOf(target).c_str(), target.c_str()) == 0 && synced.insert(target).second)
            SyncFolderOf(target);
    }
}

} // namespace

FileSetReplacement::FileSetReplacement(std::string list) : list_(std::move(list)) {}

FileSetReplacement::~FileSetReplacement()
{
    if (committed_)
        return;
    for (const std::string& target : targets_)
        ::unlink(NewFileOf(target).c_str());
}

std::string FileSetReplacement::Add(const std::string& file)
{
    const std::string target = ReplacementTarget(file);
    targets_.push_back(target);
    return NewFileOf(target);
}

void FileSetReplacement::Commit()
{
    std::string list;
    for (const std::string& target : targets_)
        list += target + '\n';
    ReplaceFile(list_, {list});
    // If ReplaceFile throws, committed_ stays false and the destructor removes the new files; from
    // here on a failure leaves the list for Recover to finish.
    committed_ = true;
    RenameAll(targets_);
    ::unlink(list_.c_str());
    SyncFolderOf(list_);
}

void FileSetReplacement::Recover(const std::string& list, const std::vector<std::string>& folders)
{
    if (FileExists(list)) {
        std::vector<std::string> targets;
        std::ifstream in(list);
        for (std::string line; std::getline(in, line);)
            if (!line.empty())
                targets.push_back(line);
        RenameAll(targets);
        ::unlink(list.c_str());
        SyncFolderOf(list);
        return;
    }
    const std::string suffix = kSuffix;
    for (const std::string& folder : folders) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            continue;
        std::vector<std::string> left;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // The name must be longer than the suffix, so a file named only ".replacing" stays;
            // every other file in the folder ending in the suffix is removed, whichever set it
            // belonged to.
            if (name.size() > suffix.size() && name.ends_with(suffix))
                left.push_back(folder + "/" + name);
        }
        ::closedir(dir);
        for (const std::string& file : left)
            ::unlink(file.c_str());
    }
}

} // namespace quill
