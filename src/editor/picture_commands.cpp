/*
 * Puts pictures and file links into the editor. A picture file is loaded and shaped for the entry,
 * sized by FitToPage, and placed on the clipboard, either as its own bytes or as a bitmap from
 * InsertedBitmap, then pasted; a KeptClipboard puts the user's clipboard back afterwards. Dropped
 * files are sorted by their first bytes into pictures and links. File links write spaces as "%"
 * through FileLinkText, and LinkTarget turns them back only for "file:" links. ResizePicture
 * rescales a picture already in the text, starting from its natural size.
 */
#include "editor/picture_commands.h"

#include "editor/clipboard_commands.h"
#include "platform/clipboard.h"
#include "platform/pictures/picture.h"
#include "platform/richedit/richedit.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <algorithm>

namespace quill {

namespace {

// LinkTarget compares this without regard to case, so "FILE:" links are decoded too.
const QString kFileScheme = QStringLiteral("file:");

} // namespace

QImage InsertedBitmap(const QImage& bitmap, bool transparent)
{
    // A null bitmap and an opaque one both go out as 24-bit colour; the null check also keeps the
    // bottom-left lookup below from reading a picture that has no rows.
    if (!transparent || bitmap.isNull())
        return bitmap.convertToFormat(QImage::Format_RGB888);
    // The colour of the bottom-left pixel is the one left out. It is compared with its
    // transparency, so that where that pixel is transparent exactly the picture's own
    // transparent pixels go, and an opaque pixel of the same colour stays.
    QImage image = bitmap.convertToFormat(QImage::Format_ARGB32);
    const QRgb key = image.pixel(0, image.height() - 1);
    for (int y = 0; y < image.height(); ++y) {
        // Each scan line is treated as an array of QRgb, which holds because the image was just
        // converted to ARGB32, so pixels are cleared in place.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if (line[x] == key || qAlpha(line[x]) == 0)
                line[x] = qRgba(0, 0, 0, 0);
    }
    return image;
}

QSize FitToPage(const QSize& pixels, const RichEdit& editor)
{
    const int widest = editor.WidestPicture();
    // Only a picture wider than the widest allowed is shrunk. An empty size comes back unchanged,
    // so the division below never divides by a zero width.
    if (pixels.width() <= widest || pixels.isEmpty())
        return pixels;
    // Example: 4000×3000 with a widest of 1000 gives 1000×750. The product is taken in 64 bits so
    // it cannot overflow int, and the height never drops below 1.
    return QSize(widest, std::max(1, static_cast<int>(static_cast<qint64>(pixels.height()) * widest / pixels.width())));
}

void InsertPictureFile(RichEdit& editor, const QString& path)
{
    QCoreApplication::processEvents();
    const Picture picture = Picture::LoadFromFile(path).ForEntry();
    const QSize shown = FitToPage(picture.Size(), editor);
    const KeptClipboard kept; // the picture passes through the clipboard
    const PictureFormat format = picture.Format();
    // Metafiles, JPEGs and PNGs go on the clipboard as loaded, with their own bytes. Any other
    // format is reduced to a bitmap first, and InsertedBitmap makes it transparent when the
    // picture says so.
    if (IsMetafile(format) || format == PictureFormat::Jpeg || format == PictureFormat::Png)
        PutPictureOnClipboard(picture, shown); // their own bytes: a photo stays a JPEG
    else
        PutImageOnClipboard(InsertedBitmap(picture.Bitmap(), picture.Transparent()), shown);
    QCoreApplication::processEvents();
    PasteFromClipboard(editor);
}

void ResizePicture(RichEdit& editor, int position, PictureSize size)
{
    const QSize natural = editor.NaturalPictureSize(position);
    // A picture with no natural size is left alone, and the entry is not marked modified.
    if (natural.isEmpty())
        return;
    switch (size) {
    // QSize division rounds to the nearest pixel, and the result is kept at least 1×1; a 1×1
    // picture at a quarter would otherwise become 0×0.
    case PictureSize::Quarter: editor.SetPictureSize(position, (natural / 4).expandedTo(QSize(1, 1))); break;
    case PictureSize::Half: editor.SetPictureSize(position, (natural / 2).expandedTo(QSize(1, 1))); break;
    case PictureSize::Whole: editor.SetPictureSize(position, natural); break;
    case PictureSize::FitToPage: editor.SetPictureSize(position, FitToPage(natural, editor)); break;
    }
    // The entry is marked modified after any of the sizes, also when the size did not change.
    editor.SetModified(true);
}

void InsertDroppedFiles(RichEdit& editor, const QStringList& paths)
{
    for (const QString& path : paths) {
        QFile file(path);
        // A file counts as a picture only if it opens and its first 4096 bytes are recognised as a
        // picture format; a file that cannot be opened becomes a link.
        const bool picture = file.open(QIODevice::ReadOnly) && PictureFormatOf(file.read(4096)).has_value();
        if (picture)
            InsertPictureFile(editor, path);
        else
            InsertFileLink(editor, path);
    }
}

QString FileLinkText(const QString& path)
{
    QString text = path;
    text.replace(u' ', u'%');
    return kFileScheme + text;
}

void InsertFileLink(RichEdit& editor, const QString& path)
{
    editor.ReplaceSelection(FileLinkText(path));
    editor.SelAttributes().SetLink(true);
}

QString LinkTarget(const QString& linkText)
{
    // Any other scheme, and text with no scheme, is returned as written.
    if (!linkText.startsWith(kFileScheme, Qt::CaseInsensitive))
        return linkText;
    QString target = linkText;
    target.replace(u'%', u' ');
    return target;
}

} // namespace quill
