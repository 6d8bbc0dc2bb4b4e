/*
 * Computes CRC-32C over a byte range, continuing from an earlier result. On x86-64 it uses the
 * SSE4.2 crc32 instruction when the processor has it, checked once per process, and otherwise
 * falls back to a byte-wise table.
 */
#include "storage/crc32c.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <nmmintrin.h>
#endif

namespace quill {

namespace {

std::uint32_t Crc32cBytewise(std::string_view bytes, std::uint32_t crc)
{
    // The static local is built once, on the first call.
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0x82F63B78u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (const char ch : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    return crc;
}

#if defined(__x86_64__)
__attribute__((target("sse4.2"))) std::uint32_t Crc32cInstruction(std::string_view bytes, std::uint32_t crc)
{
    std::uint64_t c = crc;
    const char* p = bytes.data();
    std::size_t n = bytes.size();
    // Eight bytes are processed per instruction; memcpy loads each word without any alignment
    // requirement. The last 0 to 7 bytes go one at a time.
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p, 8);
        c = _mm_crc32_u64(c, word);
    }
    // The 64-bit instruction leaves the CRC in the low 32 bits.
    auto c32 = static_cast<std::uint32_t>(c);
    for (; n > 0; ++p, --n)
        c32 = _mm_crc32_u8(c32, static_cast<unsigned char>(*p));
    return c32;
}
#endif

} // namespace

std::uint32_t Crc32c(std::string_view bytes, std::uint32_t crc)
{
    // The input is inverted here and the result inverted on return, so a returned CRC can be
    // passed back in to continue. Crc32c(b, Crc32c(a)) equals the CRC of a followed by b, and
    // empty input returns `crc` unchanged.
    crc = ~crc;
#if defined(__x86_64__)
    static const bool instruction = __builtin_cpu_supports("sse4.2");
    if (instruction)
        return ~Crc32cInstruction(bytes, crc);
#endif
    return ~Crc32cBytewise(bytes, crc);
}

} // namespace quill
