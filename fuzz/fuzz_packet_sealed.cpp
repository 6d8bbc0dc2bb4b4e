// Fuzzes the encrypted container's readers with the key known: whatever the bytes, opening
// them whole and reading them chunk by chunk either fail alike or give the same bytes. An
// input whose first byte is odd is taken as plain bytes that are sealed, then cut or
// changed as the next bytes say (or left whole), so that the packet reader behind the
// container is reached too.
#include "storage/errors.h"
#include "storage/packet.h"
#include "storage/sealed.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace quill;

namespace {

const SealKey& TheKey()
{
    static const std::shared_ptr<const SealKey> key = SealKey::Derive("fuzz", Salt{}, KeyParams{1, 8192});
    return *key;
}

// The plain bytes, or nullopt when the container is refused.
std::optional<std::string> OpenWhole(const std::string& sealed)
{
    try {
        return OpenSealed(TheKey(), Bytes(sealed)).str();
    } catch (const SealError&) {
        return std::nullopt;
    }
}

std::optional<std::string> OpenInOrder(const std::string& sealed)
{
    std::size_t at = 0;
    std::shared_ptr<const SealKey> key(std::shared_ptr<const SealKey>(), &TheKey());
    try {
        SealedReader reader(key, [&](char* into, std::size_t size) {
            const std::size_t n = std::min(size, sealed.size() - at);
            std::memcpy(into, sealed.data() + at, n);
            at += n;
            return n;
        });
        std::string plain;
        char buffer[4096];
        for (std::size_t n; (n = reader.Read(buffer, sizeof buffer)) > 0;)
            plain.append(buffer, n);
        return plain;
    } catch (const SealError&) {
        return std::nullopt;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string sealed = input;
    bool whole = false;
    if (data[0] & 1) {
        sealed = Seal(TheKey(), input);
        // Bits 1-2: leave whole, cut, change a byte, or append a byte, at a place the next
        // two bytes give.
        const std::size_t place = size > 2 ? (std::size_t(data[1]) << 8 | data[2]) % sealed.size() : 0;
        switch ((data[0] >> 1) & 3) {
        case 0:
            whole = true;
            break;
        case 1:
            sealed.resize(place);
            break;
        case 2:
            sealed[place] = static_cast<char>(sealed[place] ^ 0x40);
            break;
        default:
            sealed += '\0';
            break;
        }
    }
    const std::optional<std::string> plain = OpenWhole(sealed);
    if (OpenInOrder(sealed) != plain)
        std::abort(); // the two readers disagree
    if (whole && plain != input)
        std::abort(); // a sealed file did not open as what was sealed
    if (!whole && (data[0] & 1) && plain)
        std::abort(); // a damaged file was read
    if (plain) {
        try {
            ReadPacket(Bytes(*plain));
        } catch (const TableError&) {
        }
    }
    return 0;
}
