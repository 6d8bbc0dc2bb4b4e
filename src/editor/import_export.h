#pragma once

// Import and export of whole documents: a file's extension decides its format (".txt" is
// plain text, anything else rich text), compared without regard to letter case.

#include <QString>

#include <string>
#include <string_view>

namespace quill {

class RichEdit;

bool IsPlainTextFile(const QString& path);

// The text of a text file: UTF-8 (with or without its byte-order mark), UTF-16 with its
// byte-order mark, or windows-1252 when the bytes are no UTF-8; line ends as "\n". Read
// into the editor, each line is a paragraph (the line end of the last one ends no other).
QString DecodeTextFile(std::string_view bytes);
// A text file of `text`: UTF-8, LF line ends, the last line ended too.
std::string EncodeTextFile(const QString& text);

// Replaces the editor's content by the file's, as one step that Undo takes back. The file is
// read first: one that cannot be read ("Cannot open file %s") leaves the editor as it was.
// A ".txt" file's text goes into the rich-text entry in the entry's default font; any other
// file is read as rich text (as plain text when it is none). The imported document counts as
// modified, so that it is stored like anything typed.
void ImportDocument(RichEdit& editor, const QString& path);

// Writes the editor's whole content to the file: its text as a text file for ".txt" names,
// rich text otherwise. The file is replaced only once the new one is complete, so a failure
// ("Failed to Save Stream", "Cannot create file %s") leaves an existing file as it was.
void ExportDocument(const RichEdit& editor, const QString& path);

} // namespace quill
