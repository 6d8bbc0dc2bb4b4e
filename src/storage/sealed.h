#pragma once

// Encrypted data files. A sealed file holds the exact bytes of a file (a table packet, say)
// under a key derived from the user's password: a header of our own, then the bytes cut
// into chunks of a fixed size, each sealed with XChaCha20-Poly1305. Each chunk's nonce is
// the file's random nonce with the chunk's index mixed in, and each is authenticated with
// the header, its index and whether it is the last, so that any chunk can be read alone
// while a file that was changed, cut, reordered or had chunks added is refused whole.
// Every primitive is libsodium's; nothing here is cryptography of our own.
//
// Header (72 bytes, little-endian):
//   0  "QMSEAL"          magic
//   6  u16 version       1
//   8  u8  kdf           1: Argon2id v1.3 (crypto_pwhash)
//   9  u8  cipher        1: XChaCha20-Poly1305-IETF (crypto_aead_xchacha20poly1305_ietf)
//  10  u16 reserved      0
//  12  u32 chunk size    bytes of plain text in every chunk but the last
//  16  u64 passes        the key derivation's opslimit
//  24  u64 memory        the key derivation's memlimit in bytes
//  32  16 bytes          salt of the key derivation
//  48  24 bytes          the file's nonce
// Then chunk i: its plain text sealed, with a 16-byte tag; nonce = file nonce with bytes
// 16..23 XOR i; associated data = header, i (u64), 1 for the last chunk and 0 before it.
// A file with no bytes has one empty last chunk.

#include "storage/bytes.h"
#include "storage/errors.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

// A sealed file that cannot be opened: the key is not its key (a wrong password, or a
// damaged header, which cannot be told apart), its bytes were changed or cut, or there is
// no key to open it with.
class SealError : public TableError {
public:
    enum class Kind { WrongKey, Damaged, NoKey };
    SealError(Kind kind, const std::string& text) : TableError(text), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The cost of the key derivation: Argon2id's passes and memory.
struct KeyParams {
    std::uint64_t passes = 0;
    std::uint64_t memoryBytes = 0;
    friend bool operator==(const KeyParams&, const KeyParams&) = default;
};

// What the program derives new keys with: about 0.7 s and 256 MiB on a two-core machine of
// 2026, so that each guess at a password costs an attacker as much.
KeyParams DefaultKeyParams();

using Salt = std::array<unsigned char, 16>;

// The key of a run: derived once from the password and kept for the run in memory that is
// locked (never swapped out), guarded and wiped when it goes. While any key lives, the
// process cannot be dumped.
class SealKey {
public:
    static constexpr std::size_t kSize = 32;

    // Argon2id of `password` with `salt`. Fails with TableError when the system cannot give
    // the memory it asks for.
    static std::shared_ptr<const SealKey> Derive(std::string_view password, const Salt& salt, KeyParams params);
    // The same with a new random salt and the program's parameters: for a new password.
    static std::shared_ptr<const SealKey> DeriveNew(std::string_view password);

    ~SealKey();
    SealKey(const SealKey&) = delete;
    SealKey& operator=(const SealKey&) = delete;

    const Salt& salt() const { return salt_; }
    const KeyParams& params() const { return params_; }
    const unsigned char* data() const { return key_; }

private:
    SealKey(const Salt& salt, KeyParams params);
    Salt salt_{};
    KeyParams params_;
    unsigned char* key_ = nullptr;
};

using FileNonce = std::array<unsigned char, 24>;

struct SealHeader {
    static constexpr std::size_t kSize = 72;
    static constexpr std::uint32_t kChunkSize = 64u << 10;
    std::uint16_t version = 1;
    std::uint32_t chunkSize = kChunkSize;
    KeyParams params;
    Salt salt{};
    FileNonce nonce{};
};

// Whether `bytes` begin as a sealed file does (its magic): a sealed file, or one damaged
// beyond its first bytes.
bool LooksSealed(std::string_view bytes);
// Whether the file at `path` begins as a sealed file does; false when it cannot be read.
bool IsSealedFile(const std::string& path);
// The header at the start of `bytes`. Fails with SealError (Damaged) when it is not one
// this program can read.
SealHeader ReadSealHeader(std::string_view bytes);
// The header of the file at `path`, or nullopt when it is no sealed file.
std::optional<SealHeader> ReadSealHeaderOf(const std::string& path);

// The size of the sealed form of `plainSize` bytes.
std::uint64_t SealedSize(std::uint64_t plainSize);

// Seals the concatenation of `plain` under `key` with a new random nonce, giving the
// sealed bytes to `write` piece by piece, a chunk or more at a time. Returns false as soon
// as `write` does.
bool WriteSealed(const SealKey& key, const std::vector<std::string_view>& plain,
                 const std::function<bool(std::string_view)>& write);
std::string Seal(const SealKey& key, std::string_view plain);

// The same for plain bytes given a piece at a time, `size` of them in all: the chunks are
// sealed in batches of about two megabytes (on two threads where there are two processors)
// and given to `write` as they are.
class SealingWriter {
public:
    SealingWriter(const SealKey& key, std::uint64_t size, std::function<bool(std::string_view)> write);
    // False as soon as `write` is.
    bool Append(std::string_view plain);
    // After all `size` bytes: seals the last chunk.
    bool Finish();

private:
    static constexpr std::size_t kBatchChunks = 32;
    void SealBatch();

    const SealKey& key_;
    std::uint64_t size_;
    std::function<bool(std::string_view)> write_;
    std::string header_;
    FileNonce nonce_{};
    std::uint64_t chunks_ = 0;
    std::uint64_t next_ = 0; // the index of the batch's first chunk
    std::string batch_;
    std::string out_;
    bool ok_ = true;
};

// The plain bytes of a whole sealed file. Fails with SealError: WrongKey when the first
// chunk does not open, Damaged when a later one does not or the file is cut.
Bytes OpenSealed(const SealKey& key, const Bytes& sealed);

// Reads a sealed file's plain bytes in order, a chunk at a time, from `source`, which
// gives the sealed bytes in order (returning how many it gave, 0 at the end). Fails as
// OpenSealed does.
class SealedReader {
public:
    SealedReader(std::shared_ptr<const SealKey> key, std::function<std::size_t(char*, std::size_t)> source);
    // Up to `size` plain bytes; 0 only at the end.
    std::size_t Read(char* into, std::size_t size);

private:
    bool NextChunk();
    std::shared_ptr<const SealKey> key_;
    std::function<std::size_t(char*, std::size_t)> source_;
    std::string header_;
    SealHeader parsed_;
    std::string sealed_; // read ahead: the next chunk's bytes and one more
    std::string plain_;
    std::size_t plainAt_ = 0;
    std::uint64_t index_ = 0;
    bool done_ = false;
};

class ByteSource;
// The plain bytes of the sealed file at `path`, open as `fd` (which the source takes), read
// where asked: a chunk is decrypted when a read first needs it. Fails as OpenSealed does when
// the first chunk does not open.
std::shared_ptr<const ByteSource> OpenSealedSource(const std::string& path, int fd, std::shared_ptr<const SealKey> key);

// One message sealed alone (a record of the recovery log): a new random nonce, then the
// sealed bytes, authenticated with `context`.
std::string SealMessage(const SealKey& key, std::string_view plain, std::string_view context);
// The plain bytes, or nullopt when the key does not open it or it was changed.
std::optional<std::string> OpenMessage(const SealKey& key, std::string_view sealed, std::string_view context);
// What SealMessage adds to the plain bytes.
constexpr std::size_t kMessageOverhead = 24 + 16;

namespace testing {
// Makes sealing use this nonce and new keys this salt instead of random ones, so that a
// test can compare sealed bytes with known ones; nullopt gives random ones again.
void SetSealNonce(std::optional<FileNonce> nonce);
void SetNewSalt(std::optional<Salt> salt);
// Makes new keys use these parameters (cheap ones keep tests fast); nullopt restores them.
void SetKeyParams(std::optional<KeyParams> params);
} // namespace testing

} // namespace quill
