#pragma once

#include <cstdint>
#include <string_view>

namespace quill {

// CRC-32C (Castagnoli) of `bytes`, continuing from `crc`: with the processor's own
// instruction where it has one, some gigabytes a second, so that a file of a hundred
// megabytes is checked in a few tens of milliseconds.
std::uint32_t Crc32c(std::string_view bytes, std::uint32_t crc = 0);

} // namespace quill
