/*
 * Turns clipboard HTML into entry content in three documents. Qt parses the HTML into a page
 * document, then each page paragraph is rebuilt in a separate document using the target's default
 * font. Only alignment, list membership, a reduced character format and embedded data pictures
 * carry over. That built document is finally inserted at the caller's cursor as a single fragment,
 * so page styling never reaches the entry.
 */
#include "html_paste.h"

#include "document_builder.h"
#include "picture_object.h"
#include "text_format.h"

#include "platform/pictures/picture.h"
#include "storage/rounding.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <optional>

namespace quill::richtext {

namespace {

// Qt's sizes for <h1> to <h6> and <big>/<small>: steps from -1 to 3 around the body's size.
double SizeFactor(int adjustment)
{
    static constexpr std::array<double, 7> kFactors = {0.7, 0.8, 1.0, 1.2, 1.5, 2.0, 2.4};
    // The adjustment is shifted by 2 into the table and clamped, so out-of-range steps take the
    // nearest end. For example, adjustment 1 gives index 3 and a factor of 1.2, and -5 gives 0.7.
    return kFactors[static_cast<std::size_t>(std::clamp(adjustment + 2, 0, 6))];
}

// What the entry keeps of a run's format: its style, a heading's size, a link.
QTextCharFormat KeptFormat(const QTextCharFormat& page, double bodyPoints)
{
    QTextCharFormat kept;
    // Any weight from demi-bold up counts as bold; lighter weights become normal.
    if (page.fontWeight() >= QFont::DemiBold)
        kept.setFontWeight(QFont::Bold);
    if (page.fontItalic())
        kept.setFontItalic(true);
    if (page.fontStrikeOut())
        kept.setFontStrikeOut(true);
    if (page.isAnchor() && !page.anchorHref().isEmpty()) {
        // Links look like links by the editor's own drawing.
        kept.setAnchor(true);
        kept.setAnchorHref(page.anchorHref());
    } else if (page.fontUnderline()) {
        // Underline is kept only for text that is not a link, so a link's own underline is not
        // stored as formatting.
        kept.setFontUnderline(true);
    }
    // The size changes only for a nonzero adjustment: a 12-point body with adjustment 1 gives 12 ×
    // 1.2 = 14.4, rounded to 14.
    if (page.hasProperty(QTextFormat::FontSizeAdjustment) && page.intProperty(QTextFormat::FontSizeAdjustment) != 0)
        kept.setFontPointSize(RoundToInt(bodyPoints * SizeFactor(page.intProperty(QTextFormat::FontSizeAdjustment))));
    return kept;
}

// A picture the page holds as a data address ("data:image/png;base64,..."), or nothing.
std::optional<Picture> EmbeddedData(const QString& source)
{
    const QUrl url(source);
    if (url.scheme() != QLatin1String("data"))
        return std::nullopt;
    const QString path = url.path();
    const qsizetype comma = path.indexOf(u',');
    // The part before the first comma must end in ";base64"; other data addresses give no picture.
    if (comma < 0 || !path.left(comma).endsWith(QLatin1String(";base64")))
        return std::nullopt;
    const auto decoded =
        QByteArray::fromBase64Encoding(path.mid(comma + 1).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    try {
        return Picture::FromBytes(*decoded).ForEntry();
    } catch (const PictureError&) {
        return std::nullopt;
    }
}

EmbeddedPicture PictureFrom(const Picture& picture, const QTextImageFormat& image, int widest)
{
    EmbeddedPicture embedded;
    // JPEG and PNG keep their bytes unchanged, metafiles keep theirs through FromMetafile, and any
    // other format is re-encoded by FromImage.
    if (picture.Format() == PictureFormat::Jpeg || picture.Format() == PictureFormat::Png) {
        embedded.kind = picture.Format() == PictureFormat::Jpeg ? PictureKind::Jpeg : PictureKind::Png;
        embedded.bytes = picture.Bytes();
        embedded.width = picture.Bitmap().width();
        embedded.height = picture.Bitmap().height();
    } else if (IsMetafile(picture.Format())) {
        embedded = FromMetafile(picture.Format(), picture.Bytes());
    } else {
        embedded = FromImage(picture.Bitmap());
    }
    // The size the page gives it, else its own, no wider than the entry's text.
    QSizeF shown = picture.Size();
    if (image.width() > 0 && image.height() > 0)
        shown = QSizeF(image.width(), image.height());
    else if (image.width() > 0 && shown.width() > 0)
        shown = QSizeF(image.width(), shown.height() * image.width() / shown.width());
    // Example: a 400 × 300 picture the page shows 200 wide becomes 200 × 150. With widest 150 it
    // then becomes 150 × 112.5. A widest of 0 or less sets no limit.
    if (shown.width() > widest && widest > 0)
        shown = QSizeF(widest, shown.height() * widest / shown.width());
    // These goal sizes replace any set by FromMetafile or FromImage above; each is at least 1 so
    // the picture never collapses to nothing.
    embedded.goalWidth = std::max(1, static_cast<int>(shown.width() * kTwipsPerUnit));
    embedded.goalHeight = std::max(1, static_cast<int>(shown.height() * kTwipsPerUnit));
    return embedded;
}

// Lists as the entry's own: bullets and numbers, the text hanging behind them.
QTextListFormat ListFormatOf(const QTextList& list)
{
    QTextListFormat format;
    switch (list.format().style()) {
    case QTextListFormat::ListDisc:
    case QTextListFormat::ListCircle:
    // Circle and square bullets both become the disc; every style not named here, decimal
    // included, becomes numbered.
    case QTextListFormat::ListSquare: format.setStyle(QTextListFormat::ListDisc); break;
    case QTextListFormat::ListLowerAlpha: format.setStyle(QTextListFormat::ListLowerAlpha); break;
    case QTextListFormat::ListUpperAlpha: format.setStyle(QTextListFormat::ListUpperAlpha); break;
    case QTextListFormat::ListLowerRoman: format.setStyle(QTextListFormat::ListLowerRoman); break;
    case QTextListFormat::ListUpperRoman: format.setStyle(QTextListFormat::ListUpperRoman); break;
    default: format.setStyle(QTextListFormat::ListDecimal); break;
    }
    // The list adds no indent level of its own; the indents come from the paragraph format set in
    // InsertHtml.
    format.setIndent(0);
    return format;
}

} // namespace

void InsertHtml(QTextCursor& cursor, const QString& html, int widest)
{
    QTextDocument* target = cursor.document();
    // With no point size the font is in pixels, converted at 0.75 points per pixel: 16 pixels give
    // 12 points.
    const double bodyPoints = target->defaultFont().pointSizeF() > 0 ? target->defaultFont().pointSizeF()
                                                                      : target->defaultFont().pixelSize() * 0.75;
    QTextDocument page;
    page.setHtml(html);

    QTextDocument built;
    // Runs with no kept format then fall back to the entry's font instead of the page's.
    built.setDefaultFont(target->defaultFont());
    // Registered so the picture objects inserted below have a handler in this document.
    PictureObjectHandler::Register(&built);
    QTextCursor out(&built);
    const QTextList* pageList = nullptr;
    QTextList* list = nullptr;
    bool first = true;
    const auto inTable = [](const QTextBlock& block) { return block.isValid() && QTextCursor(block).currentTable(); };
    for (QTextBlock block = page.begin(); block.isValid(); block = block.next()) {
        // Qt puts an empty paragraph before and after a table, which its cells' lines need not.
        if (block.length() == 1 && !inTable(block) && (inTable(block.previous()) || inTable(block.next())))
            continue;
        QTextBlockFormat format;
        // Only the horizontal part of the alignment is kept.
        format.setAlignment(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
        const QTextList* inList = block.textList();
        if (inList)
            ApplyIndents(format, -200, 200, 0, true);
        // The empty block a new document already holds takes the first paragraph, so the paste
        // does not start with an empty paragraph.
        if (first)
            out.setBlockFormat(format);
        else
            out.insertBlock(format, QTextCharFormat());
        first = false;
        // Consecutive paragraphs of the same page list join one list. A paragraph of another list
        // starts a new one, and a paragraph outside any list ends the current one, so a list
        // interrupted by other text resumes as a new list.
        if (inList && inList == pageList) {
            list->add(out.block());
        } else if (inList) {
            list = out.createList(ListFormatOf(*inList));
            pageList = inList;
        } else {
            list = nullptr;
            pageList = nullptr;
        }
        const bool heading = block.blockFormat().headingLevel() > 0;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QTextCharFormat kept = KeptFormat(fragment.charFormat(), bodyPoints);
            // Headings are always bold; their size comes from the adjustment in KeptFormat.
            if (heading)
                kept.setFontWeight(QFont::Bold);
            if (fragment.charFormat().isImageFormat()) {
                const QTextImageFormat image = fragment.charFormat().toImageFormat();
                if (const auto picture = EmbeddedData(image.name()))
                    out.insertText(QString(QChar::ObjectReplacementCharacter),
                                   PictureCharFormat(PictureFrom(*picture, image, widest), kept));
                // Pictures that are not embedded data are skipped and leave nothing behind.
                continue;
            }
            QString text = fragment.text();
            // Object characters in the page's text are removed, so no bare object appears without
            // a picture format.
            text.remove(QChar::ObjectReplacementCharacter);
            out.insertText(text, kept);
        }
    }
    // The edit block makes the whole paste, including replacing the selection, one undo step.
    cursor.beginEditBlock();
    cursor.insertFragment(QTextDocumentFragment(&built));
    cursor.endEditBlock();
}

} // namespace quill::richtext
