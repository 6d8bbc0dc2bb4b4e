#pragma once

// Values left where they are in a table's file: a journal of photographs may be gigabytes,
// of which a run needs the day on screen. The table keeps, for each large value, where its
// bytes lie in the file, and reads them when they are used.

#include "storage/bytes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class SealKey;

// Where a table's values are read from after its open: the file held open for the run and
// read where a value lies (a file renamed over it meanwhile leaves this one as the run read
// it), or the plain bytes of a sealed file, its chunks decrypted as they are needed. A file
// that another program cut or rewrote in place while the run held it gives a failure of the
// packet reader when a value that is not there any more is read.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    const std::string& Path() const { return path_; }
    // The size of the plain bytes.
    virtual std::uint64_t Size() const = 0;
    // Reads `size` bytes at `at` into `into`; safe from several threads at once.
    virtual void ReadAt(std::uint64_t at, char* into, std::size_t size) const = 0;
    Bytes Read(std::uint64_t at, std::size_t size) const;

protected:
    explicit ByteSource(std::string path) : path_(std::move(path)) {}

    // The failure of a read past what the file holds now.
    [[noreturn]] void Cut() const;

private:
    std::string path_;
};

// Opens the file at `path`, sealed (with `key`) or plain, for reading where its values lie.
// Fails as a table's open does.
std::shared_ptr<const ByteSource> OpenByteSource(const std::string& path, const std::shared_ptr<const SealKey>& key);

// The bytes of one value: pieces that are bytes in memory or a range of a source, in order.
// A value read at open is one range of its file; an entry changed in the run holds its text
// in memory and refers to the pictures it shares with the file's version of it.
class Blob {
public:
    struct Piece {
        Bytes bytes;            // in memory, or else:
        std::uint64_t at = 0;   // where the bytes lie in the source
        std::uint32_t size = 0;
        std::uint32_t crc = 0;  // CRC-32C of those bytes, when known (0: not known)
        bool InSource() const { return size != 0; }
        std::size_t Size() const { return InSource() ? size : bytes.size(); }
    };

    Blob(std::shared_ptr<const ByteSource> source, std::vector<Piece> pieces);
    // The bytes at `at` of `source`.
    static std::shared_ptr<const Blob> InSource(std::shared_ptr<const ByteSource> source, std::uint64_t at,
                                                std::uint32_t size);

    std::uint64_t Size() const { return size_; }
    const std::vector<Piece>& Pieces() const { return pieces_; }
    const std::shared_ptr<const ByteSource>& Source() const { return source_; }
    // Whether all its bytes are in memory.
    bool InMemory() const;

    // The bytes, read from the source where they lie there.
    Bytes Load() const;
    // Gives the bytes to `write` in order, a megabyte or less at a time, without holding
    // them whole; false as soon as `write` is.
    bool WriteTo(const std::function<bool(std::string_view)>& write) const;

    // `value`, referring to the long runs it shares with `base` (the hexadecimal data of its
    // pictures, say) where `base` has them in its source, instead of holding them: what an
    // entry changed in a run keeps in memory.
    static std::shared_ptr<const Blob> Interned(const Bytes& value, const Blob& base);
    // Runs shorter than this stay in memory.
    static constexpr std::size_t kLongRun = 4096;
    // The long run of `text` of `size` bytes whose CRC-32C is `crc` (a picture's data), if
    // there is one.
    static std::optional<std::string_view> FindRun(std::string_view text, std::size_t size, std::uint32_t crc);

private:
    std::shared_ptr<const ByteSource> source_;
    std::vector<Piece> pieces_;
    std::uint64_t size_ = 0;
};

} // namespace quill
