/*
 * Prints an entry through a QPainter and the editor's own page layout. PrintSelection opens the
 * job and lets an optional heading, such as DayHeading, draw on the first page and report the
 * height it used. It then asks the editor to lay out the selection page by page until the layout
 * stops advancing. A local guard ends the painter on every exit, and FormatRangeDone runs on both
 * the normal path and the throwing one.
 */
#include "editor/printing.h"

#include "platform/richedit/richedit.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrinter>

namespace quill {

QString PrintJobTitle(const QString& day)
{
    return QStringLiteral("My Journal Entry For ") + day;
}

QRect PrintMarginRect(const QPrinter& printer)
{
    const int left = 190;
    const int top = 150;
    const int right = printer.width() - 180;
    const int bottom = printer.height() - 100;
    // Example: a printer 2480 pixels wide and 3508 high gives a rectangle at (190, 150) that is
    // 2110 wide and 3258 high.
    return QRect(left, top, right - left, bottom - top);
}

std::function<int(QPainter&, const QRect&)> DayHeading(const QString& day, const QFont& headerFont)
{
    QFont font = headerFont;
    // A font sized in pixels is turned into points at 96 pixels per inch, so 16 px becomes 12 pt.
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return [day, font](QPainter& painter, const QRect& page) {
        painter.save();
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QRect drawn = painter.boundingRect(page, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, day);
        painter.drawText(page, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, day);
        painter.restore();
        // The entry's text begins half a line below it.
        return drawn.height() * 3 / 2;
    };
}

void PrintSelection(RichEdit& editor, QPrinter& printer, const QString& title,
                    const std::function<int(QPainter&, const QRect&)>& heading)
{
    QPainter painter;
    BeginPrintJob(painter, printer, title);
    // From here on the job is ended whatever happens.
    struct JobEnd {
        QPainter& painter;
        ~JobEnd()
        {
            QCoreApplication::processEvents();
            painter.end();
            QCoreApplication::processEvents();
        }
    } jobEnd{painter};

    const QRect area = PixelsToTwips(editor.PageRect(), printer.logicalDpiX(), printer.logicalDpiY());
    // The heading draws in the editor's page rectangle in pixels, while the layout areas are in
    // twips; only the first page's area is narrowed below the heading.
    const QRect firstArea = heading ? BelowHeading(area, heading(painter, editor.PageRect()), printer.logicalDpiY()) : area;
    int from = editor.SelStart();
    const int to = from + editor.SelLength();
    const int first = from;
    QCoreApplication::processEvents();
    try {
        while (from < to) {
            const int next = editor.FormatRange(&painter, from == first ? firstArea : area, from, to);
            // Printing stops when the layout reports an error, reaches the end, or does not move
            // forward; without this check the same page would repeat forever.
            if (next < 0 || next >= to || next <= from)
                break;
            printer.newPage();
            from = next;
        }
    } catch (...) {
        editor.FormatRangeDone();
        throw;
    }
    editor.FormatRangeDone();
}

void WaitForPrintJob(const QPrinter& printer)
{
    while (printer.printerState() == QPrinter::Active)
        QCoreApplication::processEvents();
}

} // namespace quill
