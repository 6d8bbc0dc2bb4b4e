/*
 * Paints the rows of the search results. ResultRowPainter copies the folder image from the shared
 * list into its own list once, and then each row gets the background from DrawRowBackground, that
 * marker at 4,4 and the text 25 pixels in, cut with an ellipsis.
 */
#include "search/result_row.h"

#include "platform/drawtext.h"
#include "ui/gradient.h"
#include "ui/shapes.h"

#include <QPainter>

namespace quill {

using namespace resultcolors;

namespace {

void FillRegion(QPainter& canvas, const QRegion& region, TColor color)
{
    for (const QRect& rect : region)
        canvas.fillRect(rect, ToQColor(color));
}

} // namespace

ResultRowPainter::ResultRowPainter(const TImageList& images)
{
    const QImage folder = images.Image(kResultRowImage);
    // Without the image the marker list stays empty and rows show only background and text.
    if (folder.isNull())
        return;
    QImage onWhite(folder.size(), QImage::Format_RGB32);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0, folder);
    painter.end();
    // The image is flattened onto white and white is then masked out, so pixels that were
    // transparent in the folder turn transparent again.
    marker_.AddMasked(onWhite, clWhite);
}

void DrawRowBackground(QPainter& canvas, const QRect& R, bool selected)
{
    if (!selected) {
        canvas.fillRect(R, ToQColor(kBackground));
        return;
    }
    canvas.save();
    // An existing clip is intersected, so the rounded corners never paint outside what the caller
    // already clipped to.
    canvas.setClipRegion(RoundRectRegion(R, 5, 5), canvas.hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    DrawGradient(canvas, R, {kCream, kCream, kAmber}, false);
    // The outline ends one pixel inside the row's bottom-right corner.
    FillRegion(canvas, RoundFrameRegion(QRect(R.x(), R.y(), R.width() - 1, R.height() - 1), 5, 1), kOutline);
    canvas.restore();
}

void ResultRowPainter::Draw(QPainter& canvas, const QRect& R, const QString& text, bool selected) const
{
    canvas.save();
    DrawRowBackground(canvas, R, selected);
    marker_.Draw(canvas, R.x() + 4, R.y() + 4, 0);
    canvas.setPen(ToQColor(clBlack));
    QRect T(QPoint(R.x() + 25, R.y() + 4), QPoint(R.right(), R.bottom()));
    DrawText(canvas, text, T, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    canvas.restore();
}

} // namespace quill
