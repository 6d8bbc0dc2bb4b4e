/*
 * Merges two stored entry bodies into one RTF document. Each body is loaded into its own
 * QTextDocument, and a separator line goes after the first. The whole second document is then
 * pasted in as a fragment, and the result is written back as RTF.
 */
#include "entry_combine.h"

#include "document_builder.h"
#include "rtf_writer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>

namespace quill::richtext {

namespace {

void LoadBody(QTextDocument& document, std::string_view body)
{
    const BuildOptions options;
    // When the body does not load as RTF, it is read again as windows-1252 plain text, so any byte
    // string gives a document.
    if (!LoadRtf(document, body, options))
        LoadPlainText(document, body, rtf::PlainEncoding::Windows1252, options);
}

} // namespace

std::string CombineEntries(std::string_view first, std::string_view second, const QString& line)
{
    QTextDocument combined;
    QTextDocument other;
    LoadBody(combined, first);
    LoadBody(other, second);
    QTextCursor start(&combined);
    QTextCharFormat lineFormat = start.charFormat();
    // The separator takes the first character's font but not its link, so the line is never shown
    // or saved as part of a link.
    lineFormat.clearProperty(QTextFormat::IsAnchor);
    lineFormat.clearProperty(QTextFormat::AnchorHref);
    QTextCursor end(&combined);
    end.movePosition(QTextCursor::End);
    // Plain paragraphs of their own, out of any list the first entry ends in.
    end.insertBlock(QTextBlockFormat(), lineFormat);
    end.insertText(line, lineFormat);
    end.insertBlock(QTextBlockFormat(), lineFormat);
    end.insertFragment(QTextDocumentFragment(&other));
    return WriteRtf(combined);
}

} // namespace quill::richtext
