#pragma once

// A web page's HTML, as a browser puts it on the clipboard, made into what an entry holds:
// bold, italic, underline and struck text, headings as larger bold text, paragraphs with
// their alignment, bullet and numbered lists, links, soft line breaks, and the pictures the
// page embeds as data. What RTF cannot carry (tables, fonts and colours of the page, styles)
// becomes plain text in the entry's font; nothing of the markup shows as text.

#include <QString>
#include <QTextCursor>

namespace quill::richtext {

// Inserts the HTML at the cursor, replacing its selection, as one step. Pictures are shown
// at most `widest` pixels wide, their shape kept.
void InsertHtml(QTextCursor& cursor, const QString& html, int widest);

} // namespace quill::richtext
