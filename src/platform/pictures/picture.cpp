/*
 * Turns picture bytes into QImages and declared sizes, refusing sizes beyond the limits through
 * CheckPictureSize before handing the bytes to a reader. Picture::FromBytes picks a format by
 * content (PictureFormatOf), else by extension; a metafile is only checked by its header and
 * declared size, while a raster is decoded by DecodeRaster, which first reads the PNG chunks, BMP
 * layout or GIF screen itself and then calls ReadWithQt. ForEntry then reduces a large or
 * EXIF-turned bitmap and re-encodes it as JPEG or PNG. Every failure is a PictureError whose text
 * the user sees.
 */
#include "picture.h"

#include "byte_fields.h"
#include "dib_layout.h"
#include "metafile_records.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QtEndian>

namespace quill {

using fields::I16;
using fields::I32;
using fields::U16;
using fields::U32;

namespace {

QImage ReadWithQt(QByteArrayView bytes, const char* format)
{
    // fromRawData wraps the view's bytes without copying, so `bytes` must stay alive until read()
    // returns.
    QByteArray copy = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // size() reads only the header, so an oversized declared picture throws here before read()
    // allocates it; an invalid size skips the check and leaves the failure to read().
    const QSize size = reader.size();
    if (size.isValid())
        CheckPictureSize(size.width(), size.height());
    return reader.read();
}

// The pixels at 96 to the inch of a metafile's declared size; empty when it declares none.
QSize DeclaredPixels(PictureFormat format, QByteArrayView bytes)
{
    // Placeable header: left, top, right and bottom at 6 to 12, units per inch at 14; a box 1440
    // wide at 1440 to the inch gives 96 pixels. A zero unit falls through instead of dividing by
    // it.
    if (format == PictureFormat::Wmf && bytes.size() >= 22 && U32(bytes, 0) == kPlaceableKey && U16(bytes, 14) > 0) {
        const int inch = U16(bytes, 14);
        return QSize((I16(bytes, 10) - I16(bytes, 6)) * 96 / inch, (I16(bytes, 12) - I16(bytes, 8)) * 96 / inch);
    }
    // Himetric is 0.01 mm, so 2540 is an inch: 25400 gives 960 pixels. An empty QSize is -1 x -1,
    // which truncates to 0 x 0 here.
    const QSize himetric = MetafileSizeHimetric(format, bytes);
    return QSize(himetric.width() * 96 / 2540, himetric.height() * 96 / 2540);
}

} // namespace

void CheckPictureSize(qint64 width, qint64 height)
{
    // The sides are tested first; 8192 x 8192 is exactly kMaxPicturePixels and passes, while 32767
    // x 32767 passes the side test but fails the pixel count.
    if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels)
        throw PictureError("Picture is too large (" + std::to_string(width) + " x " + std::to_string(height) + " pixels)");
}

// Whether every chunk of a PNG up to its end fits in the bytes there are, and its header's
// size is one we draw. A chunk that claims more has libpng allocate what it claims (a
// 281-byte file once took 1.8 GB) before it finds the bytes missing.
static bool PngChunksFit(QByteArrayView bytes)
{
    // The caller has already matched the 8-byte signature.
    qsizetype at = 8; // the signature
    bool first = true;
    // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC: 12 bytes around its
    // data.
    while (at + 12 <= bytes.size()) {
        const quint32 length = qFromBigEndian<quint32>(bytes.data() + at);
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        // The loop condition keeps the remaining count non-negative, so this unsigned comparison
        // is exact.
        if (length > quint32(bytes.size() - at - 12))
            return false;
        // Only the first chunk's size is checked: IHDR's width and height are the first two fields
        // of its data, at +8 and +12.
        if (first && type == "IHDR" && length >= 8)
            CheckPictureSize(qFromBigEndian<quint32>(bytes.data() + at + 8),
                             qFromBigEndian<quint32>(bytes.data() + at + 12));
        // Bytes after IEND are not examined.
        if (type == "IEND")
            return true;
        first = false;
        at += 12 + qsizetype(length);
    }
    // Without IEND the chunks must end exactly at the end of the bytes; a trailing piece shorter
    // than 12 bytes fails.
    return at == bytes.size();
}

QImage DecodeRaster(PictureFormat format, QByteArrayView bytes)
{
    switch (format) {
    case PictureFormat::Jpeg:
        return DecodeJpeg(bytes);
    case PictureFormat::Png: {
        // A bad signature or an overlong chunk yields a null image, which becomes the error below.
        QImage image = bytes.startsWith("\x89PNG\r\n\x1a\n") && PngChunksFit(bytes) ? ReadWithQt(bytes, "PNG") : QImage();
        if (image.isNull())
            throw PictureError("Bitmap image is not valid");
        return image;
    }
    case PictureFormat::Bmp: {
        // The header is read here first: Qt's reader refuses some sizes without saying why,
        // and makes the whole bitmap before it finds that the file holds too few bits.
        if (bytes.size() >= 14) {
            // The DIB follows the 14-byte file header; when its layout cannot be read, Qt's reader
            // alone decides.
            if (const auto layout = ReadDibLayout(bytes.sliced(14))) {
                CheckPictureSize(layout->width, layout->height);
                // The file header's field at 10 is where the bits start; an offset past the end
                // makes the room negative, so any bits fail.
                if (layout->bitsSize > bytes.size() - qint64(U32(bytes, 10)))
                    throw PictureError("Bitmap image is not valid");
            }
        }
        QImage image = ReadWithQt(bytes, "BMP");
        if (image.isNull())
            throw PictureError("Bitmap image is not valid");
        return image;
    }
    case PictureFormat::Gif: {
        // The logical screen's width and height sit at 6 and 8; a shorter file goes to Qt
        // unchecked.
        if (bytes.startsWith("GIF") && bytes.size() >= 10)
            CheckPictureSize(U16(bytes, 6), U16(bytes, 8)); // the logical screen
        QImage image = ReadWithQt(bytes, "GIF");
        if (image.isNull())
            throw PictureError("GIF encoded data is corrupt");
        return image;
    }
    case PictureFormat::Other: {
        QImage image = ReadWithQt(bytes, nullptr);
        if (image.isNull())
            throw PictureError("Bitmap image is not valid");
        return image;
    }
    // Metafiles are never rasters: they leave the switch for the error below.
    case PictureFormat::Emf:
    case PictureFormat::Wmf:
        break;
    }
    throw PictureError("Metafile is not valid");
}

std::optional<PictureFormat> PictureFormatOf(QByteArrayView bytes)
{
    if (bytes.startsWith("\xFF\xD8\xFF"))
        return PictureFormat::Jpeg;
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return PictureFormat::Png;
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return PictureFormat::Gif;
    // "BM" alone is not enough: at least 26 bytes are required.
    if (bytes.startsWith("BM") && bytes.size() >= 26)
        return PictureFormat::Bmp;
    // EMF is tried before WMF, and both after the raster signatures.
    for (const PictureFormat metafile : {PictureFormat::Emf, PictureFormat::Wmf})
        if (IsValidMetafile(metafile, bytes))
            return metafile;
    // What Qt's plugins read that says what it is in its first bytes; formats that say
    // little or nothing of themselves (TGA, WBMP, ICO) are known by their name only.
    const bool webp = bytes.size() >= 12 && bytes.startsWith("RIFF") && bytes.sliced(8, 4) == "WEBP";
    const bool tiff = bytes.startsWith("II*\0") || bytes.startsWith("MM\0*");
    const bool mng = bytes.startsWith("\x8aMNG\r\n\x1a\n");
    if (webp || tiff || mng || bytes.startsWith("icns"))
        return PictureFormat::Other;
    return std::nullopt;
}

QStringList PictureFilePatterns()
{
    // The five built-in patterns lead the list; each format Qt reads is added once, lowercased,
    // without SVG, and the metafiles come last.
    QStringList patterns{QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"),
                         QStringLiteral("*.gif"), QStringLiteral("*.bmp")};
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString pattern = QStringLiteral("*.") + QString::fromLatin1(format).toLower();
        if (format != "svg" && format != "svgz" && !patterns.contains(pattern))
            patterns << pattern;
    }
    patterns << QStringLiteral("*.emf") << QStringLiteral("*.wmf");
    return patterns;
}

QImage DecodeDib(QByteArrayView bytes)
{
    // A file header in front of the DIB makes it a BMP file that Qt's reader takes; the bits
    // start behind the info header, its colour masks and its colours.
    const std::optional<DibLayout> layout = ReadDibLayout(bytes);
    // A layout whose bits would start past the end gives a null image.
    if (!layout || layout->bitsOffset > bytes.size())
        return {};
    CheckPictureSize(layout->width, layout->height);
    if (layout->bitsSize > bytes.size() - layout->bitsOffset)
        return {}; // bits missing: Qt's reader would make the whole bitmap first
    // A 14-byte file header is built: "BM", the total size, four reserved zero bytes and the bits'
    // offset, which moves by 14 (an offset of 1064 into the DIB is written as 1078).
    constexpr qsizetype kFileHeaderSize = 14;
    QByteArray file;
    file.reserve(kFileHeaderSize + bytes.size());
    file.append("BM", 2);
    char field[4];
    qToLittleEndian(static_cast<std::uint32_t>(kFileHeaderSize + bytes.size()), field);
    file.append(field, 4);
    file.append(4, '\0');
    qToLittleEndian(static_cast<std::uint32_t>(kFileHeaderSize + layout->bitsOffset), field);
    file.append(field, 4);
    file.append(bytes.data(), bytes.size());
    // `file` lives through the call, so the unowned wrapping in ReadWithQt holds.
    return ReadWithQt(file, "BMP");
}

QImage DecodeDeviceBitmap(QByteArrayView bits, int width, int height, int widthBytes, int bitsPerPixel)
{
    if (width <= 0 || height <= 0 || (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32))
        return {};
    CheckPictureSize(width, height);
    // Bytes a row needs: 100 pixels at 24 bits take 300, at 1 bit (100 + 7) / 8 = 13.
    const int minimum = (width * bitsPerPixel + 7) / 8;
    // With no stride given, rows are padded to an even count: 13 becomes 14.
    if (widthBytes == 0)
        widthBytes = (minimum + 1) / 2 * 2; // rows of device bitmaps are word aligned
    // The product is taken in 64 bits so a large stride times height cannot overflow int.
    if (widthBytes < minimum || static_cast<qint64>(widthBytes) * height > bits.size())
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    // A null image here means the allocation failed.
    if (image.isNull())
        return {};
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const unsigned char*>(bits.data()) + static_cast<qsizetype>(y) * widthBytes;
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            switch (bitsPerPixel) {
            case 1:
                // The most significant bit is the leftmost pixel; a set bit is white.
                out[x] = (row[x / 8] >> (7 - x % 8)) & 1 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
                break;
            case 24:
                // Each pixel's bytes are blue, green, red; at 32 bits the fourth byte is ignored.
                out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
                break;
            case 32:
                out[x] = qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
                break;
            default:
                return {};
            }
        }
    }
    return image;
}

QByteArray EncodePng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool IsMetafile(PictureFormat format)
{
    return format == PictureFormat::Emf || format == PictureFormat::Wmf;
}

bool IsValidMetafile(PictureFormat format, QByteArrayView bytes)
{
    if (format == PictureFormat::Emf)
        return bytes.size() >= 88 && U32(bytes, 0) == 1 && U32(bytes, 40) == kEmfSignature;
    if (format != PictureFormat::Wmf)
        return false;
    qsizetype start = 0;
    if (bytes.size() >= 22 && U32(bytes, 0) == kPlaceableKey)
        start = 22;
    // The metafile header is 18 bytes, after the placeable header when there is one.
    if (bytes.size() < start + 18)
        return false;
    const std::uint16_t type = U16(bytes, start);
    // Type 1 or 2, and a header size of 9 words.
    return (type == 1 || type == 2) && U16(bytes, start + 2) == 9;
}

QSize MetafileSizeHimetric(PictureFormat format, QByteArrayView bytes)
{
    if (format == PictureFormat::Emf && IsValidMetafile(format, bytes)) {
        // The frame's left, top, right and bottom are at 24 to 36 in 0.01 mm; subtracting in 64
        // bits avoids overflow.
        const qint64 width = static_cast<qint64>(I32(bytes, 32)) - I32(bytes, 24);
        const qint64 height = static_cast<qint64>(I32(bytes, 36)) - I32(bytes, 28);
        // A side of 10,000,000 or more (100 m) counts as no declared size.
        if (width > 0 && height > 0 && width < 10000000 && height < 10000000)
            return QSize(static_cast<int>(width), static_cast<int>(height));
    }
    if (format == PictureFormat::Wmf && bytes.size() >= 22 && U32(bytes, 0) == kPlaceableKey) {
        const int inch = U16(bytes, 14);
        const int width = I16(bytes, 10) - I16(bytes, 6);
        const int height = I16(bytes, 12) - I16(bytes, 8);
        if (inch > 0 && width > 0 && height > 0)
            return QSize(width * 2540 / inch, height * 2540 / inch);
    }
    return {};
}

void DrawPicturePlaceholder(QPainter& painter, const QRectF& rect)
{
    // The painter's state is restored afterwards, so the caller's pen, brush and hints are
    // untouched.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(rect, QColor(0xF0, 0xF0, 0xF0));
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), 0));
    painter.setBrush(Qt::NoBrush);
    // A zero-width pen is cosmetic; shrinking by one keeps the right and bottom edges inside
    // `rect`.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

namespace {

// The kind a file's name gives it, for content that no reader knows.
std::optional<PictureFormat> FormatOfExtension(const QString& lower)
{
    if (lower == u"gif")
        return PictureFormat::Gif;
    if (lower == u"jpg" || lower == u"jpeg")
        return PictureFormat::Jpeg;
    if (lower == u"bmp")
        return PictureFormat::Bmp;
    if (lower == u"png")
        return PictureFormat::Png;
    if (lower == u"emf")
        return PictureFormat::Emf;
    if (lower == u"wmf")
        return PictureFormat::Wmf;
    // Any other extension is accepted only when one of Qt's readers lists it.
    if (PictureFilePatterns().contains(QStringLiteral("*.") + lower))
        return PictureFormat::Other;
    return std::nullopt;
}

// Whether a JPEG says by its EXIF orientation that it is to be shown turned or mirrored.
bool IsTurned(QByteArrayView jpeg)
{
    QByteArray copy = QByteArray::fromRawData(jpeg.data(), jpeg.size());
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // Bytes Qt cannot read count as upright.
    return reader.canRead() && reader.transformation() != QImageIOHandler::TransformationNone;
}

QByteArray EncodeJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

} // namespace

Picture Picture::LoadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PictureError(QStringLiteral("Cannot open file %1").arg(path).toStdString());
    return FromBytes(file.readAll(), QFileInfo(path).suffix());
}

Picture Picture::FromBytes(QByteArray bytes, const QString& extension)
{
    Picture picture;
    // Content wins over the name; the extension is consulted only when no signature matches.
    std::optional<PictureFormat> format = PictureFormatOf(bytes);
    if (!format)
        format = FormatOfExtension(extension.toLower());
    if (!format)
        throw PictureError(QStringLiteral("Unknown picture file extension (.%1)").arg(extension).toStdString());
    picture.format_ = *format;
    picture.bytes_ = std::move(bytes);
    // Metafiles are not decoded here: bitmap_ stays null, and only the header and declared size
    // are checked.
    if (IsMetafile(picture.format_)) {
        if (!IsValidMetafile(picture.format_, picture.bytes_))
            throw PictureError("Metafile is not valid");
        const QSize pixels = DeclaredPixels(picture.format_, picture.bytes_);
        CheckPictureSize(pixels.width(), pixels.height());
        return picture;
    }
    picture.bitmap_ = DecodeRaster(picture.format_, picture.bytes_);
    // Only a GIF with an alpha channel counts as transparent.
    picture.transparent_ = picture.format_ == PictureFormat::Gif && picture.bitmap_.hasAlphaChannel();
    picture.turned_ = picture.format_ == PictureFormat::Jpeg && IsTurned(picture.bytes_);
    return picture;
}

Picture Picture::ForEntry(int longestSide) const
{
    // Metafiles are returned unchanged.
    if (bitmap_.isNull())
        return *this;
    const bool large = std::max(bitmap_.width(), bitmap_.height()) > longestSide;
    if (!large && !turned_)
        return *this;
    Picture kept;
    QImage image = bitmap_;
    // The stored bytes are read again with autoTransform; if that read fails, the unturned bitmap
    // is used.
    if (turned_) {
        // Qt's reader turns the photo as its EXIF orientation says.
        QByteArray copy = QByteArray::fromRawData(bytes_.constData(), bytes_.size());
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, "jpeg");
        reader.setAutoTransform(true);
        const QImage turned = reader.read();
        if (!turned.isNull())
            image = turned;
    }
    // 4000 x 3000 with a limit of 2048 becomes 2048 x 1536.
    if (std::max(image.width(), image.height()) > longestSide)
        image = image.scaled(longestSide, longestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    kept.transparent_ = transparent_;
    // The JPEG is decoded again from the encoded bytes, so the bitmap matches what is stored; a
    // GIF, BMP or other bitmap becomes a PNG.
    if (format_ == PictureFormat::Jpeg) {
        kept.format_ = PictureFormat::Jpeg;
        kept.bytes_ = EncodeJpeg(image, 90);
        kept.bitmap_ = DecodeJpeg(kept.bytes_);
    } else {
        kept.format_ = PictureFormat::Png;
        kept.bytes_ = EncodePng(image);
        kept.bitmap_ = image;
    }
    return kept;
}

QSize Picture::Size() const
{
    if (!bitmap_.isNull())
        return bitmap_.size();
    // For a metafile this is its declared size at 96 pixels per inch.
    return DeclaredPixels(format_, bytes_);
}

} // namespace quill
