#pragma once

// One entry made of two: what a merge keeps of a day written on two computers.

#include <QString>

#include <string>
#include <string_view>

namespace quill::richtext {

// The RTF document of `first`, then a paragraph holding `line` in the first entry's font,
// then `second`, each read as the editor reads a body (RTF, or else windows-1252 text), with
// the formats, lists and pictures of both.
std::string CombineEntries(std::string_view first, std::string_view second, const QString& line);

} // namespace quill::richtext
