/*
 * Turns packet status codes into user-facing messages that end in the code in hexadecimal. It also
 * builds the packet and table errors from those messages.
 */
#include "storage/errors.h"

#include <cstdio>

namespace quill {

namespace {

const char* StatusMessage(PacketStatus status)
{
    // There is no default case, so a value outside the enumeration falls through to the generic
    // message below.
    switch (status) {
    case PacketStatus::EndOfData: return "Unexpected end of data";
    case PacketStatus::OutOfMemory: return "Not enough memory";
    case PacketStatus::InvalidArgument: return "Invalid argument";
    case PacketStatus::UnsupportedType: return "Column type not supported";
    case PacketStatus::OutOfOrder: return "Data packet structure out of order";
    case PacketStatus::NoColumnDescriptors: return "Data packet has no column descriptors";
    case PacketStatus::InvalidPacket: return "Invalid data packet";
    }
    return "Data packet error";
}

std::string CodeSuffix(PacketStatus status)
{
    char code[16];
    // For example, a status of 18 gives " (0x0012)"; the 16-byte buffer holds the longest 32-bit
    // form.
    std::snprintf(code, sizeof code, " (0x%04X)", static_cast<unsigned>(status));
    return code;
}

} // namespace

// Appending to a std::string built from the message, rather than
// const char* + std::string, keeps GCC 12's -Wrestrict false positive away.
std::string PacketStatusText(PacketStatus status)
{
    return std::string(StatusMessage(status)) += CodeSuffix(status);
}

PacketError::PacketError(PacketStatus status)
    : TableError(PacketStatusText(status)), status_(status)
{
}

PacketError::PacketError(PacketStatus status, const std::string& detail)
    : TableError(std::string(StatusMessage(status)).append(": ").append(detail) += CodeSuffix(status)),
      status_(status)
{
}

TableError TableFailure(const std::string& tableName, const std::string& text)
{
    // The message is prefixed with the table's name and a colon.
    return TableError(tableName + ": " + text);
}

} // namespace quill
