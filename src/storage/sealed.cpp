#include "storage/sealed.h"

#include <sodium.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/prctl.h>
#include <thread>
#include <unistd.h>

namespace quill {

namespace {

constexpr std::string_view kMagic = "QMSEAL";
constexpr std::size_t kTag = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kNonce = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
static_assert(kNonce == std::tuple_size_v<FileNonce>);
static_assert(crypto_aead_xchacha20poly1305_ietf_KEYBYTES == SealKey::kSize);
static_assert(crypto_pwhash_SALTBYTES == std::tuple_size_v<Salt>);
// Beyond these a header is taken for damage rather than tried: a derivation of hours or of
// more memory than a laptop has would hang the start.
constexpr std::uint64_t kMostPasses = 64;
constexpr std::uint64_t kMostMemory = 4ull << 30;

std::optional<FileNonce> g_nonce;
std::optional<Salt> g_salt;
std::optional<KeyParams> g_params;

void InitSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw TableError("The encryption library could not start");
}

// While a key lives, a dump of the process (a core file, a debugger of another user) would
// hold it: the process is made undumpable.
std::mutex g_keysMutex;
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

void PutLE(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint64_t GetLE(std::string_view in, std::size_t at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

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
    if (header.salt != key.salt() || header.params != key.params())
        throw WrongKey();
}

} // namespace

KeyParams DefaultKeyParams()
{
    return g_params.value_or(KeyParams{4, 256ull << 20});
}

SealKey::SealKey(const Salt& salt, KeyParams params) : salt_(salt), params_(params)
{
    InitSodium();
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
    return n == static_cast<ssize_t>(sizeof magic) && LooksSealed({magic, sizeof magic});
}

SealHeader ReadSealHeader(std::string_view bytes)
{
    if (bytes.size() < SealHeader::kSize || !LooksSealed(bytes))
        throw Damaged("its header is cut short");
    SealHeader h;
    h.version = static_cast<std::uint16_t>(GetLE(bytes, 6, 2));
    if (h.version != 1 || bytes[8] != '\x01' || bytes[9] != '\x01')
        throw Damaged("it was written by a newer program, or its header is damaged");
    h.chunkSize = static_cast<std::uint32_t>(GetLE(bytes, 12, 4));
    h.params = {GetLE(bytes, 16, 8), GetLE(bytes, 24, 8)};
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
    const std::uint64_t chunks = std::max<std::uint64_t>(1, (plainSize + SealHeader::kChunkSize - 1) / SealHeader::kChunkSize);
    return SealHeader::kSize + plainSize + chunks * kTag;
}

bool WriteSealed(const SealKey& key, const std::vector<std::string_view>& plain,
                 const std::function<bool(std::string_view)>& write)
{
    InitSodium();
    SealHeader h;
    h.params = key.params();
    h.salt = key.salt();
    if (g_nonce)
        h.nonce = *g_nonce;
    else
        randombytes_buf(h.nonce.data(), h.nonce.size());
    const std::string header = EncodeHeader(h);
    if (!write(header))
        return false;

    std::uint64_t total = 0;
    for (std::string_view piece : plain)
        total += piece.size();
    const std::uint64_t chunks = std::max<std::uint64_t>(1, (total + h.chunkSize - 1) / h.chunkSize);

    // Chunks are sealed in batches of about two megabytes, the batch's halves on two
    // threads where there are two processors, and each batch written at once.
    constexpr std::uint64_t kBatchChunks = 32;
    const bool twoThreads = std::thread::hardware_concurrency() > 1;
    struct Chunk {
        std::string_view plain;
        std::size_t at; // in the batch's output
    };
    std::vector<Chunk> batch;
    std::vector<std::string> gathered; // chunks whose bytes lie in more than one piece
    std::string out;
    std::size_t piece = 0, offset = 0;
    for (std::uint64_t first = 0; first < chunks; first += kBatchChunks) {
        const std::uint64_t end = std::min(chunks, first + kBatchChunks);
        batch.clear();
        gathered.clear();
        gathered.reserve(end - first);
        out.clear();
        for (std::uint64_t index = first; index < end; ++index) {
            const std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(h.chunkSize, total - index * h.chunkSize));
            while (piece < plain.size() && offset == plain[piece].size()) {
                ++piece;
                offset = 0;
            }
            std::string_view chunk;
            if (size != 0 && plain[piece].size() - offset >= size) {
                chunk = plain[piece].substr(offset, size);
                offset += size;
            } else if (size != 0) {
                std::string& bytes = gathered.emplace_back();
                while (bytes.size() < size) {
                    if (offset == plain[piece].size()) {
                        ++piece;
                        offset = 0;
                        continue;
                    }
                    const std::size_t take = std::min(size - bytes.size(), plain[piece].size() - offset);
                    bytes.append(plain[piece].substr(offset, take));
                    offset += take;
                }
                chunk = bytes;
            }
            batch.push_back({chunk, out.size()});
            out.resize(out.size() + size + kTag);
        }
        bool sealed = true;
        auto sealRange = [&](std::size_t from, std::size_t to) {
            bool ok = true;
            for (std::size_t i = from; i < to; ++i)
                ok = SealChunk(key, header, h.nonce, first + i, first + i + 1 == chunks, batch[i].plain,
                               out.data() + batch[i].at) && ok;
            return ok;
        };
        if (twoThreads && batch.size() > 1) {
            bool secondHalf = true;
            std::thread helper([&] { secondHalf = sealRange(batch.size() / 2, batch.size()); });
            sealed = sealRange(0, batch.size() / 2);
            helper.join();
            sealed = sealed && secondHalf;
        } else {
            sealed = sealRange(0, batch.size());
        }
        if (!sealed)
            throw TableError("The encryption library failed");
        if (!write(out))
            return false;
    }
    return true;
}

std::string Seal(const SealKey& key, std::string_view plain)
{
    std::string sealed;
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
    std::uint64_t chunks = body / whole;
    const std::uint64_t rest = body % whole;
    if (rest != 0 && rest < kTag)
        throw Damaged("it is cut short");
    if (rest != 0)
        ++chunks;
    if (chunks == 0)
        throw Damaged("it is cut short");
    const std::uint64_t plainSize = body - chunks * kTag;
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
            throw Damaged(last ? "it is cut short, or its end was changed" : "a part of it was changed");
        }
    }
    const char* data = buffer.get();
    return Bytes(std::shared_ptr<const void>(std::move(buffer), data), data, plainSize);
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
        fill(SealHeader::kSize);
        parsed_ = ReadSealHeader(sealed_);
        RequireKeyOf(*key_, parsed_);
        header_ = sealed_.substr(0, SealHeader::kSize);
        sealed_.erase(0, SealHeader::kSize);
    }
    const std::size_t whole = parsed_.chunkSize + kTag;
    // One byte past a whole chunk tells whether another follows it.
    const bool more = fill(whole + 1);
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
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
                                                   nonce + kNonce, sealed.size() - kNonce,
                                                   reinterpret_cast<const unsigned char*>(context.data()), context.size(),
                                                   nonce, key.data()) != 0)
        return std::nullopt;
    return plain;
}

namespace testing {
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
