/*
 * Draws the two statistics pictures from JournalStatistics and a map of months. HeatLevel turns a
 * day's words into one of the five kHeatShades. YearHeatMap places days with SquareOf and finds
 * the day under the mouse with DayAt, its inverse, which both clicks and tool tips use.
 * WordsPerMonthChart uses one plot rectangle for painting and for tool tips, so a bar and its tip
 * agree. Both widgets repaint after each setter.
 */
#include "search/statistics_charts.h"

#include "platform/syscolors.h"
#include "ui/gradient.h"

#include <QHelpEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace quill {

namespace {

// The program's blue gradient, as in the header.
constexpr TColor kBarLight = 0x00FFB871; // RGB 113, 184, 255
constexpr TColor kBarDeep = 0x00D08410;  // RGB 16, 132, 208

// Counts are grouped as the system locale does; exactly one word is singular.
QString WordsText(std::int64_t words)
{
    return words == 1 ? QStringLiteral("1 word") : QStringLiteral("%1 words").arg(QLocale::system().toString(static_cast<qlonglong>(words)));
}

} // namespace

int HeatLevel(std::int64_t words, std::int64_t most)
{
    // A negative count is WordsOn's value for a day with no entry, and it gets the palest shade.
    if (words < 0)
        return 0;
    // A written day with no words, or a year with no words at all, still gets the first written
    // shade.
    if (most <= 0 || words == 0)
        return 1;
    // Rounds the quarter up: with most 100, 1 word gives (4+99)/100 = 1, 30 words give
    // (120+99)/100 = 2 and 100 words give 4; the clamp holds anything above most at 4.
    return static_cast<int>(std::clamp<std::int64_t>((4 * words + most - 1) / most, 1, 4));
}

// ---- heat map ------------------------------------------------------------------------

YearHeatMap::YearHeatMap(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
    setCursor(Qt::PointingHandCursor);
}

void YearHeatMap::SetYear(int year)
{
    year_ = year;
    update();
}

void YearHeatMap::SetFigures(const JournalStatistics* figures)
{
    // Only the pointer is kept, so the figures must outlive the map or be replaced by null first.
    figures_ = figures;
    update();
}

QRect YearHeatMap::SquareOf(const QDate& day) const
{
    if (!day.isValid() || day.year() != year_)
        return {};
    const int offset = QDate(year_, 1, 1).dayOfWeek() - 1; // Monday 0
    // The weekday of 1 January shifts every day: in a year starting on a Wednesday the offset is
    // 2, so 1 January has index 2 (column 0, row 2, at 30,40) and 8 January has index 9 (column 1,
    // row 2).
    const int index = day.dayOfYear() - 1 + offset;
    return {kLeft + (index / 7) * kCell, kTop + (index % 7) * kCell, kSquare, kSquare};
}

QDate YearHeatMap::DayAt(const QPoint& point) const
{
    // Points in the margins for day names or month names hit no day.
    if (point.x() < kLeft || point.y() < kTop)
        return {};
    const int column = (point.x() - kLeft) / kCell;
    const int row = (point.y() - kTop) / kCell;
    // A point in the 2-pixel gap after a square, or below the seventh row, hits nothing.
    if (row > 6 || (point.x() - kLeft) % kCell >= kSquare || (point.y() - kTop) % kCell >= kSquare)
        return {};
    const int offset = QDate(year_, 1, 1).dayOfWeek() - 1;
    // This inverts SquareOf; cells of the first column before 1 January and of the last column
    // after 31 December fall in another year and give an invalid date.
    const QDate day = QDate(year_, 1, 1).addDays(column * 7 + row - offset);
    return day.year() == year_ ? day : QDate();
}

void YearHeatMap::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    // The year's most words scales every shade; without figures every day reads as no entry.
    const std::int64_t most = figures_ ? figures_->MostWordsInYear(year_) : 0;
    painter.setPen(QColor(80, 80, 80));
    const QLocale locale = QLocale::system();
    for (int month = 1; month <= 12; ++month) {
        const QRect first = SquareOf(QDate(year_, month, 1));
        // Each month's name sits above the column of its first day, up to four cells wide.
        painter.drawText(QRect(first.x(), 0, 4 * kCell, kTop - 2), Qt::AlignLeft | Qt::AlignBottom,
                         locale.monthName(month, QLocale::ShortFormat));
    }
    // Only Monday, Wednesday and Friday are named, on rows 0, 2 and 4.
    for (int weekday : {1, 3, 5})
        painter.drawText(QRect(0, kTop + (weekday - 1) * kCell - 1, kLeft - 4, kCell), Qt::AlignRight | Qt::AlignVCenter,
                         locale.dayName(weekday, QLocale::ShortFormat));
    // One square for each of the 365 or 366 days of the shown year.
    for (QDate day(year_, 1, 1); day.isValid() && day.year() == year_; day = day.addDays(1)) {
        const std::int64_t words = figures_ ? figures_->WordsOn(day) : -1;
        painter.fillRect(SquareOf(day), QColor(kHeatShades[static_cast<std::size_t>(HeatLevel(words, most))]));
    }
}

void YearHeatMap::mousePressEvent(QMouseEvent* event)
{
    // Only a left click on the square of a day of the shown year counts.
    const QDate day = DayAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && day.isValid())
        Q_EMIT DayClicked(day);
}

bool YearHeatMap::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QDate day = DayAt(help->pos());
        if (!day.isValid()) {
            QToolTip::hideText();
            // Returning true with no text keeps the widget's own tool tip from showing over the
            // gaps.
            return true;
        }
        const std::int64_t words = figures_ ? figures_->WordsOn(day) : -1;
        // A day without an entry says so; a written day gives its word count, even when that is
        // zero.
        QToolTip::showText(help->globalPos(), QLocale::system().toString(day, QLocale::LongFormat) + QStringLiteral(": ") +
                                                   (words < 0 ? QStringLiteral("no entry") : WordsText(words)),
                           this);
        return true;
    }
    return QWidget::event(event);
}

// ---- words per month -----------------------------------------------------------------

WordsPerMonthChart::WordsPerMonthChart(QWidget* parent) : QWidget(parent)
{
    setMouseTracking(true);
}

void WordsPerMonthChart::SetMonths(std::map<QDate, std::int64_t> months)
{
    months_ = std::move(months);
    update();
}

QRect WordsPerMonthChart::PlotArea() const
{
    // This one rectangle serves both the bars and the tool tip hit test: 18 pixels above for the
    // title and 16 below for the year names.
    return rect().adjusted(4, 18, -4, -16);
}

void WordsPerMonthChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const QRect plot = PlotArea();
    painter.setPen(QColor(197, 197, 197));
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    if (months_.empty())
        return;
    // Starting at 1 keeps the division below defined when every month has no words, and then no
    // bar is drawn.
    std::int64_t most = 1;
    for (const auto& [month, words] : months_)
        most = std::max(most, words);
    painter.setPen(QColor(80, 80, 80));
    painter.drawText(QRect(plot.left(), 0, plot.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("Words per month (at most %1)").arg(QLocale::system().toString(static_cast<qlonglong>(most))));
    const int count = static_cast<int>(months_.size());
    // Bars share the width in fractions: with 300 pixels and 120 months each gets 2.5, so bar 3
    // has left 7 and right max(8, 10) = 10 and fills pixels 7 to 9 of the plot.
    const double width = static_cast<double>(plot.width()) / count;
    int i = 0;
    int lastLabel = -1000;
    for (const auto& [month, words] : months_) {
        const int left = plot.left() + static_cast<int>(i * width);
        // A one-pixel gap separates bars that are at least 4 pixels wide; every bar is at least
        // one pixel wide.
        const int right = std::max(left + 1, plot.left() + static_cast<int>((i + 1) * width) - (width >= 4 ? 1 : 0));
        // Heights are whole pixels in proportion to the busiest month, which fills the plot.
        const int height = static_cast<int>(words * plot.height() / most);
        if (height > 0)
            DrawGradient(painter, QRect(QPoint(left, plot.bottom() - height + 1), QPoint(right - 1, plot.bottom())),
                         {kBarLight, kBarDeep}, false);
        // A year is named at each January and at the first bar. A name closer to the previous one
        // than its width plus 6 pixels is skipped, and the start at -1000 lets the first always
        // show.
        if (month.month() == 1 || i == 0) {
            const QString year = QString::number(month.year());
            if (left - lastLabel >= painter.fontMetrics().horizontalAdvance(year) + 6) {
                painter.setPen(QColor(80, 80, 80));
                painter.drawText(QRect(left, plot.bottom() + 2, 60, 14), Qt::AlignLeft | Qt::AlignTop, year);
                lastLabel = left;
            }
        }
        ++i;
    }
}

bool WordsPerMonthChart::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && !months_.empty()) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QRect plot = PlotArea();
        // The pointer maps to a month in the same proportion the bars use; the 64-bit product
        // keeps it from overflowing, and max(1, …) keeps it from dividing by zero.
        const int index = static_cast<int>((help->pos().x() - plot.left()) * static_cast<qint64>(months_.size()) /
                                           std::max(1, plot.width()));
        // Integer division rounds towards zero, so points just left of the plot would map to month
        // 0; the explicit x check excludes them.
        if (help->pos().x() >= plot.left() && index >= 0 && index < static_cast<int>(months_.size())) {
            // std::next walks the map from its first month up to the index.
            const auto month = std::next(months_.begin(), index);
            QToolTip::showText(help->globalPos(),
                               QLocale::system().toString(month->first, QStringLiteral("MMMM yyyy")) + QStringLiteral(": ") +
                                   WordsText(month->second),
                               this);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace quill
