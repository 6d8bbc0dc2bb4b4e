/*
 * Writes an export's files into one folder so that an export never replaces a file it did not
 * write itself and never writes through a symbolic link. The constructor checks the folder, loads
 * the list of files that earlier exports wrote, and opens that list for appending. WriteFile then
 * creates the file's folders and checks what is already at the path. It adds the file to the list,
 * and only then writes the bytes to a new file and renames it into place.
 */
#include "output_folder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace quill::tool {

namespace {

[[noreturn]] void FailWriting(const std::string& path, const std::string& reason)
{
    throw std::runtime_error("Cannot write " + path + ": " + reason);
}

[[noreturn]] void FailWriting(const std::string& path, int error)
{
    FailWriting(path, std::strerror(error));
}

// Loops until every byte is out, because write may take only part of the bytes. A write cut short
// by a signal is retried. A write that takes nothing is reported as a full disk, so the loop
// cannot spin forever.
void WriteAll(int fd, std::string_view bytes, const std::string& path)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            FailWriting(path, written < 0 ? errno : ENOSPC);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Writes all of `bytes` to a new file beside `path` and renames it over `path`: a symbolic
// link planted there is replaced, never followed, and a failure leaves what was there. The
// close is checked too, since a file system may only report a full disk there.
void WriteWholeFile(const std::string& path, std::string_view bytes)
{
    const auto slash = path.find_last_of('/');
    // The new file sits in the same folder, so the rename stays on one file system. Without a
    // slash, npos + 1 wraps to 0, so "a.html" gives ".a.html.partial-PID".
    const std::string temp = path.substr(0, slash + 1) + "." + path.substr(slash + 1) + ".partial-" + std::to_string(::getpid());
    // O_EXCL with O_NOFOLLOW makes the open fail if anything, a link included, already has the new
    // file's name, rather than writing through it.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        FailWriting(path, errno);
    try {
        WriteAll(fd, bytes, path);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    const bool closed = ::close(fd) == 0;
    if (!closed || ::rename(temp.c_str(), path.c_str()) != 0) {
        // errno is saved first because unlink may change it.
        const int error = errno;
        ::unlink(temp.c_str());
        FailWriting(path, error);
    }
}

// The first symbolic link in `folder` or below it, or "".
std::string FirstLinkIn(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code error;
    // An error from the walk or from is_symlink ends the loop and gives "". The walk does not
    // descend through links to folders.
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        if (it->is_symlink(error))
            return it->path().string();
    return {};
}

} // namespace

OutputFolder::OutputFolder(std::string path, bool force) : path_(std::move(path))
{
    // "out//" becomes "out", while "/" stays as it is.
    while (path_.size() > 1 && path_.back() == '/')
        path_.pop_back(); // the files' paths in messages have one separator
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path_, error);
    if (fs::exists(status)) {
        if (!fs::is_directory(status))
            throw std::runtime_error("Cannot export into " + path_ + ": it is not a folder");
        // A folder that cannot be listed gives an iterator equal to the end, so it passes here and
        // is reported by the next check.
        if (!force && fs::directory_iterator(path_, error) != fs::directory_iterator())
            throw std::runtime_error("Cannot export into " + path_ +
                                     ": the folder is not empty (--force writes into it, replacing the files of an earlier export)");
        if (error)
            throw std::runtime_error("Cannot read the folder " + path_ + ": " + error.message());
        // A link would take the export's writes to a file outside the folder.
        if (const std::string link = FirstLinkIn(path_); !link.empty())
            throw std::runtime_error("Cannot export into " + path_ + ": " + link + " is a symbolic link");
        // Reads the list before it is opened for appending, so names from an earlier export stay
        // listed and new names follow them.
        ReadManifest();
    } else {
        fs::create_directories(path_, error);
        if (error)
            throw std::runtime_error("Cannot create the folder " + path_ + ": " + error.message());
    }
    const std::string manifest = path_ + '/' + kManifest;
    manifest_ = ::open(manifest.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (manifest_ < 0)
        FailWriting(manifest, errno);
}

OutputFolder::~OutputFolder()
{
    if (manifest_ >= 0)
        ::close(manifest_);
}

void OutputFolder::ReadManifest()
{
    std::ifstream in(path_ + '/' + kManifest);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            owned_.insert(line);
}

// Listed before it is written, so that an export cut short still owns what it began.
void OutputFolder::Own(const std::string& relative)
{
    // A name that is already listed is not written to the list again.
    if (!owned_.insert(relative).second)
        return;
    WriteAll(manifest_, relative + '\n', path_ + '/' + kManifest);
}

void OutputFolder::MakeFolders(const std::string& relative)
{
    // For "2024/03/a.html" this makes "2024", then "2024/03". made_ skips folders that were
    // already made or checked.
    for (std::size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1)) {
        const std::string folder = relative.substr(0, slash);
        if (made_.count(folder))
            continue;
        const std::string path = path_ + '/' + folder;
        if (::mkdir(path.c_str(), 0777) != 0) {
            const int error = errno;
            struct stat st;
            // An existing entry is accepted only if lstat shows a real folder. A link, even one to
            // a folder, is reported as "not a directory".
            if (error != EEXIST || ::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                throw std::runtime_error("Cannot create the folder " + path + ": " +
                                         std::strerror(error == EEXIST ? ENOTDIR : error));
        }
        made_.insert(folder);
    }
}

void OutputFolder::WriteFile(const std::string& relative, std::string_view bytes)
{
    MakeFolders(relative);
    const std::string path = path_ + '/' + relative;
    struct stat st;
    // If lstat fails, nothing is there and the file is written as new.
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode))
            FailWriting(path, "it is a symbolic link");
        if (!owned_.count(relative))
            FailWriting(path, "an earlier export did not write it (--force replaces only the files of an earlier export)");
    }
    Own(relative);
    WriteWholeFile(path, bytes);
}

} // namespace quill::tool
