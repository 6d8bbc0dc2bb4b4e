/*
 * Opens a table's file as a byte source and describes each value as a Blob: an ordered list of
 * pieces, each either bytes in memory or a range of that source. A plain file is read with
 * positioned reads, and a sealed one is handed to the sealed reader. Load joins the pieces into
 * one buffer, while WriteTo streams them in blocks of at most a megabyte. Interned keeps a changed
 * value in memory but turns each long hexadecimal run it shares byte for byte with its base's
 * source into a reference to that range. Such runs are matched by size and CRC-32C, and LongRuns
 * finds them for both Interned and FindRun.
 */
#include "storage/blob.h"

#include "storage/crc32c.h"
#include "storage/errors.h"
#include "storage/sealed.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// A plain file, held open for the run and read where asked.
class PlainSource final : public ByteSource {
public:
    // Takes ownership of `fd` and closes it in the destructor; `size` is the file's size when it
    // was opened.
    PlainSource(std::string path, int fd, std::uint64_t size) : ByteSource(std::move(path)), fd_(fd), size_(size) {}
    ~PlainSource() override { ::close(fd_); }

    std::uint64_t Size() const override { return size_; }

    void ReadAt(std::uint64_t at, char* into, std::size_t size) const override
    {
        // A single pread may return fewer bytes than asked, so this loops. EINTR is retried; end
        // of file (0) or any other failure calls Cut, which throws, so the pointer advances only
        // by a positive count.
        while (size > 0) {
            const ssize_t n = ::pread(fd_, into, size, static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                Cut();
            into += n;
            at += static_cast<std::uint64_t>(n);
            size -= static_cast<std::size_t>(n);
        }
    }

private:
    int fd_;
    std::uint64_t size_;
};

// Hexadecimal digits and line ends, which a picture's data in RTF is made of.
constexpr std::array<bool, 256> kHexOrLineEnd = [] {
    // True only for the 22 hexadecimal digit characters and for CR and LF; every other byte value
    // is false.
    std::array<bool, 256> table{};
    for (const char c : std::string_view("0123456789abcdefABCDEF\r\n"))
        table[static_cast<unsigned char>(c)] = true;
    return table;
}();

// An offset and a length within the scanned text.
struct Run {
    std::size_t at;
    std::size_t size;
};

// The long runs of hexadecimal digits (and the line ends between them) in `text`: the data
// of the pictures in an RTF body. A table lookup a byte: this runs over every body stored.
std::vector<Run> LongRuns(std::string_view text)
{
    std::vector<Run> runs;
    const auto* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = begin + text.size();
    // Each pass skips bytes outside the table, then takes the longest stretch inside it. A stretch
    // is kept only when it has at least kLongRun (4096) bytes, so a 4100-byte picture body is kept
    // and a 300-byte one is dropped. Line ends alone also count toward a stretch.
    for (const unsigned char* p = begin; p < end;) {
        while (p < end && !kHexOrLineEnd[*p])
            ++p;
        const unsigned char* start = p;
        while (p < end && kHexOrLineEnd[*p])
            ++p;
        if (static_cast<std::size_t>(p - start) >= Blob::kLongRun)
            runs.push_back({static_cast<std::size_t>(start - begin), static_cast<std::size_t>(p - start)});
    }
    return runs;
}

} // namespace

void ByteSource::Cut() const
{
    // Declared noreturn, so callers such as ReadAt never continue past a short read.
    throw TableError(path_ + " was cut short or changed by another program while Quillmere had it open.");
}

Bytes ByteSource::Read(std::uint64_t at, std::size_t size) const
{
    // The buffer is zero-filled first and then overwritten. If the source is shorter, ReadAt
    // throws and the buffer is discarded.
    std::string bytes(size, '\0');
    ReadAt(at, bytes.data(), size);
    return Bytes(std::move(bytes));
}

std::shared_ptr<const ByteSource> OpenByteSource(const std::string& path, const std::shared_ptr<const SealKey>& key)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Only a regular file is accepted. The descriptor is closed before every throw here, except
    // when it is handed on to OpenSealedSource.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        throw TableError("Cannot open file " + path);
    }
    if (IsSealedFile(path)) {
        if (!key) {
            ::close(fd);
            // A sealed file with no key closes the descriptor and reports the missing key rather
            // than a read failure.
            throw SealError(SealError::Kind::NoKey, "the file is encrypted");
        }
        return OpenSealedSource(path, fd, key);
    }
    return std::make_shared<PlainSource>(path, fd, static_cast<std::uint64_t>(st.st_size));
}

Blob::Blob(std::shared_ptr<const ByteSource> source, std::vector<Piece> pieces)
    : source_(std::move(source)), pieces_(std::move(pieces))
{
    // Piece::Size gives the source length for a range and the byte count for memory, so `size_` is
    // the full length of the value.
    for (const Piece& piece : pieces_)
        size_ += piece.Size();
}

std::shared_ptr<const Blob> Blob::InSource(std::shared_ptr<const ByteSource> source, std::uint64_t at,
                                           std::uint32_t size)
{
    // A `size` of 0 makes this piece count as in memory, holding no bytes.
    Piece piece;
    piece.at = at;
    piece.size = size;
    return std::make_shared<const Blob>(std::move(source), std::vector<Piece>{piece});
}

bool Blob::InMemory() const
{
    // Also true for a Blob with no pieces.
    return std::none_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.InSource(); });
}

Bytes Blob::Load() const
{
    // A single in-memory piece is returned as it is, without assembling a new buffer.
    if (pieces_.size() == 1 && !pieces_[0].InSource())
        return pieces_[0].bytes;
    std::string bytes(static_cast<std::size_t>(size_), '\0');
    std::size_t at = 0;
    // Pieces are laid down in order; `at` moves by each piece's length, whichever kind it is.
    for (const Piece& piece : pieces_) {
        if (piece.InSource())
            source_->ReadAt(piece.at, bytes.data() + at, piece.size);
        else
            std::memcpy(bytes.data() + at, piece.bytes.data(), piece.bytes.size());
        at += piece.Size();
    }
    return Bytes(std::move(bytes));
}

bool Blob::WriteTo(const std::function<bool(std::string_view)>& write) const
{
    constexpr std::size_t kBlock = 1u << 20;
    std::string buffer;
    for (const Piece& piece : pieces_) {
        if (!piece.InSource()) {
            if (!write(piece.bytes.view()))
                return false;
            continue;
        }
        // One buffer is reused for every source piece. A 2.5 MiB range is read and written as 1
        // MiB, 1 MiB and 0.5 MiB.
        buffer.resize(std::min<std::size_t>(kBlock, piece.size));
        for (std::uint64_t done = 0; done < piece.size;) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, piece.size - done));
            source_->ReadAt(piece.at + done, buffer.data(), n);
            if (!write(std::string_view(buffer.data(), n)))
                return false;
            done += n;
        }
    }
    return true;
}

std::optional<std::string_view> Blob::FindRun(std::string_view text, std::size_t size, std::uint32_t crc)
{
    // The size is compared first, so the CRC is computed only for runs of the right length; the
    // first run matching both is returned.
    for (const Run& run : LongRuns(text))
        if (run.size == size && Crc32c(text.substr(run.at, run.size)) == crc)
            return text.substr(run.at, run.size);
    return std::nullopt;
}

std::shared_ptr<const Blob> Blob::Interned(const Bytes& value, const Blob& base)
{
    const std::string_view text = value.view();
    const std::vector<Run> runs = LongRuns(text);
    // `{value, 0, 0, 0}` has size 0, so it is one in-memory piece. This is used when there is
    // nothing to share or no source range to point at.
    if (runs.empty() || !base.source_ || base.InMemory())
        return std::make_shared<const Blob>(base.source_, std::vector<Piece>{{value, 0, 0, 0}});
    // The runs of the base that lie whole in one range of its source, by size and checksum:
    // the pieces of a base that was itself interned, or else those found in its bytes.
    const Bytes baseBytes = base.Load();
    // Keys are (size, CRC) and values are offsets into the base's bytes. A multimap keeps equal
    // keys, such as two copies of one picture.
    std::multimap<std::pair<std::size_t, std::uint32_t>, std::size_t> baseRuns;
    std::size_t position = 0;
    for (const Piece& piece : base.pieces_) {
        // A CRC of 0 means unknown, so those pieces are skipped. If none are known, the base's
        // loaded bytes are scanned instead.
        if (piece.InSource() && piece.crc != 0)
            baseRuns.emplace(std::pair{std::size_t(piece.size), piece.crc}, position);
        position += piece.Size();
    }
    if (baseRuns.empty())
        for (const Run& run : LongRuns(baseBytes.view()))
            baseRuns.emplace(std::pair{run.size, Crc32c(baseBytes.view().substr(run.at, run.size))}, run.at);
    // Maps a range of the base's bytes to a source offset, but only if the range lies entirely
    // within one source piece. With a 100-byte memory piece followed by a source piece at 5000,
    // the range (100, 8192) maps to 5000. A range that spans two pieces or lies in memory gives
    // nullopt.
    auto sourceOf = [&base](std::size_t at, std::size_t size) -> std::optional<std::uint64_t> {
        std::size_t start = 0;
        for (const Piece& piece : base.pieces_) {
            if (at >= start && at + size <= start + piece.Size())
                return piece.InSource() ? std::optional<std::uint64_t>(piece.at + (at - start)) : std::nullopt;
            start += piece.Size();
        }
        return std::nullopt;
    };

    std::vector<Piece> pieces;
    // The start of the text of `value` that is not yet in any piece.
    std::size_t inlineFrom = 0;
    auto keepInline = [&](std::size_t to) {
        if (to > inlineFrom) // a copy of its own, so that the whole value can go
            pieces.push_back({Bytes(std::string(text.substr(inlineFrom, to - inlineFrom))), 0, 0, 0});
    };
    for (const Run& run : runs) {
        const std::string_view bytes = text.substr(run.at, run.size);
        const std::uint32_t crc = Crc32c(bytes);
        const auto [first, last] = baseRuns.equal_range({run.size, crc});
        for (auto it = first; it != last; ++it) {
            // The bytes are compared so that a CRC collision never makes a reference to different
            // data.
            if (baseBytes.view().substr(it->second, run.size) != bytes)
                continue;
            const std::optional<std::uint64_t> at = sourceOf(it->second, run.size);
            if (!at)
                continue;
            keepInline(run.at);
            // The CRC is kept so that a later Interned call with this Blob as its base finds the
            // run without rescanning.
            pieces.push_back({Bytes(), *at, static_cast<std::uint32_t>(run.size), crc});
            inlineFrom = run.at + run.size;
            break;
        }
    }
    // A matched run always moves `inlineFrom` past 0, so 0 here means no run was shared.
    if (inlineFrom == 0)
        return std::make_shared<const Blob>(base.source_, std::vector<Piece>{{value, 0, 0, 0}});
    // The text after the last shared run.
    keepInline(text.size());
    return std::make_shared<const Blob>(base.source_, std::move(pieces));
}

} // namespace quill
