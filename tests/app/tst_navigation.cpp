// Moving between days: the four buttons, skipping empty days, and the search window's way in.
#include "app_fixture.h"
#include "support/entry_shapes.h"

#include <QtTest>

using namespace quill;
using namespace quill::testing;

namespace {

// Every date the tests use falls in March 2024, except one data row that starts in February. This
// keeps them all on the calendar page that emptiedDayIsNoEntry selects with setCurrentPage(2024,
// 3).
QDate Day(int d)
{
    return QDate(2024, 3, d);
}

// A journal with one entry for each given day, whose text names the day; an empty text
// stores an empty document.
void WriteJournal(const QString& path, const QMap<QDate, QString>& days)
{
    MemTable table("tblJournal");
    const JournalFields f = DeclareJournalFields(table);
    table.SetFileName(path.toStdString());
    table.CreateTable();
    // QMap iterates in key order, so the rows are inserted in ascending date order.
    for (auto it = days.begin(); it != days.end(); ++it) {
        table.Insert();
        f.JournalDate.SetAsDateTime(FromQDate(it.key()));
        // The text is spliced into the RTF unescaped, so a body such as "\\par\\par" is read as
        // RTF control words rather than literal text. An empty string gives "{\\rtf1\\ansi
        // \\par}", whose shown text is empty.
        f.JournalEntry.LoadFromStream(MemoryStream("{\\rtf1\\ansi " + it.value().toStdString() + "\\par}"));
        table.Post();
    }
    // The table is written to its file on Close; the program reads that file only later, in
    // ProgramRun::start.
    table.Close();
}

QDate Shown()
{
    // CurrentDate is converted to QDate so that QCOMPARE can check it against Day().
    return ToQDate(frmMain->CurrentDate());
}

void Press(TRbButton* button)
{
    // A real mouse click goes through the button's own click handling, including whatever the main
    // window does before it moves.
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestNavigation : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test gets a fresh run whose journal holds entries on the 3rd and the 10th. Because
        // the file is written before start(), a test can still delete or rewrite it before
        // starting the program.
        run_ = std::make_unique<ProgramRun>();
        WriteJournal(run_->path("Journal.cds"), {{Day(3), "the third"}, {Day(10), "the tenth"}});
    }
    void cleanup()
    {
        // finish ends the program before the run object is destroyed. Tests that already called
        // finish get it called a second time here.
        run_->finish();
        run_.reset();
    }

    // The skip switch is off here, so each button moves exactly one day. Going back from the 10th
    // lands on the 9th, which has no entry, shows an empty editor and has its own long-date
    // header. Two forward presses from the 9th then reach the 11th.
    void withoutSkippingEveryDayIsVisited()
    {
        run_->start();
        frmMain->ShowDate(FromQDate(Day(10)));
        QCOMPARE(frmMain->Editor->Text(), QString("the tenth"));
        Press(frmMain->btnPrevious);
        QCOMPARE(Shown(), Day(9));
        QCOMPARE(frmMain->Editor->TextLength(), 0);
        QCOMPARE(frmMain->RbPanel1->Caption(), FormatLongDay(FromQDate(Day(9))));
        Press(frmMain->btnNext);
        Press(frmMain->btnNext);
        QCOMPARE(Shown(), Day(11));
    }

    // With skipping on, a move goes to the nearest entry day in its direction, or one day when
    // there is none. For example, back from the 3rd finds nothing earlier and gives the 2nd, and
    // forward from the 10th gives the 11th.
    void skippingJumpsOverEmptyDays_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<QDate>("to");
        QTest::newRow("back from the tenth to the third") << Day(10) << true << Day(3);
        QTest::newRow("back from the third: no entry before") << Day(3) << true << Day(2);
        QTest::newRow("back from the second") << Day(2) << true << Day(1);
        QTest::newRow("back from after the last entry") << Day(25) << true << Day(10);
        QTest::newRow("forward from before the first entry") << QDate(2024, 2, 1) << false << Day(3);
        QTest::newRow("forward from the third to the tenth") << Day(3) << false << Day(10);
        QTest::newRow("forward from the last entry") << Day(10) << false << Day(11);
    }
    void skippingJumpsOverEmptyDays()
    {
        QFETCH(QDate, from);
        QFETCH(bool, previous);
        QFETCH(QDate, to);
        run_->start();
        // Ticking the settings window's checkbox directly, without opening that window, is enough
        // for the main window's buttons to follow it.
        frmSettings->chkSkip->SetChecked(true);
        frmMain->ShowDate(FromQDate(from));
        Press(previous ? frmMain->btnPrevious : frmMain->btnNext);
        QCOMPARE(Shown(), to);
        // The header caption follows the day that was skipped to, not just the next calendar day.
        QCOMPARE(frmMain->RbPanel1->Caption(), FormatLongDay(FromQDate(to)));
    }

    void skippingOnAnEmptyJournalMovesOneDay()
    {
        // With the journal file gone there are no entry days at all, so every skipping move falls
        // back to one day.
        QFile::remove(run_->path("Journal.cds"));
        run_->start();
        frmSettings->chkSkip->SetChecked(true);
        frmMain->ShowDate(FromQDate(Day(10)));
        Press(frmMain->btnPrevious);
        QCOMPARE(Shown(), Day(9));
        Press(frmMain->btnNext);
        Press(frmMain->btnNext);
        QCOMPARE(Shown(), Day(11));
    }

    // An emptied day is no entry: the skipping moves pass over it and the calendar does not
    // mark it; its row stays as it was stored.
    void emptiedDayIsNoEntry_data()
    {
        // Bodies that render as line breaks only count as empty, while a single space or a lone
        // picture counts as an entry.
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("entry");
        QTest::newRow("nothing") << "" << false;
        QTest::newRow("empty lines") << "\\par\\par\\par" << false;
        QTest::newRow("a soft line break") << "\\line" << false;
        QTest::newRow("a space is text") << " " << true;
        QTest::newRow("a picture alone") << "{\\pict\\pngblip\\picw4\\pich3 " + QString(kSmallPngHex) + "}" << true;
    }
    void emptiedDayIsNoEntry()
    {
        QFETCH(QString, body);
        QFETCH(bool, entry);
        // This rewrites the journal that init wrote, putting a day whose body comes from the data
        // row between the 3rd and the 10th.
        WriteJournal(run_->path("Journal.cds"), {{Day(3), "the third"}, {Day(7), body}, {Day(10), "the tenth"}});
        run_->start();
        frmSettings->chkSkip->SetChecked(true);
        frmMain->ShowDate(FromQDate(Day(10)));
        Press(frmMain->btnPrevious);
        QCOMPARE(Shown(), entry ? Day(7) : Day(3));
        frmMain->ShowDate(FromQDate(Day(3)));
        Press(frmMain->btnNext);
        QCOMPARE(Shown(), entry ? Day(7) : Day(10));
        // The calendar is set to show March 2024 before marking, so the days checked below are on
        // the marked page.
        frmCalendar->MonthCalendar1->setCurrentPage(2024, 3);
        frmCalendar->MarkEntryDays();
        QCOMPARE(frmCalendar->MonthCalendar1->dateTextFormat(Day(7)).fontWeight() == QFont::Bold, entry);
        // The 3rd is an entry in every row, so its bold weight shows that the marking really ran.
        QCOMPARE(frmCalendar->MonthCalendar1->dateTextFormat(Day(3)).fontWeight(), int(QFont::Bold));
        run_->finish();
        // Even when the 7th counts as no entry, its row is still in the file after the program
        // closes.
        QVERIFY(JournalTexts(run_->path("Journal.cds")).contains(Day(7)));
    }

    // Emptying a day's text stores it emptied, which is no entry, also for text typed and
    // deleted again on a day without a row; an untouched empty day gets no row.
    void emptyingADay()
    {
        // Trace of this test: the 6th is left untouched, the 7th gets "x" typed and deleted, and
        // the 3rd is cleared with select-all and Delete. Each of those edits is stored when the
        // next move happens.
        run_->start();
        frmMain->ShowDate(FromQDate(Day(6)));
        Press(frmMain->btnNext); // leaves the 6th untouched
        run_->type("x");
        QTest::keyClick(frmMain->Editor, Qt::Key_Backspace);
        // The editor is empty, but the Modified flag stays set, so the move stores the 7th rather
        // than treating it as an untouched day.
        QVERIFY(frmMain->Editor->Modified());
        Press(frmMain->btnNext);
        frmMain->ShowDate(FromQDate(Day(3)));
        QTest::keyClick(frmMain->Editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(frmMain->Editor, Qt::Key_Delete);
        Press(frmMain->btnNext);
        frmSettings->chkSkip->SetChecked(true);
        // The shown day is the 4th here. Only the 10th is still an entry, so no earlier entry
        // exists and the move goes back one day.
        Press(frmMain->btnPrevious);
        QCOMPARE(Shown(), Day(3)); // no entry on or before the 3rd any more
        frmMain->ShowDate(FromQDate(Day(10)));
        Press(frmMain->btnPrevious);
        QCOMPARE(Shown(), Day(9));
        run_->finish();
        const auto texts = JournalTexts(run_->path("Journal.cds"));
        // The 6th has no row because it was never edited. The 7th got a row from the
        // typed-and-deleted text.
        QCOMPARE(texts.keys(), (QList<QDate>{Day(3), Day(7), Day(10)}));
        QCOMPARE(texts.value(Day(3)), QString());
        QCOMPARE(texts.value(Day(7)), QString());
    }

    // Key_End puts the caret after "the tenth", so the typed words are appended to the existing
    // entry rather than inserted before it.
    void modifiedDayIsStoredBeforeEveryMove()
    {
        run_->start();
        frmMain->ShowDate(FromQDate(Day(10)));
        QTest::keyClick(frmMain->Editor, Qt::Key_End);
        run_->type(" and more");
        Press(frmMain->btnNext);
        // Showing the 11th clears Modified, so the flag describes the newly loaded day and not the
        // one just stored.
        QVERIFY(!frmMain->Editor->Modified());
        Press(frmMain->btnPrevious);
        QCOMPARE(frmMain->Editor->Text(), QString("the tenth and more"));
    }

    void todayAndCalendarIgnoreTheSkip()
    {
        run_->start();
        frmSettings->chkSkip->SetChecked(true);
        frmMain->ShowDate(FromQDate(Day(10)));
        Press(frmMain->btnToday);
        // Even with skipping on, Today goes to the current date and not to the nearest entry.
        QCOMPARE(Shown(), QDate::currentDate());

        // The calendar opens on the day shown with OK disabled; picking a day moves there.
        frmMain->ShowDate(FromQDate(Day(10)));
        // The handler must be registered before the button is pressed, because Press does not
        // return until the modal calendar closes.
        WhenModal<TfrmCalendar>([](TfrmCalendar* calendar) {
            QCOMPARE(calendar->MonthCalendar1->selectedDate(), Day(10));
            QVERIFY(!calendar->btnOK->isEnabled());
            calendar->MonthCalendar1->setSelectedDate(Day(5));
            // setSelectedDate alone does not run the click handler, so it is called by hand to
            // reach the state that enables OK.
            calendar->MonthCalendar1Click();
            QVERIFY(calendar->btnOK->isEnabled());
            QTest::mouseClick(calendar->btnOK, Qt::LeftButton);
        });
        Press(frmMain->btnCalendar);
        QCOMPARE(Shown(), Day(5));

        // Closed any other way, the calendar still takes the main window to its date.
        WhenModal<TfrmCalendar>([](TfrmCalendar* calendar) { calendar->reject(); });
        Press(frmMain->btnCalendar);
        QCOMPARE(Shown(), Day(5));
    }

    void doubleClickInTheCalendarCloses()
    {
        run_->start();
        WhenModal<TfrmCalendar>([](TfrmCalendar* calendar) {
            calendar->MonthCalendar1->setSelectedDate(Day(3));
            // Emitting activated, as a double-click or Enter would, closes the calendar without
            // pressing OK.
            Q_EMIT calendar->MonthCalendar1->activated(Day(3));
        });
        Press(frmMain->btnCalendar);
        QCOMPARE(Shown(), Day(3));
        // The main window loads the chosen day's entry as well as moving its date.
        QCOMPARE(frmMain->Editor->Text(), QString("the third"));
    }

    // A body that is not RTF is shown as 8-bit text, although the editor streams plain text
    // as UTF-16 elsewhere.
    void plainTextBodyIsShownAsText()
    {
        // This sample body has no RTF wrapper, unlike the bodies that WriteJournal produces.
        QFile plain(QUILLMERE_SAMPLES_DIR "/rtf/plain-body.dat");
        QVERIFY(plain.open(QIODevice::ReadOnly));
        {
            MemTable table("tblJournal");
            const JournalFields f = DeclareJournalFields(table);
            table.SetFileName(run_->path("Journal.cds").toStdString());
            // Open rather than CreateTable adds the 20th to the journal that init wrote, keeping
            // the 3rd and the 10th.
            table.Open();
            table.Insert();
            f.JournalDate.SetAsDateTime(FromQDate(Day(20)));
            f.JournalEntry.LoadFromStream(MemoryStream(plain.readAll().toStdString()));
            table.Post();
            table.Close();
        }
        run_->start();
        frmMain->ShowDate(FromQDate(Day(20)));
        // The accented letter comes through intact when the 8-bit body is shown.
        QCOMPARE(frmMain->Editor->Text(), QString::fromUtf8("Just plain text\nsecond line, café"));
        // Loading a day leaves the caret at the start and does not count as an edit.
        QCOMPARE(frmMain->Editor->SelStart(), 0);
        QVERIFY(!frmMain->Editor->Modified());
        // Showing an 8-bit body leaves the editor's stream mode at smUnicode for later plain-text
        // streaming.
        QCOMPARE(frmMain->Editor->StreamMode(), TStreamMode(smUnicode));
    }

    // The program starts on today, so the typed words belong to today. ShowDate itself stores them
    // before loading the 3rd; this does not depend on the buttons.
    void showDateStoresAndLoads()
    {
        run_->start();
        run_->type("today's words");
        frmMain->ShowDate(FromQDate(Day(3)));
        QCOMPARE(frmMain->Editor->Text(), QString("the third"));
        frmMain->ShowDate(Today());
        QCOMPARE(frmMain->Editor->Text(), QString("today's words"));
    }

private:
    // The run is created in init and destroyed in cleanup, so no program state carries over from
    // one test to the next.
    std::unique_ptr<ProgramRun> run_;
};

QUILLMERE_APP_TEST_MAIN(TestNavigation)
#include "tst_navigation.moc"
