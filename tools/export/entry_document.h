#pragma once

// An entry body as the rich-text control loads it, made ready to be written out as Markdown
// by Qt's writer.

#include "picture_files.h"

#include <QString>
#include <QTextDocument>

#include <string>
#include <string_view>
#include <vector>

namespace quill::tool {

class EntryDocument {
public:
    // Read as RTF or, when the bytes are not RTF, as windows-1252 text, as the editor reads
    // a body; justified paragraphs stay justified.
    explicit EntryDocument(std::string_view body);

    // Qt's writers leave our picture objects out: each becomes an image that refers to its
    // file, `folderUrl` + "STEM-N.ext" (N counting from 1), shown at the editor's size.
    // Returns the pictures to be written under those names.
    std::vector<PictureFile> ReferToPictureFiles(const QString& folderUrl, const std::string& stem);

    // GitHub-flavoured Markdown with bold, italic, strike-out, lists and images; every other
    // format (fonts, colours, underline, links) is left out, its text kept.
    QString Markdown();

private:
    QTextDocument document_;
};

} // namespace quill::tool
