#pragma once

// Pictures and links in an entry: a picture file inserted at the caret through the
// clipboard, a link to a file typed at the caret, and a clicked link opened.

#include <QSize>
#include <QString>
#include <QStringList>

class QImage;

namespace quill {

class RichEdit;

// Loads the picture file (read by its content), passes it through the clipboard and pastes
// it over the selection; the clipboard then holds again what it held. The entry counts as
// modified. The picture is kept as Picture::ForEntry makes it (a photo reduced to 2,048
// pixels and turned upright), and shown at a size that fits the page (FitToPage). A GIF with
// a transparent colour leaves out the colour of its bottom-left pixel; other bitmaps but
// PNGs are drawn opaque. A file the loader rejects fails with its message before the
// clipboard is touched.
void InsertPictureFile(RichEdit& editor, const QString& path);

// A picture's size that fits the editor's text and the page (RichEdit::WidestPicture), its
// shape kept.
QSize FitToPage(const QSize& pixels, const RichEdit& editor);

// Sizes of the editor's popup menu for the picture under the pointer.
enum class PictureSize { Quarter, Half, Whole, FitToPage };
// Shows the picture at `position` at that size of its own, or fitting the page, as a step
// that Undo takes back.
void ResizePicture(RichEdit& editor, int position, PictureSize size);

// Files dropped on the editor: pictures go in as Insert Picture puts them, any other file as
// a link to it as Insert Link makes it, one after the other at the caret. A picture that
// cannot be read fails with its reader's message.
void InsertDroppedFiles(RichEdit& editor, const QStringList& paths);

// The bitmap as inserted: 24 bits per pixel, or, when `transparent` is set, with the colour
// of its bottom-left pixel (and its own transparent pixels) left out.
QImage InsertedBitmap(const QImage& bitmap, bool transparent);

// "file:" and the path with every space written as "%".
QString FileLinkText(const QString& path);
// Replaces the selection by the link to `path`, as a step that cannot be undone, and
// switches the link attribute on at the caret behind it.
void InsertFileLink(RichEdit& editor, const QString& path);

// What a clicked link opens: a "file:" link with every "%" turned back into a space; any
// other address as it is written, so that percent-encoded addresses keep working.
QString LinkTarget(const QString& linkText);

} // namespace quill
