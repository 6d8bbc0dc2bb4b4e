/*
 * Turns an entry's RTF pictures into files: MakePictureFile names each one and works out its size
 * in the editor, and PictureFileBytes produces the bytes. A JPEG or other bitmap keeps its stored
 * bytes, and a metafile is drawn into a PNG. A picture that has no bytes, or a metafile that
 * cannot be drawn, becomes the editor's placeholder at the shown size.
 */
#include "picture_files.h"

#include "platform/pictures/metafile_renderer.h"
#include "platform/pictures/picture.h"
#include "platform/richedit/text_format.h"
#include "storage/rounding.h"

#include <QPainter>

#include <algorithm>

namespace quill::tool {

namespace {

using richtext::PictureKind;

bool IsMetafile(PictureKind kind)
{
    return kind == PictureKind::Emf || kind == PictureKind::Wmf;
}

// Twice the shown size, as long as a picture may be that large.
QSize DrawnPixels(const QSize& shown)
{
    // For a shown size of 100 by 50, this gives 4 × 5000 = 20000, which is the pixel count at
    // twice the size. Doubling is used only if both that count and the doubled longer side are
    // within the limits; otherwise the shown size is kept.
    const qint64 doubled = 4 * static_cast<qint64>(shown.width()) * shown.height();
    const int factor = doubled <= kMaxPicturePixels && 2 * std::max(shown.width(), shown.height()) <= kMaxPictureSide ? 2 : 1;
    return shown * factor;
}

QByteArray Placeholder(const QSize& shown)
{
    QImage image(shown, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    DrawPicturePlaceholder(painter, QRectF(QPointF(), QSizeF(shown)));
    // The painter is ended before the image is encoded, so every stroke is in the image.
    painter.end();
    return EncodePng(image);
}

} // namespace

PictureFile MakePictureFile(rtf::Picture&& picture, const std::string& stem, std::size_t number)
{
    PictureFile file;
    file.picture = richtext::FromRtf(std::move(picture));
    file.shown = ShownPixels(file.picture);
    // Stem "2024-03-05", number 2 and a JPEG with bytes give "2024-03-05-2.jpg".
    file.name = stem + '-' + std::to_string(number) + '.' + PictureFileExtension(file.picture);
    return file;
}

const char* PictureFileExtension(const richtext::EmbeddedPicture& picture)
{
    // A JPEG without bytes gets "png", which matches the placeholder PNG that PictureFileBytes
    // makes for it.
    return picture.kind == PictureKind::Jpeg && !picture.bytes.isEmpty() ? "jpg" : "png";
}

QSize ShownPixels(const richtext::EmbeddedPicture& picture)
{
    const QSizeF pixels = richtext::ShownSizeTwips(picture) / richtext::kTwipsPerUnit;
    // Each side is at least 1, so a picture shown at size zero still gets a 1 by 1 placeholder.
    return QSize(std::max(1, RoundToInt(pixels.width())), std::max(1, RoundToInt(pixels.height())));
}

QByteArray PictureFileBytes(const PictureFile& file)
{
    const richtext::EmbeddedPicture& picture = file.picture;
    if (!IsMetafile(picture.kind))
        return picture.bytes.isEmpty() ? Placeholder(file.shown) : picture.bytes;
    const auto drawing = MetafileDrawing::Make(picture.kind == PictureKind::Emf ? PictureFormat::Emf : PictureFormat::Wmf,
                                               picture.bytes, picture.mapping);
    if (!drawing)
        return Placeholder(file.shown);
    return EncodePng(drawing->Rasterize(DrawnPixels(file.shown)));
}

} // namespace quill::tool
