#pragma once

// The folder an export writes into. Every failure throws std::runtime_error naming the path
// and the system's reason.

#include <set>
#include <string>
#include <string_view>

namespace quill::tool {

class OutputFolder {
public:
    // The list of the files an export wrote, kept in the folder, so that a later export
    // with --force replaces those and nothing else.
    static constexpr const char* kManifest = ".quillmere-export";

    // Creates the folder (with its parents) when there is none. A folder that holds anything
    // is refused unless `force`, so that an export never mixes with other files by mistake;
    // with `force`, a folder that holds a symbolic link anywhere is refused too.
    OutputFolder(std::string path, bool force);
    ~OutputFolder();
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    // Writes a whole file at `relative` ("2024/2024-03.html") through a new file renamed
    // into place, creating the folders on its way. A file there is replaced only when an
    // export wrote it; a symbolic link there is never written through.
    void WriteFile(const std::string& relative, std::string_view bytes);

    const std::string& Path() const { return path_; }

private:
    void MakeFolders(const std::string& relative);
    void ReadManifest();
    void Own(const std::string& relative);

    std::string path_;
    std::set<std::string> made_;  // relative folders known to be there
    std::set<std::string> owned_; // relative files an export wrote
    int manifest_ = -1;
};

} // namespace quill::tool
