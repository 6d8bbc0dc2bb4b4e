#pragma once

#include "search/journal_walk.h"
#include "search/statistics_charts.h"
#include "search/statistics_run.h"
#include "ui/rbbutton.h"
#include "ui/rbpanel.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QWidget>

#include <functional>
#include <memory>

namespace quill {

// The "Statistics" window, beside the main window without being modal: the number of
// entries, words and pictures, the longest and the current run of days written, words per
// month over the years, and a year as a heat map whose squares show their day in the main
// window. It shows at once and fills in as the journal is counted in the background.
class TfrmStatistics : public QWidget {
    Q_OBJECT

public:
    using ShowDateFunction = std::function<void(double date)>;

    explicit TfrmStatistics(QWidget* parent = nullptr);
    ~TfrmStatistics() override;

    void Connect(const JournalAccess& journal, ShowDateFunction showDate);

    // Counts the journal afresh, showing `year` in the heat map.
    void Count(int year);
    bool Counting() const { return run_ && run_->Running(); }
    const JournalStatistics& Figures() const { return figures_; }

    TRbPanel* RbPanel1;
    QLabel *lblEntries, *lblWords, *lblPictures, *lblLongestRun, *lblCurrentRun, *lblProgress;
    WordsPerMonthChart* chrMonths;
    YearHeatMap* HeatMap1;
    QLabel* lblYear;
    TRbButton *btnPreviousYear, *btnNextYear, *btnClose;

    void btnPreviousYearClick();
    void btnNextYearClick();
    void HeatMap1DayClick(const QDate& day);

Q_SIGNALS:
    // The counting has ended, whichever way.
    void CountEnded();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowFigures();
    void ShowYear(int year);
    void RunEnded();

    JournalAccess journal_;
    ShowDateFunction showDate_;
    std::unique_ptr<StatisticsRun> run_;
    JournalStatistics figures_;
    QElapsedTimer shown_; // since the figures were last shown
};

} // namespace quill
