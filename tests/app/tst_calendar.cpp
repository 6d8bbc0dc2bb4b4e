// The calendar window shows in bold the days that have an entry, for the month in view.
#include "app_fixture.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

using namespace quill;
using namespace quill::testing;

namespace {

// Creates a new journal file at `path` with one entry per given day, all sharing the same short
// RTF body; the days need not be in order, and Close writes the table to the file.
void WriteJournal(const QString& path, const QList<QDate>& days)
{
    MemTable table("tblJournal");
    const JournalFields f = DeclareJournalFields(table);
    table.SetFileName(path.toStdString());
    table.CreateTable();
    for (const QDate& day : days) {
        table.Insert();
        f.JournalDate.SetAsDateTime(FromQDate(day));
        f.JournalEntry.LoadFromStream(MemoryStream(std::string("{\\rtf1\\ansi an entry\\par}")));
        table.Post();
    }
    table.Close();
}

// Checks every day from `first` to `last` inclusive, one at a time, and keeps those whose text
// format in the calendar is bold; the result is in ascending date order, and empty when `first` is
// after `last`.
QList<QDate> BoldDays(const QCalendarWidget& calendar, const QDate& first, const QDate& last)
{
    QList<QDate> bold;
    for (QDate day = first; day <= last; day = day.addDays(1))
        if (calendar.dateTextFormat(day).fontWeight() == QFont::Bold)
            bold << day;
    return bold;
}

} // namespace

class TestCalendar : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entryDaysAreBoldForTheMonthInView()
    {
        ProgramRun run;
        // The March days are given out of order, and one more day falls in May, two months later.
        WriteJournal(run.path("Journal.cds"),
                     {QDate(2024, 3, 24), QDate(2024, 3, 3), QDate(2024, 3, 10), QDate(2024, 5, 20)});
        run.start();
        frmMain->ShowDate(FromQDate(QDate(2024, 3, 15)));
        QList<QDate> march;
        QList<QDate> may;
        // Scheduled before the click that opens the modal calendar, because that click returns
        // only once the calendar has closed.
        WhenModal<TfrmCalendar>([&](TfrmCalendar* calendar) {
            QCalendarWidget& month = *calendar->MonthCalendar1;
            march = BoldDays(month, QDate(2024, 3, 1), QDate(2024, 3, 31));
            // The calendar widget's own next-month button, found by its Qt object name.
            auto* next = month.findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
            QVERIFY(next);
            QTest::mouseClick(next, Qt::LeftButton);
            QTest::mouseClick(next, Qt::LeftButton);
            // Two clicks move the view from March to May.
            QCOMPARE(month.monthShown(), 5);
            // The range runs from March to June, so it also shows that the March days lose their
            // bold once May is in view.
            may = BoldDays(month, QDate(2024, 3, 1), QDate(2024, 6, 30));
            // Closing the calendar here lets the click that opened it return.
            calendar->btnOKClick();
        });
        QTest::mouseClick(frmMain->btnCalendar, Qt::LeftButton);
        // Sorted by date, because BoldDays walks the days in order.
        QCOMPARE(march, (QList<QDate>{QDate(2024, 3, 3), QDate(2024, 3, 10), QDate(2024, 3, 24)}));
        QCOMPARE(may, QList<QDate>{QDate(2024, 5, 20)});
        run.finish();
    }

    // A day stored since the calendar was last open shows in bold the next time.
    void aNewEntryShowsNextTime()
    {
        ProgramRun run;
        WriteJournal(run.path("Journal.cds"), {QDate(2024, 3, 3)});
        run.start();
        frmMain->ShowDate(FromQDate(QDate(2024, 3, 14)));
        run.type("a new day");
        QTest::mouseClick(frmMain->btnNext, Qt::LeftButton); // stores the fourteenth
        QList<QDate> bold;
        WhenModal<TfrmCalendar>([&](TfrmCalendar* calendar) {
            bold = BoldDays(*calendar->MonthCalendar1, QDate(2024, 3, 1), QDate(2024, 3, 31));
            calendar->btnOKClick();
        });
        QTest::mouseClick(frmMain->btnCalendar, Qt::LeftButton);
        QCOMPARE(bold, (QList<QDate>{QDate(2024, 3, 3), QDate(2024, 3, 14)}));
        run.finish();
    }

    // Escape closes the calendar without moving to the day clicked in it; OK moves there.
    // Its hint is not cut off.
    void escapeKeepsTheDay()
    {
        ProgramRun run;
        run.start();
        frmMain->ShowDate(FromQDate(QDate(2024, 3, 14)));
        // The same program opens the calendar twice: after Escape the date stays on the 14th, and
        // after OK it moves to the 20th.
        for (const bool escape : {true, false}) {
            WhenModal<TfrmCalendar>([escape](TfrmCalendar* calendar) {
                calendar->MonthCalendar1->setSelectedDate(QDate(2024, 3, 20));
                // setSelectedDate alone does not run the click handler, so the handler is called
                // directly, as a user's click would call it.
                calendar->MonthCalendar1Click();
                if (escape)
                    QTest::keyClick(calendar, Qt::Key_Escape);
                else
                    QTest::mouseClick(calendar->btnOK, Qt::LeftButton);
            });
            QTest::mouseClick(frmMain->btnCalendar, Qt::LeftButton);
            QCOMPARE(ToQDate(frmMain->CurrentDate()), escape ? QDate(2024, 3, 14) : QDate(2024, 3, 20));
        }
        const QLabel* hint = frmCalendar->findChild<QLabel*>();
        QVERIFY(hint);
        QCOMPARE(hint->text(), QString("Select a date to enable OK button"));
        QVERIFY(hint->width() >= hint->fontMetrics().horizontalAdvance(hint->text()));
        QVERIFY(hint->height() >= hint->fontMetrics().height());
        // The label's geometry, shifted by its parent's position, has to lie inside the calendar
        // window.
        QVERIFY(frmCalendar->rect().contains(hint->geometry().translated(hint->parentWidget()->pos())));
        run.finish();
    }
};

// Builds main so that the tests run under the program's application object at 96 DPI.
QUILLMERE_APP_TEST_MAIN(TestCalendar)
#include "tst_calendar.moc"
