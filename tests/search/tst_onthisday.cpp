// On This Day: the entries of a date in earlier years (five years, 29 February, none), the
// beginning of their text, and the window in the running program: opened by its button and
// Ctrl+Shift+D, Enter and a double click showing a day, following the main window's day.
#include "search_fixture.h"

#include "app/app_fixture.h"
#include "search/on_this_day.h"
#include "search/tfrmonthisday.h"

#include <QtTest>

using namespace quill;
using namespace quill::testing;

namespace {

// Converts each entry's date to a QDate in the order the entries arrive, so a whole result list
// can be checked with one QCOMPARE against an expected list.
QList<QDate> Dates(const std::vector<EarlierEntry>& entries)
{
    QList<QDate> dates;
    for (const EarlierEntry& entry : entries)
        dates << ToQDate(entry.date);
    return dates;
}

// Asks the lookup directly, using the main window's journal table and its date and entry fields,
// without opening the On This Day window.
std::vector<EarlierEntry> EntriesOn(TfrmMain& main, const QDate& day)
{
    return EntriesOnThisDay({&main.tblJournal, &main.tblJournalJournalDate, &main.tblJournalJournalEntry}, FromQDate(day));
}

// The journal is written out of date order, so a sorted result cannot come from the order of
// writing. The 9 and 11 March rows must never be listed for the 10th. The 2024 and 2025 rows test
// that the day itself and later years are left out. The February rows cover leap days.
const std::vector<std::pair<QDate, QString>> kJournal = {
    {QDate(2021, 3, 10), "Three years ago it rained."},
    {QDate(2019, 3, 10), "Five years ago."},
    {QDate(2023, 3, 10), "Last year we went   to\tthe sea."},
    {QDate(2022, 3, 9), "The day before."},
    {QDate(2020, 3, 10), "Four years ago."},
    {QDate(2022, 3, 10), "Two years ago."},
    {QDate(2022, 3, 11), "The day after."},
    {QDate(2024, 3, 10), "Today."},
    {QDate(2025, 3, 10), "A later year."},
    {QDate(2016, 2, 29), "Leap day 2016."},
    {QDate(2020, 2, 29), "Leap day 2020."},
    {QDate(2021, 2, 28), "Twenty-eighth 2021."},
    {QDate(2020, 2, 28), "Twenty-eighth 2020."},
};

} // namespace

class TestOnThisDay : public QObject {
    Q_OBJECT

    std::unique_ptr<ProgramRun> run_;

private Q_SLOTS:
    // Runs before every test function, so each one starts a new program on a freshly written
    // journal; the file has to exist before start() reads it.
    void init()
    {
        run_ = std::make_unique<ProgramRun>();
        WriteJournal(run_->path("Journal.cds"), kJournal);
        run_->start();
    }
    void cleanup()
    {
        // The program is finished before the run object is destroyed.
        run_->finish();
        run_.reset();
    }

    void earlierYears_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QList<QDate>>("listed");
        // For 10 March 2024 the list runs newest first, from 2023 down to 2019, and stops at five
        // entries.
        QTest::newRow("five years") << QDate(2024, 3, 10)
                                    << QList<QDate>{{2023, 3, 10}, {2022, 3, 10}, {2021, 3, 10}, {2020, 3, 10}, {2019, 3, 10}};
        QTest::newRow("only earlier years") << QDate(2021, 3, 10) << QList<QDate>{{2020, 3, 10}, {2019, 3, 10}};
        // 2023 has no 29 February, so the 29ths of 2020 and 2016 are listed with the 28ths. Within
        // 2020 the 29th comes before the 28th.
        QTest::newRow("28 February without a 29th")
            << QDate(2023, 2, 28) << QList<QDate>{{2021, 2, 28}, {2020, 2, 29}, {2020, 2, 28}, {2016, 2, 29}};
        // 2024 is a leap year, so its 28th lists only 28ths; the 29ths wait for 29 February
        // itself.
        QTest::newRow("28 February of a leap year") << QDate(2024, 2, 28) << QList<QDate>{{2021, 2, 28}, {2020, 2, 28}};
        QTest::newRow("29 February") << QDate(2024, 2, 29) << QList<QDate>{{2020, 2, 29}, {2016, 2, 29}};
        QTest::newRow("none") << QDate(2024, 7, 1) << QList<QDate>{};
    }
    void earlierYears()
    {
        QFETCH(QDate, day);
        QFETCH(QList<QDate>, listed);
        const std::vector<EarlierEntry> entries = EntriesOn(*frmMain, day);
        QCOMPARE(Dates(entries), listed);
        for (const EarlierEntry& entry : entries)
            QCOMPARE(entry.yearsAgo, day.year() - ToQDate(entry.date).year());
    }

    void excerpts()
    {
        const std::vector<EarlierEntry> entries = EntriesOn(*frmMain, QDate(2024, 3, 10));
        // The newest entry is the 2023 one; its tab and run of three spaces each collapse to a
        // single space.
        QCOMPARE(entries.front().excerpt, QStringLiteral("Last year we went to the sea."));
        QCOMPARE(YearsAgoText(1), QStringLiteral("1 year ago"));
        QCOMPARE(YearsAgoText(5), QStringLiteral("5 years ago"));

        QString long_;
        for (int i = 0; i < 100; ++i)
            long_ += QStringLiteral("word%1 ").arg(i);
        // A hundred "wordN " pieces are far longer than kExcerptLength, so the excerpt is cut to
        // exactly that length and stays a prefix of the text.
        const QString excerpt = EntryExcerpt(OneParagraphBody(long_));
        QCOMPARE(excerpt.size(), kExcerptLength);
        QVERIFY(long_.startsWith(excerpt));
        // The RTF \par and \line breaks become single spaces, and the spaces after them collapse;
        // text that is not RTF passes through unchanged.
        QCOMPARE(EntryExcerpt("{\\rtf1\\ansi first\\par\\par   second\\line third\\par}"),
                 QStringLiteral("first second third"));
        QCOMPARE(EntryExcerpt("plain text, not RTF"), QStringLiteral("plain text, not RTF"));
    }

    // The window: opened on the main window's day, the newest row selected and focused.
    void theWindow()
    {
        // The window takes its day from the main window, so the day is set before the button is
        // clicked.
        frmMain->ShowDate(FromQDate(QDate(2024, 3, 10)));
        QTest::mouseClick(frmMain->btnOnThisDay, Qt::LeftButton);
        TfrmOnThisDay* window = frmMain->OnThisDayWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("On This Day"));
        // 10 March 2024 has five earlier entries, 2023 to 2019, and row 0 is the newest.
        QCOMPARE(window->ListBox1->count(), 5);
        QCOMPARE(window->ListBox1->item(0)->text(), FormatLongDay(FromQDate(QDate(2023, 3, 10))));
        QCOMPARE(window->ListBox1->currentRow(), 0);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->ListBox1));
        QVERIFY(window->lblNone->isHidden());

        // Enter shows the selected day; the list stays, read afresh, with that row selected.
        QTest::keyClick(window->ListBox1, Qt::Key_Down);
        // Down moves to row 1, which is the 2022 entry, and Return shows that day in the main
        // window.
        QTest::keyClick(window->ListBox1, Qt::Key_Return);
        QCOMPARE(ToQDate(frmMain->CurrentDate()), QDate(2022, 3, 10));
        QCOMPARE(frmMain->Editor->Text(), QStringLiteral("Two years ago."));
        QCOMPARE(window->ListBox1->count(), 5);
        QCOMPARE(window->ListBox1->currentRow(), 1);

        // A double click on another row.
        const QRect third = window->ListBox1->visualItemRect(window->ListBox1->item(3));
        // The first click selects row 3, the 2020 entry, before the double click shows it.
        QTest::mouseClick(window->ListBox1->viewport(), Qt::LeftButton, {}, third.center());
        QTest::mouseDClick(window->ListBox1->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(ToQDate(frmMain->CurrentDate()), QDate(2020, 3, 10));
        QCOMPARE(window->ListBox1->currentRow(), 3);

        // Another day in the main window is listed in its place.
        QTest::mouseClick(frmMain->btnNext, Qt::LeftButton);
        // btnNext moves the main window from 10 to 11 March 2020. The only 11 March entry is from
        // 2022, a later year, so the window's list is empty.
        QCOMPARE(ToQDate(window->Day()), QDate(2020, 3, 11));
        QCOMPARE(window->ListBox1->count(), 0);
        QVERIFY(window->lblNone->isVisible());
        QCOMPARE(window->lblNone->text(), QStringLiteral("Nothing was written on 11 March in earlier years."));
        window->close();
    }

    void openedByItsKey()
    {
        // 28 February 2023 gives the same four dates as the earlierYears row.
        frmMain->ShowDate(FromQDate(QDate(2023, 2, 28)));
        frmMain->activateWindow();
        frmMain->Editor->setFocus();
        QTest::keyClick(frmMain->Editor, Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
        TfrmOnThisDay* window = frmMain->OnThisDayWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(Dates(window->Entries()), (QList<QDate>{{2021, 2, 28}, {2020, 2, 29}, {2020, 2, 28}, {2016, 2, 29}}));
        QVERIFY(frmMain->Editor->Text().isEmpty()); // Ctrl+D's deletion did not happen
        window->close();
    }
};

QUILLMERE_APP_TEST_MAIN(TestOnThisDay)
#include "tst_onthisday.moc"
