#pragma once

// An entry body as GitHub-flavoured Markdown. The RTF reader that builds the editor's
// document and the search's plain text drives this writer too, so a file holds the text,
// paragraphs, lists and pictures the editor shows, without a document built and written out.

#include "picture_files.h"

#include <string>
#include <string_view>
#include <vector>

namespace quill::tool {

struct EntryMarkdown {
    std::string markdown;              // in UTF-8; each paragraph's last line ends in a line end
    std::vector<PictureFile> pictures; // to be written under their names
};

// Reads `body` as RTF or, when the bytes are not RTF, as windows-1252 text, as the editor
// reads a body. Keeps bold, italic, strike-out, bullet and numbered lists, and line breaks;
// each picture becomes an image referring to its file, `picturesUrl` + "STEM-N.ext" (N
// counting from 1). Other formats (fonts, sizes, colours, underline, alignment, indents,
// links) are left out, their text kept. Text never turns into markup: the characters that
// would mean something to a Markdown reader are escaped. What Markdown cannot hold is left
// out: empty paragraphs, the spaces and tabs that begin or end a line, line breaks that end
// a paragraph, and control characters other than the tab.
EntryMarkdown EntryBodyMarkdown(std::string_view body, std::string_view picturesUrl, const std::string& stem);

} // namespace quill::tool
