/*
 * A frameless dialog for picking a day from a month calendar, laid out at fixed pixel positions on
 * a panel. Each showing centres it over the main window, selects the main window's current day,
 * disables OK until a day is clicked, and bolds the visible days that hold a journal entry.
 * Turning to another month bolds the days again. OK, a double click or Enter accepts, and the main
 * window then reads the selected date from MonthCalendar1. The marks come from frmMain's journal
 * table, and nothing is marked while frmMain is null.
 */
#include "app/tfrmcalendar.h"

#include "app/appstyle.h"
#include "app/entry_days.h"
#include "app/tfrmmain.h"
#include "platform/regional.h"

#include <QLabel>
#include <QLocale>
#include <QTextCharFormat>

#include <algorithm>

namespace quill {

// The destructor clears this only while it still points at the instance being destroyed.
TfrmCalendar* frmCalendar = nullptr;

TfrmCalendar::TfrmCalendar(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Calendar"));
    setFixedSize(280, 274);

    RbPanel8 = new TRbPanel(this);
    RbPanel8->setGeometry(0, 0, 280, 274);
    ApplyDialogPanelLook(*RbPanel8, QStringLiteral("Calendar"));

    MonthCalendar1 = new QCalendarWidget(RbPanel8);
    MonthCalendar1->setGeometry(24, 40, 233, 163);
    MonthCalendar1->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    MonthCalendar1->setFirstDayOfWeek(QLocale().firstDayOfWeek());
    MonthCalendar1->setFont(PixelFont(QStringLiteral("Arial"), 11));
    MonthCalendar1->setGridVisible(false);
    connect(MonthCalendar1, &QCalendarWidget::clicked, this, &TfrmCalendar::MonthCalendar1Click);
    // A double click or Enter on a date accepts at once, even while OK is still disabled.
    connect(MonthCalendar1, &QCalendarWidget::activated, this, &TfrmCalendar::btnOKClick);
    // The year and month this signal passes are ignored; MarkEntryDays reads the shown page
    // itself.
    connect(MonthCalendar1, &QCalendarWidget::currentPageChanged, this, &TfrmCalendar::MarkEntryDays);

    btnOK = MakeButton(RbPanel8, QRect(104, 218, 75, 25), QStringLiteral("OK"), QStringLiteral(":/buttons/ok"));
    connect(btnOK, &TRbButton::OnClick, this, &TfrmCalendar::btnOKClick);

    auto* hint = new QLabel(QStringLiteral("Select a date to enable OK button"), RbPanel8);
    hint->setFont(PixelFont(QStringLiteral("Arial"), 11));
    // As wide and high as its text is in the font there is, centred where it stands.
    const QSize text = hint->fontMetrics().size(0, hint->text());
    // For a text 100 px wide the label is 104 wide at x = 140 − 52 = 88, so it is centred on 140,
    // the middle of the 280-wide dialog; the height is never below 14.
    hint->setGeometry(140 - (text.width() + 4) / 2, 248, text.width() + 4, std::max(14, text.height()));
    hint->setAlignment(Qt::AlignCenter);
    hint->setStyleSheet(QStringLiteral("color: black; background: transparent;"));
}

TfrmCalendar::~TfrmCalendar()
{
    if (frmCalendar == this)
        frmCalendar = nullptr;
}

void TfrmCalendar::showEvent(QShowEvent* event)
{
    // Without a parent the dialog stays where the window system put it.
    if (QWidget* main = parentWidget() ? parentWidget()->window() : nullptr)
        move(main->geometry().center() - rect().center());
    QDialog::showEvent(event);
    FormActivate();
    // Runs after FormActivate, whose setSelectedDate may already have turned the page and marked
    // it once.
    MarkEntryDays(); // entries may have been stored since the month was last shown
}

void TfrmCalendar::FormActivate()
{
    btnOK->setEnabled(false);
    if (frmMain)
        MonthCalendar1->setSelectedDate(ToQDate(frmMain->CurrentDate()));
}

void TfrmCalendar::MarkEntryDays()
{
    // Without this, bold marks from an earlier page or from an entry removed since would stay.
    MonthCalendar1->setDateTextFormat(QDate(), QTextCharFormat()); // clears every day
    // A closed or empty journal, or no main window, leaves the page with no marks.
    if (!frmMain || !frmMain->tblJournal.Active() || frmMain->tblJournal.IsEmpty())
        return;
    MemTable& journal = frmMain->tblJournal;
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // The page shows six weeks around the month; a lookup for each day that can be seen.
    const QDate first(MonthCalendar1->yearShown(), MonthCalendar1->monthShown(), 1);
    // The lookups run from 14 days before the 1st to 13 days after the month ends, which is 59
    // days for a 31-day month. That covers any six-week grid, and a few days outside the grid get
    // formats that are never seen.
    for (QDate day = first.addDays(-14); day <= first.addMonths(1).addDays(13); day = day.addDays(1))
        if (HoldsEntry(journal, frmMain->journalFields, FromQDate(day)))
            MonthCalendar1->setDateTextFormat(day, bold);
}

void TfrmCalendar::MonthCalendar1Click()
{
    // FormActivate disables OK again on each showing, so only a click made in this showing enables
    // it.
    btnOK->setEnabled(true);
}

void TfrmCalendar::btnOKClick()
{
    accept();
}

} // namespace quill
