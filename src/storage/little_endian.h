#pragma once

// Little-endian numbers of the file formats of our own (the encrypted container, the
// recovery log): appended to a string and read from one.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quill {

inline void PutLE(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The caller has checked that `bytes` bytes lie at `at`.
inline std::uint64_t GetLE(std::string_view in, std::size_t at, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return value;
}

} // namespace quill
