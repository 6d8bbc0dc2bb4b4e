/*
 * Encrypts journal files and short messages with XChaCha20-Poly1305 from libsodium, under a key
 * that Argon2id derives from a password. A sealed file is a header (magic, version, algorithm
 * bytes, chunk size, derivation parameters, salt, file nonce) followed by chunks. Each chunk's
 * nonce is the file nonce mixed with the chunk index, and its associated data is the header bytes,
 * the index and a last-chunk flag, so a reordered, dropped or cut chunk or an edited header fails
 * to open. SealingWriter writes through a callback; OpenSealed opens a whole buffer, SealedSource
 * opens chunks of a descriptor on demand, and SealedReader streams from a callback. Every opener
 * first checks the header's salt and parameters against the key, then tells a wrong password from
 * damage by whether any early chunk opens.
 */
#include "storage/sealed.h"

#include "storage/blob.h"
#include "storage/little_endian.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace quill {

namespace {

constexpr std::string_view kMagic = "QMSEAL";
constexpr std::size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
// These tie the header's field sizes and the key's size to the library's own constants, so
// EncodeHeader and ReadSealHeader use fixed offsets that cannot drift from them.
static_assert(kNonce == std::tuple_size_v<FileNonce>);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == SealKey::kSize);
static_assert(crypto_pwhash_SALTBYTES == std::tuple_size_v<Salt>);
// Beyond these a header is taken for damage rather than tried: a derivation of hours or of
// more memory than a laptop has would hang the start.
constexpr std::uint64_t kMostPasses = 64;
constexpr std::uint64_t kMostMemory = 4ull << 30;

// Test overrides set through the testing functions at the end; while empty, nonces and salts are
// random and DefaultKeyParams gives its built-in values.
std::optional<FileNonce> g_nonce;
std::optional<Salt> g_salt;
std::optional<KeyParams> g_params;

void InitSodium()
{
    // The static makes sodium_init run once for the process; every entry point that touches the
    // library calls this first.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw TableError("The encryption library could not start");
}

// While a key lives, a dump of the process (a core file, a debugger of another user) would
// hold it: the process is made undumpable.
std::mutex g_keysMutex;
// Count of live SealKey objects, guarded by g_keysMutex: the first key disables dumping and the
// last one gone enables it again, so overlapping keys never re-enable it early.
int g_keys = 0;

void KeyBorn()
{
    const std::lock_guard lock(g_keysMutex);
    if (g_keys++ == 0)
        ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void KeyGone()
{
    const std::lock_guard lock(g_keysMutex);
    if (--g_keys == 0)
        ::prctl(PR_SET_DUMPABLE, 1, 0, 0, 0);
}

// Layout: magic at 0 (6 bytes), version at 6, algorithm bytes at 8 and 9, two zero bytes at 10,
// chunk size at 12, passes at 16, memory at 24, salt at 32 and nonce at 48, all little-endian;
// ReadSealHeader reads the same offsets.
std::string EncodeHeader(const SealHeader& h)
{
    std::string out(kMagic);
    PutLE(out, h.version, 2);
    out += '\x01'; // Argon2id
    out += '\x01'; // XChaCha20-Poly1305
    PutLE(out, 0, 2);
    PutLE(out, h.chunkSize, 4);
    PutLE(out, h.params.passes, 8);
    PutLE(out, h.params.memoryBytes, 8);
    out.append(reinterpret_cast<const char*>(h.salt.data()), h.salt.size());
    out.append(reinterpret_cast<const char*>(h.nonce.data()), h.nonce.size());
    return out;
}

SealError Damaged(const std::string& what)
{
    return SealError(SealError::Kind::Damaged, "the encrypted file is damaged: " + what);
}

SealError WrongKey()
{
    return SealError(SealError::Kind::WrongKey, "wrong password or damaged file");
}

// The chunk's nonce and associated data.
struct ChunkContext {
    unsigned char nonce[kNonce];
    std::string ad;

    // The index is XORed into nonce bytes 16 to 23, little-endian, so chunk 3 changes only byte 16
    // by 3. The same index and the last flag go into the associated data, which makes a file cut
    // at a chunk boundary fail: its new final chunk was sealed with flag 0.
    ChunkContext(const std::string& header, const FileNonce& fileNonce, std::uint64_t index, bool last) : ad(header)
    {
        std::memcpy(nonce, fileNonce.data(), kNonce);
        for (int b = 0; b < 8; ++b)
            nonce[16 + b] ^= static_cast<unsigned char>((index >> (8 * b)) & 0xFF);
        PutLE(ad, index, 8);
        ad += last ? '\x01' : '\x00';
    }
    const unsigned char* adData() const { return reinterpret_cast<const unsigned char*>(ad.data()); }
};

bool SealChunk(const SealKey& key, const std::string& header, const FileNonce& nonce, std::uint64_t index, bool last,
               std::string_view plain, char* out)
{
    const ChunkContext context(header, nonce, index, last);
    unsigned long long length = 0;
    return crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<unsigned char*>(out), &length,
                                                      reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                                                      context.adData(), context.ad.size(), nullptr, context.nonce,
                                                      key.data()) == 0;
}

bool OpenChunk(const SealKey& key, const std::string& header, const FileNonce& nonce, std::uint64_t index, bool last,
               std::string_view sealed, char* out)
{
    const ChunkContext context(header, nonce, index, last);
    unsigned long long length = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(out), &length, nullptr,
                                                      reinterpret_cast<const unsigned char*>(sealed.data()), sealed.size(),
                                                      context.adData(), context.ad.size(), context.nonce, key.data()) == 0;
}

// The header belongs to the key: a file sealed under another password has another salt.
void RequireKeyOf(const SealKey& key, const SealHeader& header)
{
    // Checked before any decryption, so a header from another password is rejected as a wrong key
    // without trying a chunk.
    if (header.salt != key.salt() || header.params != key.params())
        throw WrongKey();
}

} // namespace

KeyParams DefaultKeyParams()
{
    // Defaults to 4 passes over 256 MiB unless a test set other parameters.
    return g_params.value_or(KeyParams{4, 256ull << 20});
}

SealKey::SealKey(const Salt& salt, KeyParams params) : salt_(salt), params_(params)
{
    InitSodium();
    // The key lives in sodium_malloc memory; KeyBorn is called only once allocation succeeded, so
    // each destructor's KeyGone pairs with it, including when Derive throws after construction.
    key_ = static_cast<unsigned char*>(sodium_malloc(kSize));
    if (!key_)
        throw TableError("No memory could be locked for the key");
    KeyBorn();
}

SealKey::~SealKey()
{
    sodium_free(key_); // wipes it
    KeyGone();
}

std::shared_ptr<const SealKey> SealKey::Derive(std::string_view password, const Salt& salt, KeyParams params)
{
    // If crypto_pwhash fails, the shared_ptr destroys the half-made key, which wipes it and lowers
    // the key count.
    std::shared_ptr<SealKey> key(new SealKey(salt, params));
    if (crypto_pwhash(key->key_, kSize, password.data(), password.size(), salt.data(), params.passes,
                      static_cast<std::size_t>(params.memoryBytes), crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw TableError("There is not memory enough to derive the key from the password (" +
                         std::to_string(params.memoryBytes >> 20) + " MiB)");
    return key;
}

std::shared_ptr<const SealKey> SealKey::DeriveNew(std::string_view password)
{
    InitSodium();
    Salt salt;
    if (g_salt)
        salt = *g_salt;
    else
        randombytes_buf(salt.data(), salt.size());
    return Derive(password, salt, DefaultKeyParams());
}

bool LooksSealed(std::string_view bytes)
{
    // Input shorter than the magic gives a shorter substring and so false.
    return bytes.substr(0, kMagic.size()) == kMagic;
}

bool IsSealedFile(const std::string& path)
{
    char magic[kMagic.size()] = {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const ssize_t n = ::read(fd, magic, sizeof magic);
    ::close(fd);
    // A missing, unreadable or too short file counts as not sealed.
    return n == static_cast<ssize_t>(sizeof magic) && LooksSealed({magic, sizeof magic});
}

SealHeader ReadSealHeader(std::string_view bytes)
{
    if (bytes.size() < SealHeader::kSize || !LooksSealed(bytes))
        throw Damaged("its header is cut short");
    SealHeader h;
    h.version = static_cast<std::uint16_t>(GetLE(bytes, 6, 2));
    // The two zero bytes at 10 are not checked; only version 1 with both algorithm bytes 1 is
    // accepted.
    if (h.version != 1 || bytes[8] != '\x01' || bytes[9] != '\x01')
        throw Damaged("it was written by a newer program, or its header is damaged");
    h.chunkSize = static_cast<std::uint32_t>(GetLE(bytes, 12, 4));
    h.params = {GetLE(bytes, 16, 8), GetLE(bytes, 24, 8)};
    // Chunk sizes of 1 byte up to 16 MiB are allowed; passes and memory must lie between
    // libsodium's minimums and kMostPasses and kMostMemory.
    if (h.chunkSize == 0 || h.chunkSize > (16u << 20) || h.params.passes < crypto_pwhash_OPSLIMIT_MIN ||
        h.params.passes > kMostPasses || h.params.memoryBytes < crypto_pwhash_MEMLIMIT_MIN ||
        h.params.memoryBytes > kMostMemory)
        throw Damaged("its header is damaged");
    std::memcpy(h.salt.data(), bytes.data() + 32, h.salt.size());
    std::memcpy(h.nonce.data(), bytes.data() + 48, h.nonce.size());
    return h;
}

std::optional<SealHeader> ReadSealHeaderOf(const std::string& path)
{
    char bytes[SealHeader::kSize];
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    // Every failure, whether missing file, short read or bad header, becomes nullopt; callers
    // cannot tell them apart.
    if (n != static_cast<ssize_t>(sizeof bytes))
        return std::nullopt;
    try {
        return ReadSealHeader({bytes, sizeof bytes});
    } catch (const SealError&) {
        return std::nullopt;
    }
}

std::uint64_t SealedSize(std::uint64_t plainSize)
{
    // At least one chunk even for empty input, each adding a tag: with chunk size C, 2C+1 plain
    // bytes take 3 chunks, so the file is the header plus 2C+1 plus three tags.
    const std::uint64_t chunks = std::max<std::uint64_t>(1, (plainSize + SealHeader::kChunkSize - 1) / SealHeader::kChunkSize);
    return SealHeader::kSize + plainSize + chunks * kTag;
}

SealingWriter::SealingWriter(const SealKey& key, std::uint64_t size, std::function<bool(std::string_view)> write)
    : key_(key), size_(size), write_(std::move(write))
{
    InitSodium();
    SealHeader h;
    h.params = key.params();
    h.salt = key.salt();
    if (g_nonce)
        h.nonce = *g_nonce;
    else
        randombytes_buf(h.nonce.data(), h.nonce.size());
    nonce_ = h.nonce;
    header_ = EncodeHeader(h);
    // The last-chunk flag comes from this count, so the bytes appended must total `size`, or no
    // chunk or the wrong one is marked last.
    chunks_ = std::max<std::uint64_t>(1, (size_ + h.chunkSize - 1) / h.chunkSize);
    // The header is written first; once a write fails, ok_ stays false and every later Append or
    // Finish writes nothing and returns false.
    ok_ = write_(header_);
    batch_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kBatchChunks * SealHeader::kChunkSize)));
}

bool SealingWriter::Append(std::string_view plain)
{
    // The batch fills to kBatchChunks whole chunks before it is sealed, so every batch but the
    // final one holds only full chunks and chunk boundaries stay at multiples of the chunk size
    // across batches.
    while (ok_ && !plain.empty()) {
        const std::size_t room = kBatchChunks * SealHeader::kChunkSize - batch_.size();
        const std::size_t take = std::min(room, plain.size());
        batch_.append(plain.substr(0, take));
        plain.remove_prefix(take);
        if (batch_.size() == kBatchChunks * SealHeader::kChunkSize)
            SealBatch();
    }
    return ok_;
}

bool SealingWriter::Finish()
{
    // An empty input still gets its one chunk: with size 0, next_ is 0 below chunks_ 1, so an
    // empty batch is sealed as a tag-only last chunk.
    if (ok_ && (!batch_.empty() || next_ < chunks_))
        SealBatch();
    return ok_;
}

void SealingWriter::SealBatch()
{
    // The batch's chunks, their halves on two threads where there are two processors.
    const std::size_t count = std::max<std::size_t>(1, (batch_.size() + SealHeader::kChunkSize - 1) / SealHeader::kChunkSize);
    // Chunk i goes to i times (chunk size plus tag) in out_; only the final chunk of the final
    // batch may be shorter.
    out_.resize(batch_.size() + count * kTag);
    auto sealRange = [&](std::size_t from, std::size_t to) {
        bool sealed = true;
        for (std::size_t i = from; i < to; ++i) {
            const std::string_view chunk = std::string_view(batch_).substr(i * SealHeader::kChunkSize, SealHeader::kChunkSize);
            const std::uint64_t index = next_ + i;
            // SealChunk is evaluated before `&& sealed`, so every chunk is still sealed after a
            // failure.
            sealed = SealChunk(key_, header_, nonce_, index, index + 1 == chunks_, chunk,
                               out_.data() + i * (SealHeader::kChunkSize + kTag)) && sealed;
        }
        return sealed;
    };
    bool sealed = true;
    // The two halves write disjoint ranges of out_ and read only batch_, so the helper thread
    // needs no lock; it is joined before the results are combined.
    if (count > 1 && std::thread::hardware_concurrency() > 1) {
        bool secondHalf = true;
        std::thread helper([&] { secondHalf = sealRange(count / 2, count); });
        sealed = sealRange(0, count / 2);
        helper.join();
        sealed = sealed && secondHalf;
    } else {
        sealed = sealRange(0, count);
    }
    // A sealing failure throws rather than returning false, which callers reserve for a failed
    // write.
    if (!sealed)
        throw TableError("The encryption library failed");
    next_ += count;
    batch_.clear();
    ok_ = write_(out_);
}

bool WriteSealed(const SealKey& key, const std::vector<std::string_view>& plain,
                 const std::function<bool(std::string_view)>& write)
{
    // The total is summed first because SealingWriter must know it to mark the last chunk.
    std::uint64_t total = 0;
    for (std::string_view piece : plain)
        total += piece.size();
    SealingWriter writer(key, total, write);
    for (std::string_view piece : plain)
        if (!writer.Append(piece))
            return false;
    return writer.Finish();
}

std::string Seal(const SealKey& key, std::string_view plain)
{
    std::string sealed;
    // The callback always succeeds, so the result of WriteSealed is not needed here.
    WriteSealed(key, {plain}, [&](std::string_view bytes) {
        sealed.append(bytes);
        return true;
    });
    return sealed;
}

Bytes OpenSealed(const SealKey& key, const Bytes& sealed)
{
    InitSodium();
    const std::string_view in = sealed.view();
    const SealHeader h = ReadSealHeader(in);
    RequireKeyOf(key, h);
    const std::string header(in.substr(0, SealHeader::kSize));
    const std::uint64_t body = in.size() - SealHeader::kSize;
    const std::uint64_t whole = std::uint64_t(h.chunkSize) + kTag;
    // A remainder of 1 to 15 bytes cannot hold a tag; any other nonzero remainder is a short last
    // chunk. An empty plain text seals to a body of one tag, so the remainder equals the tag size
    // and gives one chunk of no plain bytes.
    std::uint64_t chunks = body / whole;
    const std::uint64_t rest = body % whole;
    if (rest != 0 && rest < kTag)
        throw Damaged("it is cut short");
    if (rest != 0)
        ++chunks;
    if (chunks == 0)
        throw Damaged("it is cut short");
    const std::uint64_t plainSize = body - chunks * kTag;
    // The buffer has at least one byte even for empty plain text; the returned Bytes shares
    // ownership of it through the aliasing shared_ptr.
    auto buffer = std::shared_ptr<char[]>(new char[std::max<std::uint64_t>(plainSize, 1)]);
    for (std::uint64_t index = 0; index < chunks; ++index) {
        const bool last = index + 1 == chunks;
        const std::uint64_t at = SealHeader::kSize + index * whole;
        const std::string_view chunk = in.substr(at, last ? in.size() - at : whole);
        char* out = buffer.get() + index * h.chunkSize;
        if (!OpenChunk(key, header, h.nonce, index, last, chunk, out)) {
            // A first chunk that does not open means a wrong key, unless the key opens it as
            // a chunk that was not the last (the file was cut after it) or opens one of the
            // next few (the file was changed).
            if (index == 0) {
                bool opens = last && OpenChunk(key, header, h.nonce, 0, false, chunk, out);
                std::string probe;
                // Probes at most chunks 1 to 3; every chunk holds at least a tag because of the
                // remainder check, so the probe size cannot underflow.
                for (std::uint64_t next = 1; !opens && next < std::min<std::uint64_t>(chunks, 4); ++next) {
                    const bool nextIsLast = next + 1 == chunks;
                    const std::uint64_t from = SealHeader::kSize + next * whole;
                    const std::string_view sealedNext = in.substr(from, nextIsLast ? in.size() - from : whole);
                    probe.resize(sealedNext.size() - kTag);
                    opens = OpenChunk(key, header, h.nonce, next, nextIsLast, sealedNext, probe.data());
                }
                if (!opens)
                    throw WrongKey();
            }
            // With the key shown right, the failure is damage, worded by whether the failing chunk
            // was the last.
            throw Damaged(last ? "it is cut short, or its end was changed" : "a part of it was changed");
        }
    }
    const char* data = buffer.get();
    return Bytes(std::shared_ptr<const void>(std::move(buffer), data), data, plainSize);
}

namespace {

class SealedSource final : public ByteSource {
public:
    SealedSource(std::string path, int fd, std::shared_ptr<const SealKey> key)
        : ByteSource(std::move(path)), fd_(fd), key_(std::move(key))
    {
        char header[SealHeader::kSize];
        struct stat st;
        // The descriptor is owned from here: a throwing constructor runs no destructor, so each
        // failure path closes it before throwing.
        if (::fstat(fd_, &st) != 0 || ::pread(fd_, header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
            ::close(fd_);
            throw Damaged("its header is cut short");
        }
        try {
            header_ = ReadSealHeader({header, sizeof header});
            RequireKeyOf(*key_, header_);
        } catch (...) {
            ::close(fd_);
            throw;
        }
        headerBytes_.assign(header, sizeof header);
        const std::uint64_t body = static_cast<std::uint64_t>(st.st_size) - SealHeader::kSize;
        const std::uint64_t whole = std::uint64_t(header_.chunkSize) + kTag;
        // Same counting as OpenSealed: a partial remainder adds a last chunk, and one shorter than
        // a tag, or no body at all, is a cut file.
        chunks_ = body / whole + (body % whole != 0 ? 1 : 0);
        if (chunks_ == 0 || (body % whole != 0 && body % whole < kTag)) {
            ::close(fd_);
            throw Damaged("it is cut short");
        }
        size_ = body - chunks_ * kTag;
        // The key is tried at once: a wrong password is told at the open, not at a later read.
        try {
            Chunk(0);
        } catch (const SealError&) {
            ::close(fd_);
            // With one chunk there are no others to tell damage from a wrong key, so any error in
            // opening it is reported as a wrong key.
            if (chunks_ == 1)
                throw WrongKey();
            throw;
        }
    }
    ~SealedSource() override { ::close(fd_); }

    std::uint64_t Size() const override { return size_; }

    void ReadAt(std::uint64_t at, char* into, std::size_t size) const override
    {
        // The second test catches at + size wrapping past 2^64.
        if (at + size > size_ || at + size < at)
            Cut();
        // Chunk changes plain_ and cached_, so reads from several threads are serialised; the
        // reference it returns is used only under this lock.
        const std::lock_guard lock(mutex_);
        while (size > 0) {
            const std::uint64_t index = at / header_.chunkSize;
            const std::string& plain = Chunk(index);
            const std::size_t offset = static_cast<std::size_t>(at - index * header_.chunkSize);
            // A read may span chunks: with chunk size C, at = C-2 and size 5 take 2 bytes from
            // chunk 0, then 3 from chunk 1 at offset 0.
            const std::size_t n = std::min(size, plain.size() - offset);
            std::memcpy(into, plain.data() + offset, n);
            into += n;
            at += n;
            size -= n;
        }
    }

private:
    // The plain bytes of chunk `index`, the last one decrypted kept for the reads after it.
    const std::string& Chunk(std::uint64_t index) const
    {
        if (index == cached_)
            return plain_;
        const bool last = index + 1 == chunks_;
        const std::uint64_t whole = std::uint64_t(header_.chunkSize) + kTag;
        const std::uint64_t from = SealHeader::kSize + index * whole;
        const std::size_t sealedSize = last ? static_cast<std::size_t>(size_ - index * header_.chunkSize + kTag)
                                            : static_cast<std::size_t>(whole);
        std::string sealed(sealedSize, '\0');
        if (::pread(fd_, sealed.data(), sealedSize, static_cast<off_t>(from)) != static_cast<ssize_t>(sealedSize))
            Cut();
        plain_.resize(sealedSize - kTag);
        // The cache is marked empty before decrypting, so a failed open leaves no partly written
        // plain_ labelled as a chunk.
        cached_ = UINT64_MAX;
        if (!OpenChunk(*key_, headerBytes_, header_.nonce, index, last, sealed, plain_.data())) {
            if (index == 0)
                throw WrongKey();
            throw Damaged("a part of it was changed");
        }
        cached_ = index;
        return plain_;
    }

    int fd_;
    std::shared_ptr<const SealKey> key_;
    SealHeader header_;
    std::string headerBytes_;
    std::uint64_t chunks_ = 0;
    std::uint64_t size_ = 0;
    mutable std::mutex mutex_;
    mutable std::string plain_;
    mutable std::uint64_t cached_ = UINT64_MAX;
};

} // namespace

std::shared_ptr<const ByteSource> OpenSealedSource(const std::string& path, int fd, std::shared_ptr<const SealKey> key)
{
    InitSodium();
    return std::make_shared<SealedSource>(path, fd, std::move(key));
}

SealedReader::SealedReader(std::shared_ptr<const SealKey> key, std::function<std::size_t(char*, std::size_t)> source)
    : key_(std::move(key)), source_(std::move(source))
{
    InitSodium();
}

bool SealedReader::NextChunk()
{
    if (done_)
        return false;
    // Reads until `want` bytes are buffered or the source returns 0, then returns whether the
    // amount was reached; a short source leaves what it gave in sealed_.
    auto fill = [&](std::size_t want) {
        while (sealed_.size() < want) {
            const std::size_t at = sealed_.size();
            sealed_.resize(want);
            const std::size_t got = source_(sealed_.data() + at, want - at);
            sealed_.resize(at + got);
            if (got == 0)
                return false;
        }
        return true;
    };
    if (header_.empty()) {
        // A short header is caught by ReadSealHeader's size check rather than by fill's result.
        fill(SealHeader::kSize);
        parsed_ = ReadSealHeader(sealed_);
        RequireKeyOf(*key_, parsed_);
        header_ = sealed_.substr(0, SealHeader::kSize);
        sealed_.erase(0, SealHeader::kSize);
    }
    const std::size_t whole = parsed_.chunkSize + kTag;
    // One byte past a whole chunk tells whether another follows it.
    const bool more = fill(whole + 1);
    // Without more input, all that is left is the last chunk; with more, the extra byte stays in
    // sealed_ for the next call.
    const std::size_t size = more ? whole : sealed_.size();
    if (size < kTag)
        throw Damaged("it is cut short");
    plain_.resize(size - kTag);
    if (!OpenChunk(*key_, header_, parsed_.nonce, index_, !more, std::string_view(sealed_).substr(0, size), plain_.data())) {
        // A first chunk that lost its followers opens as one that was not the last; any other
        // first chunk that does not open is taken for a wrong key.
        if (index_ == 0 && (more || !OpenChunk(*key_, header_, parsed_.nonce, 0, false,
                                               std::string_view(sealed_).substr(0, size), plain_.data())))
            throw WrongKey();
        throw Damaged(more ? "a part of it was changed" : "it is cut short, or its end was changed");
    }
    sealed_.erase(0, size);
    plainAt_ = 0;
    ++index_;
    done_ = !more;
    return true;
}

std::size_t SealedReader::Read(char* into, std::size_t size)
{
    // Loops past chunks with no plain bytes, such as the tag-only chunk of empty input; returns 0
    // once the last chunk is used up.
    while (plainAt_ == plain_.size()) {
        if (!NextChunk())
            return 0;
    }
    const std::size_t n = std::min(size, plain_.size() - plainAt_);
    std::memcpy(into, plain_.data() + plainAt_, n);
    plainAt_ += n;
    return n;
}

std::string SealMessage(const SealKey& key, std::string_view plain, std::string_view context)
{
    InitSodium();
    // The result is the random nonce, then the sealed text and its tag; `context` is associated
    // data, so the message opens only with the same context.
    std::string out(kNonce + plain.size() + kTag, '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, kNonce);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonce, &length, reinterpret_cast<const unsigned char*>(plain.data()),
                                               plain.size(), reinterpret_cast<const unsigned char*>(context.data()),
                                               context.size(), nullptr, nonce, key.data());
    return out;
}

std::optional<std::string> OpenMessage(const SealKey& key, std::string_view sealed, std::string_view context)
{
    InitSodium();
    if (sealed.size() < kMessageOverhead)
        return std::nullopt;
    std::string plain(sealed.size() - kMessageOverhead, '\0');
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
    unsigned long long length = 0;
    // A wrong key, another context or any changed byte gives nullopt, like input shorter than the
    // overhead.
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
                                                   nonce + kNonce, sealed.size() - kNonce,
                                                   reinterpret_cast<const unsigned char*>(context.data()), context.size(),
                                                   nonce, key.data()) != 0)
        return std::nullopt;
    return plain;
}

namespace testing {
// Tests fix the file nonce, the new salt or the default parameters for repeatable output; nullopt
// brings back random values and the built-in defaults.
void SetSealNonce(std::optional<FileNonce> nonce)
{
    g_nonce = nonce;
}

void SetNewSalt(std::optional<Salt> salt)
{
    g_salt = salt;
}

void SetKeyParams(std::optional<KeyParams> params)
{
    g_params = params;
}
} // namespace testing

} // namespace quill
