#pragma once

#include <string>
#include <utility>
#include <vector>

namespace quill {

// Replaces several files as one (every data file rewritten under a new password): each new
// file is first written beside the file it replaces ("Journal.cds.replacing"), then a list
// of them is written and synced. From that moment the replacement counts as done: each new
// file is renamed over its old one, and the list is removed last. A start that finds the
// list finishes the renames; one that finds new files without a list removes them. So every
// file is either all old or all new, and all of them are the one or the other together.
class FileSetReplacement {
public:
    // `list`: where the list is kept while the renames run.
    explicit FileSetReplacement(std::string list);
    // New files of a replacement that was not committed are removed.
    ~FileSetReplacement();
    FileSetReplacement(const FileSetReplacement&) = delete;
    FileSetReplacement& operator=(const FileSetReplacement&) = delete;

    // The path to write the new `file` to (beside the file a link names, when it is one).
    std::string Add(const std::string& file);
    // Writes the list, then renames every new file into place. Fails with TableError when
    // the list cannot be written (nothing is replaced then); once it is, it goes on.
    void Commit();

    // At start, before any of the files is read: finishes a replacement whose list is there,
    // or removes the new files in `folders` of one that never got so far.
    static void Recover(const std::string& list, const std::vector<std::string>& folders);

    static constexpr const char* kSuffix = ".replacing";

private:
    std::string list_;
    std::vector<std::string> targets_;
    bool committed_ = false;
};

} // namespace quill
