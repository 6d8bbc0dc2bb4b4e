#include "entry_document.h"

#include "platform/richedit/document_builder.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>

#include <memory>

namespace quill::tool {

namespace {

// The layout of a document that is only written out, never shown: Qt's own would lay out
// the text as it is loaded, which costs more than the loading and the writing together.
class NoLayout : public QAbstractTextDocumentLayout {
public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;
    void draw(QPainter*, const PaintContext&) override {}
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override {}
};

// A character range's format replaced by `format`.
void SetFormat(QTextDocument& document, int start, int length, const QTextCharFormat& format)
{
    QTextCursor cursor(&document);
    cursor.setPosition(start);
    cursor.setPosition(start + length, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

// Calls `visit(position, length, format)` for every fragment of the document; the fragments
// are gathered first, so that `visit` may change formats.
template <typename Visit>
void ForEachFragment(const QTextDocument& document, Visit visit)
{
    struct Fragment {
        int position;
        int length;
        QTextCharFormat format;
    };
    std::vector<Fragment> fragments;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            fragments.push_back({it.fragment().position(), it.fragment().length(), it.fragment().charFormat()});
    for (const Fragment& fragment : fragments)
        visit(fragment.position, fragment.length, fragment.format);
}

} // namespace

EntryDocument::EntryDocument(std::string_view body)
{
    document_.setDocumentLayout(std::make_unique<NoLayout>(&document_).release()); // the document owns it
    document_.setUndoRedoEnabled(false);
    const richtext::BuildOptions options{false, true};
    if (!richtext::LoadRtf(document_, body, options))
        richtext::LoadPlainText(document_, body, rtf::PlainEncoding::Windows1252, options);
}

std::vector<PictureFile> EntryDocument::ReferToPictureFiles(const QString& folderUrl, const std::string& stem)
{
    std::vector<PictureFile> files;
    // Only the object characters are looked at: most entries have none.
    const QString text = document_.toRawText();
    for (qsizetype at = text.indexOf(QChar::ObjectReplacementCharacter); at >= 0;
         at = text.indexOf(QChar::ObjectReplacementCharacter, at + 1)) {
        const int position = static_cast<int>(at);
        QTextCursor cursor(&document_);
        cursor.setPosition(position + 1); // the format of the character before
        const QTextCharFormat format = cursor.charFormat();
        if (!richtext::IsPicture(format))
            continue;
        PictureFile file;
        file.picture = richtext::PictureOf(format);
        file.shown = ShownPixels(file.picture);
        file.name = stem + '-' + std::to_string(files.size() + 1) + '.' + PictureFileExtension(file.picture);
        QTextImageFormat image;
        image.setName(folderUrl + QString::fromStdString(file.name));
        image.setWidth(file.shown.width());
        image.setHeight(file.shown.height());
        image.setProperty(QTextFormat::ImageAltText, QStringLiteral("Picture"));
        if (format.isAnchor()) {
            image.setAnchor(true);
            image.setAnchorHref(format.anchorHref());
        }
        SetFormat(document_, position, 1, image);
        files.push_back(std::move(file));
    }
    return files;
}

QString EntryDocument::Markdown()
{
    ForEachFragment(document_, [this](int position, int length, const QTextCharFormat& format) {
        if (format.isImageFormat())
            return;
        QTextCharFormat kept;
        if (format.fontWeight() >= QFont::Bold)
            kept.setFontWeight(QFont::Bold);
        kept.setFontItalic(format.fontItalic());
        kept.setFontStrikeOut(format.fontStrikeOut());
        SetFormat(document_, position, length, kept);
    });
    return document_.toMarkdown(QTextDocument::MarkdownDialectGitHub);
}

} // namespace quill::tool
