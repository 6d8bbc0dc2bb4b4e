/*
 * Reads and writes a binary table packet: a 24-byte header, a descriptor for each column with its
 * attributes, the table attributes, then rows made of a status byte, a bitmap of two null bits per
 * column and the values of the columns whose bits are zero. Reading has three paths that share
 * ReadHeader and ReadRow: ReadPacket over bytes already in memory, ReadPacketLazily over a
 * ByteSource through a SourceCursor that leaves large blob values in the source, and PacketStream,
 * which reads a file one row at a time through a reusable window and decrypts it when it is
 * sealed. When Reader's data is a window with more file behind it, an overrun throws NeedMore
 * instead of failing, and the windowed callers read further and retry from the same start.
 * WritePacket builds a PacketBytes, a list of pieces that are its own bytes, longer values kept
 * apart, or blobs, and patches counts and header fields into its own bytes once they are known.
 */
#include "storage/packet.h"

#include "storage/errors.h"
#include "storage/sealed.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <type_traits>
#include <sys/stat.h>
#include <unistd.h>

namespace quill {

namespace {

// Binary packets written here start with this value; on reading it must be followed by two 16-bit
// version fields that are each at most 3.
constexpr std::uint32_t kMagic = 0xBDE01996;
// Also accepted as the start of a binary packet, with no version check after it; it is never
// written.
constexpr std::uint32_t kAltMagic = 0x0000ABCD;
// Fixed header: magic at 0, two versions at 4 and 6, header size at 8, column count at 12, row
// count at 14, flags at 18 and first row offset at 22, 24 bytes in all.
constexpr std::size_t kHeaderSize = 24;
// On reading, the whole stored name is consumed and only its first 31 bytes are kept; on writing,
// the name is cut first and its length byte gives the cut length.
constexpr std::size_t kMaxNameLength = 31;
constexpr std::size_t kExternalThreshold = 4096; // values at least this long are not copied when written

// Used for an overrun once no more data can come.
[[noreturn]] void Truncated()
{
    throw PacketError(PacketStatus::InvalidPacket, "it ends before its announced end");
}

// Thrown instead of a truncation failure when the data is a window of a file that goes on.
struct NeedMore {};

// Bounds-checked little-endian reading of the packet.
class Reader {
public:
    // `data` is held by reference, so it must outlive the reader; with `more` set, every overrun
    // throws NeedMore so the caller can read further and start over.
    explicit Reader(const Bytes& data, std::size_t pos = 0, bool more = false) : data_(data), pos_(pos), more_(more) {}

    std::size_t pos() const { return pos_; }
    std::size_t remaining() const { return data_.size() - pos_; }
    void seek(std::size_t pos)
    {
        // Seeking to exactly the end is allowed; only a position past it fails.
        if (pos > data_.size()) {
            if (more_)
                throw NeedMore{};
            Truncated();
        }
        pos_ = pos;
    }
    void need(std::size_t n) const
    {
        if (n > remaining()) {
            if (more_)
                throw NeedMore{};
            Truncated();
        }
    }
    std::uint8_t u8()
    {
        need(1);
        return static_cast<std::uint8_t>(data_.data()[pos_++]);
    }
    std::uint16_t u16() { return static_cast<std::uint16_t>(unsignedOf(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(unsignedOf(4)); }
    // Little-endian: bytes 0x34 0x12 with width 2 give 0x1234. Width must be at most 8 for the
    // shifts to stay within 64 bits.
    std::uint64_t unsignedOf(std::size_t width)
    {
        need(width);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(data_.data()[pos_ + i])) << (8 * i);
        pos_ += width;
        return v;
    }
    Bytes take(std::size_t n)
    {
        need(n);
        Bytes b = data_.sub(pos_, n);
        pos_ += n;
        return b;
    }
    std::string name()
    {
        // A one-byte length, then that many bytes; all of them are consumed even when the kept
        // name is shorter.
        const std::size_t n = u8();
        Bytes b = take(n);
        return std::string(b.view().substr(0, kMaxNameLength));
    }

private:
    const Bytes& data_;
    std::size_t pos_ = 0;
    bool more_ = false; // the data is a window and the file goes on past it
};

// The widths, in bytes, that a varying value's length prefix may have.
bool ValidPrefixWidth(unsigned width) { return width == 1 || width == 2 || width == 4; }

// The encoded value of an attribute, whatever its type: array, varying or fixed.
Bytes ReadAttributeValue(Reader& r, std::uint32_t type)
{
    // The value is walked once to find its end, then taken again from its start, so the returned
    // bytes include the array count or length prefix as well as the data. Example: a varying value
    // with a 2-byte prefix stored as 03 00 'a' 'b' 'c' comes back as all five bytes.
    const std::size_t start = r.pos();
    const unsigned size = typecode::SizeField(type);
    if (typecode::IsArray(type)) {
        // Arrays store a 32-bit element count, then count times the size field in bytes.
        const std::uint64_t count = r.u32();
        const std::uint64_t total = count * size; // at most 2^32 * 2^16, no overflow in 64 bits
        r.take(static_cast<std::size_t>(total));
    } else if (typecode::IsVarying(type)) {
        // For a varying type, the size field is the width of its length prefix.
        if (!ValidPrefixWidth(size))
            throw PacketError(PacketStatus::UnsupportedType);
        r.take(static_cast<std::size_t>(r.unsignedOf(size)));
    } else {
        r.take(size);
    }
    const std::size_t end = r.pos();
    r.seek(start);
    return r.take(end - start);
}

// Each attribute is a name, a 32-bit type and an encoded value, read in this order.
std::vector<Attribute> ReadAttributes(Reader& r, std::size_t count)
{
    std::vector<Attribute> attributes;
    for (std::size_t i = 0; i < count; ++i) {
        Attribute a;
        a.name = r.name();
        a.type = r.u32();
        a.value = ReadAttributeValue(r, a.type);
        attributes.push_back(std::move(a));
    }
    return attributes;
}

// The value of a varying attribute without its prefix, or a fixed one as it is.
std::string_view AttributePayload(const Attribute& a)
{
    // Strips the length prefix that ReadAttributeValue keeps; a value shorter than its prefix
    // gives an empty payload. Arrays keep their 4-byte count.
    if (typecode::IsVarying(a.type) && !typecode::IsArray(a.type)) {
        const unsigned width = typecode::SizeField(a.type);
        if (a.value.size() >= width)
            return a.value.view().substr(width);
        return {};
    }
    return a.value.view();
}

bool SupportedColumnType(std::uint32_t type)
{
    // Composite and array columns are rejected outright, as is any base type not listed below.
    if ((type & typecode::kCompositeMask) != 0 || typecode::IsArray(type))
        return false;
    switch (typecode::BaseType(type)) {
    case basetype::Int:
    case basetype::UInt:
    case basetype::Boolean:
    case basetype::Float:
    case basetype::Fixed:
    case basetype::Date:
    case basetype::Time:
    case basetype::DateTime:
    case basetype::String:
    case basetype::WideString:
    case basetype::Bytes:
    case basetype::Bytes16:
    case basetype::SqlDateTime:
    case basetype::FixedFmt:
        break;
    default:
        return false;
    }
    // Varying columns also need a prefix width of 1, 2 or 4, the same rule ReadAttributeValue
    // applies.
    return !typecode::IsVarying(type) || ValidPrefixWidth(typecode::SizeField(type));
}

// Reads the name, a 32-bit type, 16-bit flags and a 16-bit attribute count, then the attributes.
// Four known attributes become fields of the column when their type is fixed (varying for
// SUBTYPE), matched without regard to ASCII case; any other is kept as it is.
Column ReadColumn(Reader& r)
{
    Column c;
    c.name = r.name();
    c.type = r.u32();
    c.flags = r.u16();
    const std::size_t attributeCount = r.u16();
    // Checked after the fixed fields so the error can name the column, and before the attributes
    // so no value of an unsupported type is walked.
    if (!SupportedColumnType(c.type))
        throw PacketError(PacketStatus::UnsupportedType, "column '" + c.name + "'");
    for (Attribute& a : ReadAttributes(r, attributeCount)) {
        const std::string_view payload = AttributePayload(a);
        if (SameName(a.name, "WIDTH") && !typecode::IsVarying(a.type)) {
            // Up to eight bytes are read little-endian, then cut to 16 bits: a fixed 2-byte value
            // 0A 00 gives a width of 10.
            c.width = static_cast<std::uint16_t>(LoadLittleEndian(a.value, 8));
        } else if (SameName(a.name, "DECIMALS") && !typecode::IsVarying(a.type)) {
            c.decimals = static_cast<std::uint16_t>(LoadLittleEndian(a.value, 8));
        } else if (SameName(a.name, "CALCULATED") && !typecode::IsVarying(a.type)) {
            c.calculated = LoadLittleEndian(a.value, 8) != 0;
        } else if (SameName(a.name, "SUBTYPE") && typecode::IsVarying(a.type)) {
            // The payload up to its first zero byte, or all of it when there is none.
            c.subtype = std::string(payload.substr(0, payload.find('\0')));
        } else {
            c.attributes.push_back(std::move(a));
        }
    }
    return c;
}

// Reads a source in windows, for a walk of a packet that leaves its large values where
// they are: their lengths are checked against the source's size and their bytes skipped.
class SourceCursor {
public:
    // The source's size is read once; `lazyFrom` is the length from which blob values stay in the
    // source.
    SourceCursor(std::shared_ptr<const ByteSource> source, std::uint64_t pos, std::size_t lazyFrom)
        : source_(std::move(source)), size_(source_->Size()), pos_(pos), lazyFrom_(lazyFrom)
    {
    }

    std::uint8_t u8()
    {
        need(1);
        return static_cast<std::uint8_t>(window_[static_cast<std::size_t>(pos_++ - windowAt_)]);
    }
    std::uint64_t unsignedOf(std::size_t width)
    {
        need(width);
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < width; ++i)
            v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(window_[static_cast<std::size_t>(pos_ - windowAt_) + i]))
                 << (8 * i);
        pos_ += width;
        return v;
    }
    Bytes take(std::size_t n)
    {
        need(n);
        // The bytes are copied out of the window, since the window is overwritten by the next
        // refill.
        Bytes b(std::string(window_.data() + (pos_ - windowAt_), n));
        pos_ += n;
        return b;
    }
    // A value of `n` bytes at the cursor that stays in the source, or null when it is short
    // enough to be read.
    std::shared_ptr<const Blob> leave(std::uint64_t n)
    {
        // Shorter values are read by the caller; with lazyFrom zero every blob value is left in
        // the source.
        if (n < lazyFrom_)
            return nullptr;
        // The length comes from the packet, so it is checked against what the source holds before
        // a blob is made from it.
        if (n > size_ - pos_)
            Truncated();
        auto blob = Blob::InSource(source_, pos_, static_cast<std::uint32_t>(n));
        // The bytes are skipped, not read; the next need refills the window once the cursor has
        // moved out of it.
        pos_ += n;
        return blob;
    }

private:
    static constexpr std::size_t kWindow = 64u << 10; // one chunk of a sealed file

    // Refills only when the n bytes at pos_ are not all inside the current window. A refill reads
    // one window, or n bytes when that is more, capped at what is left: at pos 100000 of a
    // 120000-byte source, a 10-byte need reads the last 20000 bytes.
    void need(std::size_t n)
    {
        // pos_ never passes size_, so this difference cannot wrap.
        if (n > size_ - pos_)
            Truncated();
        if (pos_ >= windowAt_ && pos_ + n <= windowAt_ + window_.size())
            return;
        const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(n, kWindow), size_ - pos_));
        window_.resize(length);
        source_->ReadAt(pos_, window_.data(), length);
        windowAt_ = pos_;
    }

    std::shared_ptr<const ByteSource> source_;
    std::uint64_t size_;
    std::uint64_t pos_;
    std::size_t lazyFrom_;
    std::string window_;
    std::uint64_t windowAt_ = 0;
};

// Shared by both readers: `R` is Reader or SourceCursor.
template <typename R>
Value ReadValue(R& r, const Column& c)
{
    Value v;
    v.nullBits = kNotNull;
    // Only SourceCursor has `leave`, so this branch is compiled for it alone; there a blob at
    // least lazyFrom long is returned as a Blob with no bytes.
    if constexpr (std::is_same_v<R, SourceCursor>) {
        if (c.isBlob()) {
            const std::uint64_t length = r.unsignedOf(c.sizeField());
            if ((v.blob = r.leave(length)))
                return v;
            // A blob too short to leave is read like any other value; an empty one is marked
            // cleared instead of not null.
            v.bytes = r.take(static_cast<std::size_t>(length));
            if (v.bytes.empty())
                v.nullBits = kCleared;
            return v;
        }
    }
    // A varying value is a length prefix as wide as the column's size field, then its bytes; a
    // fixed value is exactly the size field long.
    if (c.varying())
        v.bytes = r.take(static_cast<std::size_t>(r.unsignedOf(c.sizeField())));
    else
        v.bytes = r.take(c.sizeField());

    if (c.isVaryingString()) {
        // Text ends at its first zero byte (an empty text is written as one zero byte)
        // and is never longer than the column.
        std::size_t length = v.bytes.view().find('\0');
        if (length == std::string_view::npos)
            length = v.bytes.size();
        // Example: with width 5, stored bytes "hello world" followed by a zero give "hello"; a
        // width of zero sets no limit.
        if (c.width != 0)
            length = std::min<std::size_t>(length, c.width);
        v.bytes = v.bytes.sub(0, length);
    } else if (c.isBlob() && v.bytes.empty()) {
        v.nullBits = kCleared;
    }
    return v;
}

} // namespace

// Reads at most `width` bytes, at most the value's size and at most eight; empty bytes give zero,
// and bytes 01 02 with width 8 give 0x0201.
std::uint64_t LoadLittleEndian(const Bytes& bytes, std::size_t width)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < width && i < bytes.size() && i < 8; ++i)
        v |= static_cast<std::uint64_t>(static_cast<std::uint8_t>(bytes.data()[i])) << (8 * i);
    return v;
}

// Only ASCII letters are compared without case; other bytes must match exactly, and names of
// different lengths never match.
bool SameName(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch; };
        return lower(x) == lower(y);
    });
}

// Returns the first table attribute with that name in stored order, or null when none has it.
const Attribute* Packet::tableAttribute(std::string_view name) const
{
    for (const Attribute& a : tableAttributes)
        if (SameName(a.name, name))
            return &a;
    return nullptr;
}

namespace {

// The row count is taken as announced; it is checked only as rows are read.
struct Header {
    std::vector<Column> columns;
    std::vector<Attribute> tableAttributes;
    std::uint32_t rowCount = 0;
};

// Recognises the binary form by its first bytes, then reads the fixed header and the descriptors
// after it. The reader is left at the first row; the first row offset stored in the header is not
// read.
Header ReadHeader(Reader& r)
{
    bool binary = false;
    if (r.remaining() >= 4) {
        const std::uint32_t magic = r.u32();
        if (magic == kAltMagic) {
            binary = true;
        } else if (magic == kMagic && r.remaining() >= 4) {
            const std::uint16_t version1 = r.u16();
            const std::uint16_t version2 = r.u16();
            binary = version1 <= 3 && version2 <= 3;
        }
    }
    if (!binary) {
        // Not the binary form; the XML form of the packet is not read.
        throw PacketError(PacketStatus::InvalidPacket);
    }

    // The header is read again from its start after the magic test; `need` makes a window shorter
    // than the fixed header ask for more instead of failing.
    r.seek(0);
    r.need(kHeaderSize);
    // Skips the magic and both version fields to reach the header size.
    r.seek(8);
    const std::uint32_t headerSize = r.u32();
    const std::size_t columnCount = r.u16();
    Header header;
    header.rowCount = r.u32();
    const std::uint32_t flags = r.u32();
    // Packets whose flags lack bit 0 are refused.
    if ((flags & 1) == 0)
        throw PacketError(PacketStatus::NoColumnDescriptors);
    if (columnCount == 0)
        throw PacketError(PacketStatus::InvalidPacket, "it has no column");

    // Column descriptors start at the announced header size, so any bytes between the fixed header
    // and it are skipped; a header size past the data throws through seek.
    r.seek(headerSize);
    header.columns.reserve(columnCount);
    for (std::size_t i = 0; i < columnCount; ++i)
        header.columns.push_back(ReadColumn(r));
    // A 16-bit count of table attributes follows the last column.
    header.tableAttributes = ReadAttributes(r, r.u16());
    return header;
}

// Two null bits per column, four columns to a byte: 5 columns need 2 bytes.
std::size_t BitmapSize(const std::vector<Column>& columns) { return (columns.size() + 3) / 4; }

template <typename R>
void ReadRow(R& r, const std::vector<Column>& columns, Row& row)
{
    row.status = r.u8();
    const Bytes bitmap = r.take(BitmapSize(columns));
    // Every value is reset first, so nothing from an earlier row survives in a reused Row.
    row.values.assign(columns.size(), Value{});
    for (std::size_t j = 0; j < columns.size(); ++j) {
        // Column j's bits are in byte j/4 at shift 2*(j%4): column 5 uses bits 2 and 3 of byte 1.
        const unsigned bits = (static_cast<std::uint8_t>(bitmap.data()[j / 4]) >> (2 * (j % 4))) & 3;
        if (bits != 0)
            row.values[j].nullBits = static_cast<std::uint8_t>(bits);
        else
            row.values[j] = ReadValue(r, columns[j]);
    }
}

} // namespace

// Reads the header from a prefix of the source, then walks the rows with a SourceCursor, which
// leaves blob values of at least lazyFrom bytes in the source.
Packet ReadPacketLazily(const std::shared_ptr<const ByteSource>& source, std::size_t lazyFrom)
{
    // The header, from a first part of the file as long as it needs.
    const std::uint64_t size = source->Size();
    Header header;
    std::size_t rowsAt = 0;
    // The prefix doubles from 64 KiB until the header fits. Once it covers the whole source,
    // `more` is false, so a short header throws PacketError instead of NeedMore and the loop ends.
    for (std::size_t length = 64u << 10;; length *= 2) {
        const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(length, size));
        const Bytes start = source->Read(0, take);
        Reader r(start, 0, take < size);
        try {
            header = ReadHeader(r);
            rowsAt = r.pos();
            break;
        } catch (const NeedMore&) {
        }
    }
    Packet packet;
    packet.columns = std::move(header.columns);
    packet.tableAttributes = std::move(header.tableAttributes);
    // The reservation is bounded by how many rows of one status byte and bitmap each the rest of
    // the source could hold.
    packet.rows.reserve(std::min<std::size_t>(header.rowCount, (size - rowsAt) / (1 + BitmapSize(packet.columns))));
    SourceCursor r(source, rowsAt, lazyFrom);
    for (std::uint32_t i = 0; i < header.rowCount; ++i) {
        Row row;
        ReadRow(r, packet.columns, row);
        packet.rows.push_back(std::move(row));
    }
    return packet;
}

namespace {

// An attribute that owns its value, for one read from a window that will be reused.
void OwnValue(Attribute& a) { a.value = Bytes(a.value.str()); }

} // namespace

// All bytes are in memory, so any overrun throws PacketError at once.
Packet ReadPacket(const Bytes& data)
{
    Reader r(data);
    Header header = ReadHeader(r);
    Packet packet;
    packet.columns = std::move(header.columns);
    packet.tableAttributes = std::move(header.tableAttributes);
    // Every row takes at least its status byte and bitmap: a row count the data cannot
    // hold fails below without reserving memory for it first.
    packet.rows.reserve(std::min<std::size_t>(header.rowCount, r.remaining() / (1 + BitmapSize(packet.columns))));
    for (std::uint32_t i = 0; i < header.rowCount; ++i) {
        Row row;
        ReadRow(r, packet.columns, row);
        packet.rows.push_back(std::move(row));
    }
    return packet;
}

// The file's bytes from the start of the row being read (or of the header) to as far as
// read so far, in a buffer that is reused once no value views it any more.
struct PacketStream::Window {
    static constexpr std::size_t kInitialCapacity = 256u << 10; // stays in the processor's cache

    Window() = default;
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;
    ~Window()
    {
        if (fd >= 0)
            ::close(fd); // here, so that a stream that fails to construct closes it too
    }

    // Closed by the destructor; read through ReadFile, either directly or by way of the sealed
    // reader.
    int fd = -1;
    std::unique_ptr<SealedReader> sealed; // the file's plain bytes when it is sealed
    // Set when a read returns no bytes; from then on readers are built without `more`, so a row
    // cut short throws instead of asking for more.
    bool atEnd = false;
    // Its shared pointer travels with the views made by view(), so a use count above one means
    // some value still refers to it.
    std::shared_ptr<std::string> buffer;
    std::size_t filled = 0;
    std::size_t pos = 0; // where the next row starts

    // Keeps the bytes from `pos` on and reads at least as many more as are held already.
    void Extend(const std::string& path)
    {
        const std::size_t kept = filled - pos;
        const std::size_t capacity = std::max(kInitialCapacity, 2 * kept);
        // A buffer that some value still views is never overwritten: its kept bytes go to a fresh
        // buffer, which is never smaller than the old one.
        if (!buffer || buffer.use_count() > 1 || buffer->size() < capacity) {
            auto fresh = std::make_shared<std::string>(std::max(capacity, buffer ? buffer->size() : 0), '\0');
            if (kept != 0)
                std::memcpy(fresh->data(), buffer->data() + pos, kept);
            buffer = std::move(fresh);
        } else if (kept != 0) {
            std::memmove(buffer->data(), buffer->data() + pos, kept);
        }
        filled = kept;
        pos = 0;
        // Reads until the buffer is full or a read returns nothing, since one read may return
        // fewer bytes than asked.
        while (filled < buffer->size()) {
            const std::size_t n = sealed ? sealed->Read(buffer->data() + filled, buffer->size() - filled)
                                         : ReadFile(buffer->data() + filled, buffer->size() - filled, path);
            if (n == 0) {
                atEnd = true;
                break;
            }
            filled += n;
        }
    }

    // Reads interrupted by a signal are retried; zero means the end of the file.
    std::size_t ReadFile(char* into, std::size_t size, const std::string& path) const
    {
        for (;;) {
            const ssize_t n = ::read(fd, into, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                throw TableError("Cannot read file " + path);
            return static_cast<std::size_t>(n);
        }
    }

    Bytes view() const { return Bytes(buffer, buffer->data(), filled); }
};

// Opens the file, accepts only a regular file, sets up decryption when the file is sealed, and
// reads until the whole header fits.
PacketStream::PacketStream(const std::string& path, std::shared_ptr<const SealKey> key)
    : path_(path), window_(std::make_unique<Window>())
{
    // O_CLOEXEC keeps the descriptor from being inherited by child processes.
    window_->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (window_->fd < 0 || ::fstat(window_->fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw TableError("Cannot open file " + path);
    if (IsSealedFile(path)) {
        if (!key)
            throw SealError(SealError::Kind::NoKey, "the file is encrypted");
        // The sealed reader pulls the file's raw bytes through ReadFile; the captured Window
        // pointer stays valid because window_ holds the Window for the stream's whole life.
        window_->sealed = std::make_unique<SealedReader>(std::move(key), [window = window_.get(), path](char* into, std::size_t size) {
            return window->ReadFile(into, size, path);
        });
    }
    // window_->pos stays 0 after a failed try, so each Extend keeps everything read so far and
    // adds at least as much again.
    do
        window_->Extend(path_); // the first time, or again, longer, when the header did not fit
    while (!TryReadHeader());
    // Attribute values are kept past the window they were read from.
    for (Column& c : columns_)
        std::for_each(c.attributes.begin(), c.attributes.end(), OwnValue);
    std::for_each(tableAttributes_.begin(), tableAttributes_.end(), OwnValue);
}

PacketStream::~PacketStream() = default;

// On NeedMore the partly read columns and attributes are dropped, so a later try starts from
// nothing.
bool PacketStream::TryReadHeader()
{
    const Bytes data = window_->view();
    Reader r(data, 0, !window_->atEnd);
    try {
        Header header = ReadHeader(r);
        columns_ = std::move(header.columns);
        tableAttributes_ = std::move(header.tableAttributes);
        rowsLeft_ = header.rowCount;
        window_->pos = r.pos();
        return true;
    } catch (const NeedMore&) {
        columns_.clear();
        tableAttributes_.clear();
        return false;
    }
}

// The row starts at window_->pos, which moves only once the whole row is read, so a failed try is
// repeated from the same start after Extend.
bool PacketStream::TryReadRow(Row& row)
{
    const Bytes data = window_->view();
    Reader r(data, window_->pos, !window_->atEnd);
    try {
        ReadRow(r, columns_, row);
        window_->pos = r.pos();
        return true;
    } catch (const NeedMore&) {
        row.values.clear();
        return false;
    }
}

// Returns false once as many rows as the header announced have been read. At the end of the file,
// a row cut short throws from TryReadRow instead of looping here.
bool PacketStream::Next(Row& row)
{
    if (rowsLeft_ == 0)
        return false;
    row.values.clear(); // no value of the last row keeps the window from being reused
    while (!TryReadRow(row))
        window_->Extend(path_); // the row goes on past the window
    --rowsLeft_;
    return true;
}

// ---------------------------------------------------------------------------
// Writing

PacketBytes::PacketBytes()
{
    // Pieces record offsets into own_ rather than pointers, so own_ may grow past this reserve.
    own_.reserve(32768);
}

void PacketBytes::append(const void* data, std::size_t size)
{
    if (size == 0)
        return;
    // Consecutive own bytes grow one piece; a new piece starts only after an external value or a
    // blob.
    if (pieces_.empty() || !pieces_.back().own)
        pieces_.push_back({true, own_.size(), 0, {}, nullptr});
    own_.append(static_cast<const char*>(data), size);
    pieces_.back().size += size;
    size_ += size;
}

void PacketBytes::appendValue(const Bytes& value)
{
    // Short values are copied into own_; longer ones become a piece of their own, held as a Bytes.
    if (value.size() < kExternalThreshold) {
        append(value.data(), value.size());
        return;
    }
    pieces_.push_back({false, 0, value.size(), value, nullptr});
    size_ += value.size();
}

void PacketBytes::appendBlob(std::shared_ptr<const Blob> blob)
{
    // The blob's bytes are not read here; its own WriteTo writes them out later.
    size_ += blob->Size();
    pieces_.push_back({false, 0, static_cast<std::size_t>(blob->Size()), Bytes(), std::move(blob)});
}

// True unless some blob piece reports that its bytes are not in memory.
bool PacketBytes::InMemory() const
{
    return std::none_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.blob && !p.blob->InMemory(); });
}

// Hands each piece to `write` in order and returns false at the first one it refuses.
bool PacketBytes::WriteTo(const std::function<bool(std::string_view)>& write) const
{
    for (const Piece& p : pieces_) {
        const bool written = p.own ? write(std::string_view(own_).substr(p.offset, p.size))
                             : p.blob ? p.blob->WriteTo(write)
                                      : write(p.external.view());
        if (!written)
            return false;
    }
    return true;
}

// `offset` indexes own_, which matches the output position only while every earlier piece is own;
// this holds for the header and descriptors, since they are written before any value.
void PacketBytes::patch(std::size_t offset, const void* data, std::size_t size)
{
    std::copy_n(static_cast<const char*>(data), size, own_.begin() + static_cast<std::ptrdiff_t>(offset));
}

// The views point into this object and its values, so they last only as long as these do; a blob
// whose bytes are in a file makes this throw.
std::vector<std::string_view> PacketBytes::pieces() const
{
    std::vector<std::string_view> result;
    result.reserve(pieces_.size());
    for (const Piece& p : pieces_) {
        if (p.blob && !p.blob->InMemory())
            throw std::logic_error("a packet with values in a file has no pieces in memory");
        result.push_back(p.own ? std::string_view(own_).substr(p.offset, p.size)
                         : p.blob ? p.blob->Pieces().front().bytes.view()
                                  : p.external.view());
    }
    return result;
}

// Builds the whole packet as one string, reading any blob kept in a file.
std::string PacketBytes::str() const
{
    std::string result;
    result.reserve(static_cast<std::size_t>(size_));
    WriteTo([&result](std::string_view bytes) {
        result.append(bytes);
        return true;
    });
    return result;
}

namespace {

// Encodes into `out`; `row` and `placesFrom` serve only to note where large blob values land.
class Writer {
public:
    PacketBytes out;
    std::size_t row = 0;        // the row being written
    std::size_t placesFrom = 0; // blobs of at least this size have their places noted

    void u8(std::uint8_t v) { out.append(&v, 1); }
    void u16(std::uint16_t v) { le(v, 2); }
    void u32(std::uint32_t v) { le(v, 4); }
    // Writes the low `width` bytes of v, least significant first: 0x0102 with width 2 gives 02 01.
    void le(std::uint64_t v, std::size_t width)
    {
        std::array<char, 8> b{};
        for (std::size_t i = 0; i < width; ++i)
            b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        out.append(b.data(), width);
    }
    void name(std::string_view n)
    {
        n = n.substr(0, kMaxNameLength);
        u8(static_cast<std::uint8_t>(n.size()));
        out.append(n.data(), n.size());
    }
    // The value is written as stored, so it must carry its own prefix or count, as
    // ReadAttributeValue returns it.
    void attribute(std::string_view n, std::uint32_t type, const Bytes& value)
    {
        name(n);
        u32(type);
        out.append(value.data(), value.size());
    }
    void uint16Attribute(std::string_view n, std::uint16_t v)
    {
        name(n);
        u32(typecode::kUInt16);
        u16(v);
    }
};

bool IsDecimalColumn(const Column& c)
{
    return c.base() == basetype::Fixed || c.base() == basetype::FixedFmt;
}

// A zero width is never written; string and decimal columns write any other width, byte columns
// only when varying.
bool WritesWidth(const Column& c)
{
    if (c.width == 0)
        return false;
    switch (c.base()) {
    case basetype::String:
    case basetype::WideString:
    case basetype::Fixed:
    case basetype::FixedFmt:
        return true;
    case basetype::Bytes:
    case basetype::Bytes16:
        return c.varying(); // variable bytes and blobs
    default:
        return false;
    }
}

// The attribute count is written as zero and patched at the end, since the known fields add a
// varying number of attributes. SUBTYPE, DECIMALS, WIDTH and CALCULATED come first in that order,
// then the column's others; ReadColumn turns the known ones back into fields.
void WriteColumn(Writer& w, const Column& c)
{
    if (SameName(c.name, "RowState"))
        throw PacketError(PacketStatus::OutOfOrder, "a column cannot be named RowState");
    w.name(c.name);
    w.u32(c.type);
    w.u16(c.flags);
    std::uint16_t count = 0;
    PacketBytes& out = w.out;
    const std::size_t countOffset = out.size();
    w.u16(0);
    if (!c.subtype.empty()) {
        w.name("SUBTYPE");
        w.u32(typecode::kString2);
        // The length counts a trailing zero byte, where ReadColumn cuts the subtype: "ab" is
        // written as 03 00 'a' 'b' 00.
        w.u16(static_cast<std::uint16_t>(c.subtype.size() + 1));
        out.append(c.subtype.data(), c.subtype.size());
        w.u8(0);
        ++count;
    }
    if (IsDecimalColumn(c) && c.decimals != 0) {
        w.uint16Attribute("DECIMALS", c.decimals);
        ++count;
    }
    if (WritesWidth(c)) {
        w.uint16Attribute("WIDTH", c.width);
        ++count;
    }
    if (c.calculated) {
        w.uint16Attribute("CALCULATED", 1);
        ++count;
    }
    for (const Attribute& a : c.attributes) {
        w.attribute(a.name, a.type, a.value);
        ++count;
    }
    const char le[2] = {static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
    out.patch(countOffset, le, 2);
}

// Sort key for table attributes: the listed names in this order, any other name last with rank 5.
int TableAttributeRank(std::string_view name)
{
    if (SameName(name, "DEFAULT_ORDER"))
        return 0;
    if (SameName(name, "PRIMARY_KEY") || SameName(name, "UNIQUE_KEY"))
        return 1;
    if (SameName(name, "CHANGE_LOG"))
        return 2;
    if (SameName(name, "AUTOINCVALUE"))
        return 3;
    if (SameName(name, "MD_FIELDLINKS"))
        return 4;
    return 5;
}

std::string_view TrimTrailingBlanks(std::string_view text)
{
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Writes one value of a column that is not null; `column` is its index, stored with any noted
// place.
void WriteValue(Writer& w, const Column& c, std::size_t column, const Value& v)
{
    if (!c.varying()) {
        // Fixed-size values take exactly their size: short ones are padded with zeros.
        const std::size_t size = c.sizeField();
        // Example: an 8-byte column given 3 bytes writes them and then 5 zeros; a longer value is
        // cut to 8 bytes.
        const std::size_t have = std::min(size, v.bytes.size());
        w.out.append(v.bytes.data(), have);
        static const char zeros[64] = {};
        for (std::size_t left = size - have; left > 0;) {
            const std::size_t n = std::min(left, sizeof zeros);
            w.out.append(zeros, n);
            left -= n;
        }
        return;
    }
    const unsigned prefix = c.sizeField();
    // The largest length the prefix can hold: 255 for one byte, 65535 for two, the 32-bit maximum
    // for four.
    const std::uint64_t limit = prefix >= 4 ? std::numeric_limits<std::uint32_t>::max() : (1ULL << (8 * prefix)) - 1;
    if (c.isVaryingString()) {
        // Trailing spaces are not stored, and the limit applies to the trimmed text.
        std::string_view text = TrimTrailingBlanks(v.bytes.view());
        if (text.size() > limit)
            throw PacketError(PacketStatus::InvalidArgument, "a text is longer than its column allows");
        // An empty text is written as length 1 and one zero byte, which ReadValue reads back as
        // empty.
        if (text.empty()) {
            w.le(1, prefix);
            w.u8(0);
        } else {
            w.le(text.size(), prefix);
            w.out.append(text.data(), text.size());
        }
        return;
    }
    if (v.size() > limit)
        throw PacketError(PacketStatus::InvalidArgument, "a value is longer than its column allows");
    w.le(v.size(), prefix);
    // Notes the row, the column, the output offset of the value's first byte after its prefix and
    // its size, for blobs at least placesFrom long; a placesFrom of zero notes none.
    if (w.placesFrom != 0 && c.isBlob() && v.size() >= w.placesFrom)
        w.out.places.push_back({w.row, column, w.out.size(), v.size()});
    if (v.blob)
        w.out.appendBlob(v.blob);
    else
        w.out.appendValue(v.bytes);
}

} // namespace

// Writes the header, descriptors and rows, then patches the row count, plus the first row offset
// and flags when the metadata fits in 16 bits.
PacketBytes WritePacket(std::span<const Column> columns, std::span<const Attribute> tableAttributes,
                        std::span<const Row* const> rows, std::size_t placesFrom)
{
    Writer w;
    w.placesFrom = placesFrom;
    bool composite = false;
    for (const Column& c : columns)
        composite = composite || (c.base() >= 12 && c.base() <= 18);

    w.u32(kMagic);
    w.u16(composite ? 2 : 1);
    w.u16(0);
    w.u32(kHeaderSize);
    w.u16(static_cast<std::uint16_t>(columns.size()));
    w.u32(0); // row count, set at the end
    w.u32(1);
    w.u16(0); // first row offset, set below

    for (const Column& c : columns)
        WriteColumn(w, c);

    std::vector<const Attribute*> ordered;
    for (const Attribute& a : tableAttributes)
        ordered.push_back(&a);
    // stable_sort keeps the caller's order among attributes of the same rank.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Attribute* a, const Attribute* b) {
        return TableAttributeRank(a->name) < TableAttributeRank(b->name);
    });
    w.u16(static_cast<std::uint16_t>(ordered.size()));
    for (const Attribute* a : ordered)
        w.attribute(a->name, a->type, a->value);

    const std::size_t metadataSize = w.out.size();
    // When the metadata exceeds 0xFFFF bytes the offset stays 0 and the flags stay 1; the readers
    // here skip the offset either way, as rows follow the table attributes.
    if (metadataSize <= 0xFFFF) {
        const char offset[2] = {static_cast<char>(metadataSize & 0xFF), static_cast<char>(metadataSize >> 8)};
        w.out.patch(22, offset, 2);
        const char flags = 3;
        w.out.patch(18, &flags, 1);
    }

    const std::size_t bitmapSize = (columns.size() + 3) / 4;
    std::vector<char> bitmap(bitmapSize);
    std::uint32_t written = 0;
    for (const Row* row : rows) {
        w.u8(row->status);
        std::fill(bitmap.begin(), bitmap.end(), 0);
        for (std::size_t j = 0; j < columns.size(); ++j) {
            // Columns past the end of the row's values are marked kUnassigned; only the low two
            // bits of nullBits are stored.
            const std::uint8_t bits = j < row->values.size() ? row->values[j].nullBits : std::uint8_t{kUnassigned};
            bitmap[j / 4] = static_cast<char>(bitmap[j / 4] | ((bits & 3) << (2 * (j % 4))));
        }
        w.out.append(bitmap.data(), bitmap.size());
        // Values follow the bitmap in column order, only for columns the row has and whose value
        // is not null.
        for (std::size_t j = 0; j < columns.size() && j < row->values.size(); ++j)
            if (!row->values[j].isNull())
                WriteValue(w, columns[j], j, row->values[j]);
        ++written;
        ++w.row;
    }
    const char count[4] = {static_cast<char>(written & 0xFF), static_cast<char>((written >> 8) & 0xFF),
                           static_cast<char>((written >> 16) & 0xFF), static_cast<char>(written >> 24)};
    // The number of rows actually written goes to offset 14 of the header.
    w.out.patch(14, count, 4);
    return std::move(w.out);
}

} // namespace quill
