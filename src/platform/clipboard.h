#pragma once

// Pictures on the clipboard, as the editor pastes them: rich text holding the picture, and a
// bitmap beside it for other programs. The clipboard is the user's: what a command passes
// through it is followed by what it held before.

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <utility>
#include <vector>

class QImage;

namespace quill {

class Picture;

// Replaces the clipboard's content by a loaded picture file: a JPEG or PNG keeps its bytes
// and a metafile its bytes and kind; other bitmaps go as PNG. It is shown at `shown` pixels
// when that is given.
void PutPictureOnClipboard(const Picture& picture, const QSize& shown = {});
// Replaces the clipboard's content by a bitmap, kept as PNG (transparency included).
void PutImageOnClipboard(const QImage& image, const QSize& shown = {});

// Keeps what the clipboard holds, every format it offers, and puts it back when it goes.
class KeptClipboard {
public:
    KeptClipboard();
    ~KeptClipboard();
    KeptClipboard(const KeptClipboard&) = delete;
    KeptClipboard& operator=(const KeptClipboard&) = delete;

private:
    std::vector<std::pair<QString, QByteArray>> formats_;
    QImage image_;
};

} // namespace quill
