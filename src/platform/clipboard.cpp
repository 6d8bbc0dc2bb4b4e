#include "platform/clipboard.h"

#include "platform/pictures/picture.h"
#include "platform/richedit/richedit.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <functional>
#include <memory>

namespace quill {

namespace {

// A scratch editor holding only the picture copies it the way any selection is copied, so
// that a paste reads it back exactly as the editor writes pictures.
void CopyPicture(const std::function<void(RichEdit&)>& insert)
{
    RichEdit scratch;
    insert(scratch);
    scratch.SelectAll();
    scratch.copy();
}

} // namespace

void PutPictureOnClipboard(const Picture& picture, const QSize& shown)
{
    CopyPicture([&](RichEdit& edit) { edit.InsertPicture(picture, shown); });
}

void PutImageOnClipboard(const QImage& image, const QSize& shown)
{
    CopyPicture([&](RichEdit& edit) { edit.InsertImage(image, shown); });
}

KeptClipboard::KeptClipboard()
{
    const QMimeData* held = QApplication::clipboard()->mimeData();
    if (!held)
        return;
    // A picture is kept as the image Qt makes of it, which every format of it comes from.
    if (held->hasImage())
        image_ = qvariant_cast<QImage>(held->imageData());
    for (const QString& format : held->formats())
        if (format != QLatin1String("application/x-qt-image"))
            formats_.emplace_back(format, held->data(format));
}

KeptClipboard::~KeptClipboard()
{
    if (formats_.empty() && image_.isNull()) {
        QApplication::clipboard()->clear();
        return;
    }
    auto back = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : formats_)
        back->setData(format, bytes);
    if (!image_.isNull())
        back->setImageData(image_);
    QApplication::clipboard()->setMimeData(back.release()); // the clipboard owns it
}

} // namespace quill
