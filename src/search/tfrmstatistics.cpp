/*
 * Lays out and drives the Statistics window. The constructor builds a fixed-size panel of figure
 * labels, a words-per-month chart, year buttons and a heat map. Count creates a fresh
 * StatisticsRun on journal_; its Progress signal calls ShowFigures and its Ended signal calls
 * RunEnded. figures_ is shared state: the heat map holds a pointer to it, and ShowFigures copies
 * the run's figures into it before repainting. Connect must come before Count, and closing the
 * window destroys the run.
 */
#include "search/tfrmstatistics.h"

#include "platform/dialogs.h"
#include "platform/regional.h"
#include "ui/windowlook.h"

#include <QCloseEvent>
#include <QDate>
#include <QKeyEvent>
#include <QLocale>

namespace quill {

namespace {

// Minimum gap between two displays while counting. A progress signal 100 ms after the last display
// is skipped, one 260 ms after is shown.
constexpr int kShowEveryMs = 250;

QString Number(std::int64_t value)
{
    // Grouped in the system locale's way.
    return QLocale::system().toString(static_cast<qlonglong>(value));
}

QString DaysText(int days)
{
    return days == 1 ? QStringLiteral("1 day") : QStringLiteral("%1 days").arg(Number(days));
}

QString RunText(const JournalStatistics::Run& run)
{
    // Three forms: "0 days" with no dates, "1 day (first)", or "N days (first to last)".
    if (run.days == 0)
        return QStringLiteral("0 days");
    const QLocale locale = QLocale::system();
    const QString format = QStringLiteral("d MMM yyyy");
    if (run.days == 1)
        return QStringLiteral("1 day (%1)").arg(locale.toString(run.first, format));
    return QStringLiteral("%1 (%2 to %3)").arg(DaysText(run.days), locale.toString(run.first, format), locale.toString(run.last, format));
}

// A figure: its name, and its value in bold beside it.
QLabel* AddFigure(QWidget* parent, const QString& name, int x, int y, int width)
{
    auto* title = new QLabel(name, parent); // owned by its parent
    title->setFont(PixelFont(QStringLiteral("Arial"), 13));
    title->setGeometry(x, y, 90, 18);
    title->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    auto* value = new QLabel(parent); // owned by its parent
    // The name takes 90 pixels and the value the rest, so a figure 220 pixels wide leaves 130
    // pixels for the value.
    value->setGeometry(x + 90, y, width - 90, 18);
    value->setFont(PixelFont(QStringLiteral("Arial"), 13, true));
    value->setStyleSheet(QStringLiteral("color: rgb(0, 21, 110); background: transparent;"));
    return value;
}

} // namespace

TfrmStatistics::TfrmStatistics(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Statistics"));
    setFixedSize(760, 470);
    setFont(PixelFont(QStringLiteral("Arial"), 13));

    RbPanel1 = new TRbPanel(this); // owned by this window, as every control below by its parent
    RbPanel1->setGeometry(0, 0, 760, 470);
    ApplyDialogPanelLook(*RbPanel1, QStringLiteral("A Year of Writing"));

    lblEntries = AddFigure(RbPanel1, QStringLiteral("Entries"), 24, 44, 220);
    lblWords = AddFigure(RbPanel1, QStringLiteral("Words"), 24, 64, 220);
    lblPictures = AddFigure(RbPanel1, QStringLiteral("Pictures"), 24, 84, 220);
    lblLongestRun = AddFigure(RbPanel1, QStringLiteral("Longest run"), 260, 44, 476);
    lblCurrentRun = AddFigure(RbPanel1, QStringLiteral("Current run"), 260, 64, 476);
    // The panel's font is its caption's; the controls on it have the window's.
    lblProgress = new QLabel(RbPanel1);
    lblProgress->setFont(font());
    lblProgress->setGeometry(260, 84, 476, 18);
    lblProgress->setStyleSheet(QStringLiteral("color: rgb(80, 80, 80); background: transparent;"));

    chrMonths = new WordsPerMonthChart(RbPanel1);
    chrMonths->setFont(PixelFont(QStringLiteral("Arial"), 11));
    chrMonths->setGeometry(24, 112, 712, 150);

    btnPreviousYear = MakeButton(RbPanel1, QRect(24, 272, 25, 22), QStringLiteral("<"), QString());
    btnPreviousYear->setToolTip(QStringLiteral("Previous Year"));
    connect(btnPreviousYear, &TRbButton::OnClick, this, &TfrmStatistics::btnPreviousYearClick);
    lblYear = new QLabel(RbPanel1);
    lblYear->setGeometry(52, 272, 60, 22);
    lblYear->setAlignment(Qt::AlignCenter);
    lblYear->setFont(PixelFont(QStringLiteral("Arial"), 15, true));
    lblYear->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
    btnNextYear = MakeButton(RbPanel1, QRect(115, 272, 25, 22), QStringLiteral(">"), QString());
    btnNextYear->setToolTip(QStringLiteral("Next Year"));
    connect(btnNextYear, &TRbButton::OnClick, this, &TfrmStatistics::btnNextYearClick);

    HeatMap1 = new YearHeatMap(RbPanel1);
    HeatMap1->setFont(PixelFont(QStringLiteral("Arial"), 11));
    // Sized for 54 week columns of kCell after a kLeft margin, and 7 day rows below a kTop margin.
    HeatMap1->setGeometry(24, 300, 54 * YearHeatMap::kCell + YearHeatMap::kLeft, YearHeatMap::kTop + 7 * YearHeatMap::kCell);
    // The heat map reads figures_ through this pointer, so figures_ is updated in place and never
    // replaced by another object.
    HeatMap1->SetFigures(&figures_);
    connect(HeatMap1, &YearHeatMap::DayClicked, this, &TfrmStatistics::HeatMap1DayClick);

    btnClose = MakeButton(RbPanel1, QRect(661, 430, 75, 25), QStringLiteral("Close"), QStringLiteral(":/buttons/close"));
    connect(btnClose, &TRbButton::OnClick, this, &QWidget::close);
}

TfrmStatistics::~TfrmStatistics() = default;

void TfrmStatistics::Connect(const JournalAccess& journal, ShowDateFunction showDate)
{
    journal_ = journal;
    showDate_ = std::move(showDate);
}

void TfrmStatistics::Count(int year)
{
    // Replacing run_ destroys any earlier run, and Qt drops that run's signal connections along
    // with it.
    run_ = std::make_unique<StatisticsRun>(journal_);
    // Cleared so that zeros, not the previous count, are shown until the new run reports.
    figures_ = JournalStatistics();
    connect(run_.get(), &StatisticsRun::Progress, this, &TfrmStatistics::ShowFigures);
    connect(run_.get(), &StatisticsRun::Ended, this, &TfrmStatistics::RunEnded);
    ShowYear(year);
    // Counting() is still false here, so the throttle is skipped and the zeros appear at once.
    ShowFigures();
    if (journal_.table && !journal_.table->IsEmpty())
        run_->Start();
    else
        RunEnded();
}

void TfrmStatistics::ShowFigures()
{
    // While the count goes on, the figures are shown a few times a second: taking them
    // costs time the count would rather have.
    if (Counting() && shown_.isValid() && shown_.elapsed() < kShowEveryMs)
        return;
    // shown_ is invalid before the first display, so the first call always gets through. Once
    // counting stops, every call does.
    shown_.start();
    // run_ is null after closeEvent, and then the last figures are kept.
    if (run_)
        figures_ = run_->Figures();
    lblEntries->setText(Number(figures_.Entries()));
    lblWords->setText(Number(figures_.Words()));
    lblPictures->setText(Number(figures_.Pictures()));
    lblLongestRun->setText(RunText(figures_.LongestRun()));
    lblCurrentRun->setText(RunText(figures_.CurrentRun(QDate::currentDate())));
    lblProgress->setText(Counting() ? QStringLiteral("Counting... %1").arg(ToQDate(run_->Reached()).year()) : QString());
    chrMonths->SetMonths(figures_.WordsPerMonth());
    HeatMap1->update();
}

void TfrmStatistics::RunEnded()
{
    // The failure is read first and the final figures are shown even when the run failed.
    // CountEnded is emitted before the error appears.
    const QString failure = run_ ? run_->Failure() : QString();
    ShowFigures();
    Q_EMIT CountEnded();
    if (!failure.isEmpty())
        ShowError(this, failure);
}

void TfrmStatistics::ShowYear(int year)
{
    // The year is not bounded, so the buttons can go to any year.
    HeatMap1->SetYear(year);
    lblYear->setText(QString::number(year));
}

void TfrmStatistics::btnPreviousYearClick()
{
    ShowYear(HeatMap1->Year() - 1);
}

void TfrmStatistics::btnNextYearClick()
{
    ShowYear(HeatMap1->Year() + 1);
}

void TfrmStatistics::HeatMap1DayClick(const QDate& day)
{
    if (!showDate_)
        return;
    try {
        // An exception from the main window is shown as a message instead of escaping into Qt's
        // event handling.
        showDate_(FromQDate(day));
    } catch (const std::exception& e) {
        ShowError(this, QString::fromUtf8(e.what()));
    }
}

void TfrmStatistics::keyPressEvent(QKeyEvent* event)
{
    // Left and Right step the year like the buttons, and Escape closes the window. Other keys go
    // to QWidget.
    if (event->key() == Qt::Key_Left)
        btnPreviousYearClick();
    else if (event->key() == Qt::Key_Right)
        btnNextYearClick();
    else if (event->key() == Qt::Key_Escape)
        close();
    else
        QWidget::keyPressEvent(event);
}

void TfrmStatistics::closeEvent(QCloseEvent* event)
{
    // Destroying the run also stops its signals from reaching this window.
    run_.reset(); // a count under way is not finished for nobody
    QWidget::closeEvent(event);
}

} // namespace quill
