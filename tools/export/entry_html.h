#pragma once

// An entry body as an HTML element. The RTF reader that builds the editor's document and the
// search's plain text drives this writer too, so a page shows the paragraphs, formats, lists,
// links and pictures the editor shows, in a fraction of the time a document would take to
// build and write out.

#include "picture_files.h"

#include <string>
#include <string_view>
#include <vector>

namespace quill::tool {

struct EntryHtml {
    std::string html;                  // a div of class "body", in UTF-8
    std::vector<PictureFile> pictures; // to be written under their names
};

// Reads `body` as RTF or, when the bytes are not RTF, as windows-1252 text, as the editor
// reads a body. The div's style gives the font the entry begins with (its size only for an
// entry without fonts, which the style sheet shows in sans-serif); runs in other formats are
// spans. Each picture becomes an image referring to its file, `picturesUrl` +
// "STEM-N.ext" (N counting from 1), shown at the editor's size. Addresses typed as text become
// links, as the editor shows them; a link field whose target would run a script is left as
// its text.
EntryHtml EntryBodyHtml(std::string_view body, std::string_view picturesUrl, const std::string& stem);

} // namespace quill::tool
