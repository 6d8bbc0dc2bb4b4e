#pragma once

// The pictures of the statistics window: words per month as bars over the years, and a
// year as a heat map of days.

#include "search/journal_stats.h"

#include <QColor>
#include <QDate>
#include <QWidget>

#include <array>
#include <map>

namespace quill {

// The shades of the heat map, from no entry (0) to the most words of the year (4): from
// the menu's pale blue to the header's deep blue.
constexpr std::array<QRgb, 5> kHeatShades = {qRgb(235, 237, 240), qRgb(198, 219, 239), qRgb(124, 168, 211),
                                             qRgb(66, 146, 214), qRgb(16, 132, 208)};

// The shade of a day: 0 without an entry, else 1 to 4 by its words against the year's most.
int HeatLevel(std::int64_t words, std::int64_t most);

// One square a day in columns of weeks (Monday at the top), the months named above.
class YearHeatMap : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCell = 12;   // a square and the gap after it
    static constexpr int kSquare = 10;
    static constexpr int kLeft = 30;   // room for the names of the days
    static constexpr int kTop = 16;    // room for the names of the months

    explicit YearHeatMap(QWidget* parent = nullptr);

    void SetYear(int year);
    int Year() const { return year_; }
    void SetFigures(const JournalStatistics* figures);

    // The square of a day of the year shown, in the widget; empty for another year.
    QRect SquareOf(const QDate& day) const;
    QDate DayAt(const QPoint& point) const;

Q_SIGNALS:
    void DayClicked(const QDate& day);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    int year_ = QDate::currentDate().year();
    const JournalStatistics* figures_ = nullptr;
};

// A bar a month, from the first month written to the last, the years named below.
class WordsPerMonthChart : public QWidget {
    Q_OBJECT

public:
    explicit WordsPerMonthChart(QWidget* parent = nullptr);
    void SetMonths(std::map<QDate, std::int64_t> months);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    QRect PlotArea() const;
    std::map<QDate, std::int64_t> months_;
};

} // namespace quill
