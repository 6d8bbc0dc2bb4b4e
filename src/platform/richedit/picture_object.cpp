/*
 * Stores pictures in character formats and draws them as text objects. PictureCharFormat writes an
 * EmbeddedPicture into format properties, and PictureOf reads them back. The From* functions build
 * EmbeddedPictures from RTF, images or metafiles. The handler sizes each object with
 * ShownSizeTwips and draws it from one of two caches keyed by the picture's id property: decoded
 * bitmaps here, or the shared metafile cache. Register must run on a document before its pictures
 * can be laid out or drawn.
 */
#include "picture_object.h"

#include "text_format.h"

#include "platform/pictures/metafile_renderer.h"
#include "platform/pictures/picture.h"

#include <QAbstractTextDocumentLayout>
#include <QCache>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <atomic>

namespace quill::richtext {

namespace {

// An int, not a qlonglong: Qt finds a format among the document's by a hash in which an int
// property counts with its value but a qlonglong only with its type, so that formats that
// differ only in a qlonglong share one hash and each new picture was compared with every
// picture before it (20,000 pictures took 20 s to load).
std::atomic<int> nextPictureId{1};

constexpr double kMinSideTwips = 15;
// 15 twips is 1/96 inch at 1440 twips per inch, and the largest side is 20 × 1440 twips, which is
// 20 inches.
constexpr double kMaxSideTwips = 20 * 1440;

// Decoded bitmaps by picture identity; costs in kilobytes.
QCache<qlonglong, QImage>& DecodedBitmaps()
{
    // The budget of 96 × 1024 kilobytes is 96 MB of decoded bitmaps; Qt's cache evicts the least
    // recently used entries past it.
    static QCache<qlonglong, QImage> cache(96 * 1024);
    return cache;
}

bool IsBitmapKind(PictureKind kind)
{
    return kind == PictureKind::Png || kind == PictureKind::Jpeg;
}

QImage Decode(const EmbeddedPicture& picture)
{
    // Metafiles and empty data decode to a null image, which callers show as a placeholder.
    if (!IsBitmapKind(picture.kind) || picture.bytes.isEmpty())
        return {};
    try {
        return DecodeRaster(picture.kind == PictureKind::Png ? PictureFormat::Png : PictureFormat::Jpeg,
                            picture.bytes);
    } catch (const PictureError&) {
        return {}; // damaged data shows as a placeholder
    }
}

QImage Bitmap(const QTextFormat& format)
{
    const qlonglong id = format.property(PictureIdProperty).toLongLong();
    if (const QImage* cached = DecodedBitmaps().object(id))
        return *cached;
    QImage image = Decode(PictureOf(format));
    // Costs are whole kilobytes, at least 1, so a null image from damaged data is also cached and
    // not decoded again at each paint. A bitmap costing more than the whole budget is not kept by
    // QCache, but it is still returned.
    const qsizetype cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    DecodedBitmaps().insert(id, std::make_unique<QImage>(image).release(), cost); // the cache owns it
    return image;
}

} // namespace

QTextCharFormat PictureCharFormat(const EmbeddedPicture& picture, const QTextCharFormat& base)
{
    // Starting from base keeps the surrounding text's character format on the picture.
    QTextCharFormat format = base;
    format.setObjectType(PictureObjectType);
    format.setProperty(PictureKindProperty, static_cast<int>(picture.kind));
    format.setProperty(PictureDataProperty, picture.bytes);
    // Every call takes a new id, so two copies of the same bytes are cached separately. The mask
    // keeps the id non-negative when the counter wraps.
    format.setProperty(PictureIdProperty, nextPictureId++ & 0x7FFFFFFF);
    format.setProperty(PictureWidthProperty, picture.width);
    format.setProperty(PictureHeightProperty, picture.height);
    format.setProperty(PictureGoalWidthProperty, picture.goalWidth);
    format.setProperty(PictureGoalHeightProperty, picture.goalHeight);
    format.setProperty(PictureScaleXProperty, picture.scaleX);
    format.setProperty(PictureScaleYProperty, picture.scaleY);
    format.setProperty(PictureMappingProperty, picture.mapping);
    return format;
}

bool IsPicture(const QTextFormat& format)
{
    return format.objectType() == PictureObjectType;
}

EmbeddedPicture PictureOf(const QTextFormat& format)
{
    EmbeddedPicture picture;
    // The kind is clamped to 0..3, so an out-of-range value still reads as one of the stored
    // kinds.
    picture.kind = static_cast<PictureKind>(std::clamp(format.intProperty(PictureKindProperty), 0, 3));
    picture.bytes = format.property(PictureDataProperty).toByteArray();
    picture.width = format.intProperty(PictureWidthProperty);
    picture.height = format.intProperty(PictureHeightProperty);
    picture.goalWidth = format.intProperty(PictureGoalWidthProperty);
    picture.goalHeight = format.intProperty(PictureGoalHeightProperty);
    // Scales default to 100 percent when the format has none, so ShownSizeTwips leaves the size
    // unchanged.
    picture.scaleX = format.hasProperty(PictureScaleXProperty) ? format.intProperty(PictureScaleXProperty) : 100;
    picture.scaleY = format.hasProperty(PictureScaleYProperty) ? format.intProperty(PictureScaleYProperty) : 100;
    // Without a stored mapping, the default passed on to the metafile drawing is 8.
    picture.mapping = format.hasProperty(PictureMappingProperty) ? format.intProperty(PictureMappingProperty) : 8;
    return picture;
}

EmbeddedPicture FromRtf(rtf::Picture&& source)
{
    EmbeddedPicture picture;
    picture.width = source.width;
    picture.height = source.height;
    picture.goalWidth = source.goalWidth;
    picture.goalHeight = source.goalHeight;
    picture.scaleX = source.scaleX;
    picture.scaleY = source.scaleY;
    picture.mapping = source.metafileMapping;
    switch (source.kind) {
    case rtf::PictureKind::Png:
    case rtf::PictureKind::Jpeg:
    case rtf::PictureKind::Emf:
    case rtf::PictureKind::Wmf:
        // The kinds a document keeps, in the same order.
        picture.kind = static_cast<PictureKind>(source.kind);
        // The data is moved out of source, which is left without its bytes.
        picture.bytes = std::move(source.data);
        break;
    case rtf::PictureKind::Dib:
    case rtf::PictureKind::DeviceBitmap: {
        // Kept as PNG; bytes that are no bitmap (or one too large) leave a placeholder of the
        // picture's size.
        QImage image;
        try {
            image = source.kind == rtf::PictureKind::Dib ? DecodeDib(source.data)
                                                         : DecodeDeviceBitmap(source.data, source.width, source.height,
                                                                              source.widthBytes, source.bitsPerPixel);
        } catch (const PictureError&) {
        }
        // The kind is PNG even when decoding failed. The bytes are then empty and Decode returns a
        // null image, so a placeholder of the RTF width and height is shown.
        picture.kind = PictureKind::Png;
        if (!image.isNull()) {
            picture.bytes = EncodePng(image);
            picture.width = image.width();
            picture.height = image.height();
        }
        break;
    }
    }
    return picture;
}

EmbeddedPicture FromImage(const QImage& image)
{
    EmbeddedPicture picture;
    picture.kind = PictureKind::Png;
    picture.bytes = EncodePng(image);
    picture.width = image.width();
    picture.height = image.height();
    // Goal sizes follow the pixel size, so the picture is shown at one unit per pixel.
    picture.goalWidth = image.width() * static_cast<int>(kTwipsPerUnit);
    picture.goalHeight = image.height() * static_cast<int>(kTwipsPerUnit);
    return picture;
}

EmbeddedPicture FromMetafile(quill::PictureFormat format, const QByteArray& bytes)
{
    EmbeddedPicture picture;
    picture.kind = format == quill::PictureFormat::Wmf ? PictureKind::Wmf : PictureKind::Emf;
    picture.bytes = bytes;
    const QSize himetric = MetafileSizeHimetric(format, bytes);
    picture.width = himetric.width();
    picture.height = himetric.height();
    // Himetric to twips uses 1440/2540 in integer arithmetic, which truncates: 2540 gives 1440,
    // and 1000 gives 566.
    picture.goalWidth = himetric.width() * 1440 / 2540;
    picture.goalHeight = himetric.height() * 1440 / 2540;
    return picture;
}

QSizeF NativeSizeTwips(const EmbeddedPicture& picture)
{
    QSizeF native;
    if (IsBitmapKind(picture.kind)) {
        native = QSizeF(picture.width, picture.height) * kTwipsPerUnit;
        // Stored sizes of zero fall back to decoding the bytes for their pixel size.
        if (native.isEmpty())
            native = QSizeF(Decode(picture).size()) * kTwipsPerUnit;
    } else {
        QSizeF himetric(picture.width, picture.height);
        // Metafiles with no stored size are measured from their bytes.
        if (himetric.isEmpty())
            himetric = MetafileSizeHimetric(picture.kind == PictureKind::Emf ? PictureFormat::Emf : PictureFormat::Wmf,
                                            picture.bytes);
        native = himetric * (1440.0 / 2540.0);
    }
    // When no size can be found, 32 × 32 units are used, so the picture still takes visible space.
    return native.isEmpty() ? QSizeF(32, 32) * kTwipsPerUnit : native;
}

QSizeF ShownSizeTwips(const EmbeddedPicture& picture)
{
    double width = picture.goalWidth;
    double height = picture.goalHeight;
    // A missing or non-positive goal side falls back to that side of the native size; a positive
    // one is kept.
    if (width <= 0 || height <= 0) {
        const QSizeF native = NativeSizeTwips(picture);
        if (width <= 0)
            width = native.width();
        if (height <= 0)
            height = native.height();
    }
    width = width * picture.scaleX / 100.0;
    height = height * picture.scaleY / 100.0;
    // A picture larger than the largest shown is made smaller with its shape kept.
    const double over = std::max({width / kMaxSideTwips, height / kMaxSideTwips, 1.0});
    // Example: 57600 × 28800 twips is twice the largest side, so over is 2 and the result is 28800
    // × 14400. Each side is then raised to at least 15 twips.
    return QSizeF(std::max(width / over, kMinSideTwips), std::max(height / over, kMinSideTwips));
}

QSizeF PictureObjectHandler::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    // Twips are converted back to the document's units for layout.
    return ShownSizeTwips(PictureOf(format)) / kTwipsPerUnit;
}

void PictureObjectHandler::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                      const QTextFormat& format)
{
    const auto kind = static_cast<PictureKind>(format.intProperty(PictureKindProperty));
    if (kind == PictureKind::Emf || kind == PictureKind::Wmf) {
        // A metafile its library rejects shows the placeholder; its bytes stay as they are.
        const EmbeddedPicture picture = PictureOf(format);
        // Metafiles are drawn through the shared cache under the same id that keys the bitmap
        // cache.
        if (!MetafileCache::Shared().Draw(*painter, rect, format.property(PictureIdProperty).toLongLong(),
                                          kind == PictureKind::Emf ? PictureFormat::Emf : PictureFormat::Wmf,
                                          picture.bytes, picture.mapping))
            DrawPicturePlaceholder(*painter, rect);
        return;
    }
    const QImage image = Bitmap(format);
    if (image.isNull()) {
        DrawPicturePlaceholder(*painter, rect);
        return;
    }
    // Smooth scaling is turned on only for this drawing; save and restore keep the painter's other
    // state for the text drawn after it.
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(rect, image);
    painter->restore();
}

void PictureObjectHandler::Register(QTextDocument* document)
{
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    // A second call on the same document registers nothing, so callers may register before every
    // use.
    if (!layout->handlerForObject(PictureObjectType))
        layout->registerHandler(PictureObjectType, new PictureObjectHandler(document));
}

} // namespace quill::richtext
