// Statistics: words counted from the plain text, pictures, runs of days and words per month
// against a hand-made journal; the count between events over the program's journal; the heat
// map checked on pixels; and the window in the running program.
#include "search_fixture.h"

#include "app/app_fixture.h"
#include "search/journal_stats.h"
#include "search/statistics_charts.h"
#include "search/statistics_run.h"
#include "search/tfrmstatistics.h"

#include <QSignalSpy>
#include <QtTest>

using namespace quill;
using namespace quill::testing;

namespace {

// Three words around two picture groups: the hex digits inside the groups count as neither words
// nor text, so the entry gives three words and two pictures.
const std::string kTwoPictures =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard One two {\\pict\\pngblip\\picw1\\pich1 89504e470d0a1a0a}"
    " three\\par {\\pict\\jpegblip\\picw1\\pich1 ffd8ffe0}\\par}";

// The hand-made journal: three days, a gap, five days, a day in March; an emptied day.
struct Day {
    QDate date;
    std::string body;
};
// Three days, a gap of six days, a run of five, then two days in March, the last holding only an
// empty paragraph that counts as no entry. January's words are 3+1+3+2+1+1+1+10 = 22 and March's
// are 5, so the journal holds 27.
const std::vector<Day> kDays = {
    {QDate(2024, 1, 1), OneParagraphBody("one two three")},
    {QDate(2024, 1, 2), OneParagraphBody("four")},
    {QDate(2024, 1, 3), kTwoPictures},
    {QDate(2024, 1, 10), OneParagraphBody("a b")},
    {QDate(2024, 1, 11), OneParagraphBody("c")},
    {QDate(2024, 1, 12), OneParagraphBody("d")},
    {QDate(2024, 1, 13), OneParagraphBody("e")},
    {QDate(2024, 1, 14), OneParagraphBody("f g h i j k l m n o")},
    {QDate(2024, 3, 5), OneParagraphBody("Spring came early, didn't it?")},
    {QDate(2024, 3, 6), OneParagraphBody("")},
};

// Counts each day's body with CountEntry and adds it under its date; the other tests compare
// against these figures.
JournalStatistics HandMade()
{
    JournalStatistics figures;
    for (const Day& day : kDays)
        figures.Add(FromQDate(day.date), CountEntry(day.body));
    return figures;
}

// Writes each day as one row of a new tblJournal file at path, with the same bodies that HandMade
// counts, so the program's own reading can be checked against the hand-made figures. The file is
// written on Close.
void WriteBodies(const QString& path, const std::vector<Day>& days)
{
    MemTable table("tblJournal");
    const JournalFields f = DeclareJournalFields(table);
    table.SetFileName(path.toStdString());
    table.CreateTable();
    for (const Day& day : days) {
        table.Insert();
        f.JournalDate.SetAsDateTime(FromQDate(day.date));
        f.JournalEntry.LoadFromStream(MemoryStream(day.body));
        table.Post();
    }
    table.Close();
}

} // namespace

class TestStatistics : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void words_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("words");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("spaces and punctuation") << "  -- , . !" << 0;
        QTest::newRow("plain") << "The quick brown fox." << 4;
        QTest::newRow("digits") << "3 apples and 12.5 pears" << 6; // "12" and "5"
        // An apostrophe inside a word keeps it whole and quotes around a word are dropped: don't,
        // stop, it’s, quoted.
        QTest::newRow("apostrophes") << "don't stop, it’s 'quoted'" << 4;
        QTest::newRow("hyphen") << "well-known" << 2;
        // l'été stays one word, as don't does.
        QTest::newRow("accents") << "café naïve l'été" << 3;
        // A letter followed by a combining accent stays in its word: two accented letters, one
        // word.
        QTest::newRow("combining accent") << QString::fromUtf8("e\xcc\x81te\xcc\x81") << 1;
        // Each CJK character counts as a word: eight characters give eight words.
        QTest::newRow("cjk") << "日本語のテキスト" << 8;
        // I, love, the two characters, very and much make six.
        QTest::newRow("cjk among words") << "I love 東京 very much" << 6;
        // A newline, a tab and the line separator U+2028 each part words.
        QTest::newRow("lines") << "one\ntwo\tthree\u2028four" << 4;
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(int, words);
        QCOMPARE(CountWords(text), words);
    }

    void anEntry()
    {
        const EntryFigures figures = CountEntry(kTwoPictures);
        QCOMPARE(figures.words, 3);
        QCOMPARE(figures.pictures, 2);
        // Text that is not RTF is counted as it stands: Plain, text, not, RTF, second and line.
        const EntryFigures plain = CountEntry("Plain text, not RTF\r\nsecond line");
        QCOMPARE(plain.words, 6);
        QCOMPARE(plain.pictures, 0);
    }

    void aHandMadeJournal()
    {
        const JournalStatistics figures = HandMade();
        QCOMPARE(figures.Entries(), 9); // the emptied day is none
        QCOMPARE(figures.Words(), 3 + 1 + 3 + 2 + 1 + 1 + 1 + 10 + 5);
        QCOMPARE(figures.Pictures(), 2);
        const JournalStatistics::Run longest = figures.LongestRun();
        QCOMPARE(longest.days, 5);
        QCOMPARE(longest.first, QDate(2024, 1, 10));
        QCOMPARE(longest.last, QDate(2024, 1, 14));
        QCOMPARE(figures.CurrentRun(QDate(2024, 1, 14)).days, 5); // up to today
        QCOMPARE(figures.CurrentRun(QDate(2024, 1, 15)).days, 5); // today not written yet
        // Two days after the run's last day, the run is broken.
        QCOMPARE(figures.CurrentRun(QDate(2024, 1, 16)).days, 0);
        // A date inside a run counts the run up to that date, so the run still starts on its first
        // day.
        QCOMPARE(figures.CurrentRun(QDate(2024, 1, 2)).first, QDate(2024, 1, 1));
        // February shows 0 words: the months between written ones are listed as well.
        const std::map<QDate, std::int64_t> months{
            {QDate(2024, 1, 1), 22}, {QDate(2024, 2, 1), 0}, {QDate(2024, 3, 1), 5}};
        QCOMPARE(figures.WordsPerMonth(), months);
        QCOMPARE(figures.WordsOn(QDate(2024, 1, 14)), 10);
        // -1 marks a day with no entry, here the emptied day.
        QCOMPARE(figures.WordsOn(QDate(2024, 3, 6)), -1);
        // The most words on one day of the year, the ten of the 14th; a year with no entries gives
        // 0.
        QCOMPARE(figures.MostWordsInYear(2024), 10);
        QCOMPARE(figures.MostWordsInYear(2023), 0);
    }

    // Counted between events over the journal as the window reads it, with the same result.
    void countedBetweenEvents()
    {
        // The journal is written into the run's folder before start, so the program opens it.
        ProgramRun run;
        WriteBodies(run.path("Journal.cds"), kDays);
        run.start();
        // The count reads the main window's journal table and its two fields.
        StatisticsRun counting({&frmMain->tblJournal, &frmMain->tblJournalJournalDate, &frmMain->tblJournalJournalEntry});
        QSignalSpy ended(&counting, &StatisticsRun::Ended);
        counting.Start();
        // The spy is made before Start, so an Ended sent during Start shows in the count instead
        // of being waited for.
        QVERIFY(ended.count() == 1 || ended.wait(10000));
        QVERIFY(counting.Failure().isEmpty());
        const JournalStatistics expected = HandMade();
        QCOMPARE(counting.Figures().Entries(), expected.Entries());
        QCOMPARE(counting.Figures().Words(), expected.Words());
        QCOMPARE(counting.Figures().Pictures(), expected.Pictures());
        QCOMPARE(counting.Figures().WordsPerMonth(), expected.WordsPerMonth());
        run.finish();
    }

    // One square a day: three known days, on pixels.
    void heatMapPixels()
    {
        const JournalStatistics figures = HandMade();
        YearHeatMap map;
        // Room for 54 week columns and 7 day rows beside the margins.
        map.resize(54 * YearHeatMap::kCell + YearHeatMap::kLeft, YearHeatMap::kTop + 7 * YearHeatMap::kCell);
        map.SetFigures(&figures);
        map.SetYear(2024);
        const QImage image = map.grab().toImage();
        auto shadeAt = [&](const QDate& day) {
            const QRect square = map.SquareOf(day);
            // Only the colour is compared: the mask drops the alpha byte.
            return image.pixel(square.center()) & 0xFFFFFF;
        };
        QCOMPARE(shadeAt(QDate(2024, 1, 14)), kHeatShades[4] & 0xFFFFFF); // the most words
        QCOMPARE(shadeAt(QDate(2024, 1, 11)), kHeatShades[1] & 0xFFFFFF); // one word of ten
        QCOMPARE(shadeAt(QDate(2024, 6, 1)), kHeatShades[0] & 0xFFFFFF);  // no entry
        // 1 January 2024 is a Monday: the first column's top square; 14 January a Sunday.
        QCOMPARE(map.SquareOf(QDate(2024, 1, 1)).topLeft(), QPoint(YearHeatMap::kLeft, YearHeatMap::kTop));
        QCOMPARE(map.SquareOf(QDate(2024, 1, 14)).topLeft(),
                 QPoint(YearHeatMap::kLeft + YearHeatMap::kCell, YearHeatMap::kTop + 6 * YearHeatMap::kCell));
        QCOMPARE(map.DayAt(map.SquareOf(QDate(2024, 12, 31)).center()), QDate(2024, 12, 31));
        // A day outside the shown year has no square.
        QCOMPARE(map.SquareOf(QDate(2023, 1, 1)), QRect());
        // Five words against a year's most of ten gives level 2.
        QCOMPARE(HeatLevel(5, 10), 2);
        QCOMPARE(HeatLevel(0, 10), 1); // pictures only
    }

    // The window in the running program: it shows at once, fills in, and its squares and
    // arrows work.
    void theWindow()
    {
        ProgramRun run;
        WriteBodies(run.path("Journal.cds"), kDays);
        run.start();
        // A day of 2024 is shown before the window opens; the year label below reads 2024.
        frmMain->ShowDate(FromQDate(QDate(2024, 2, 1)));
        QTest::mouseClick(frmMain->btnStatistics, Qt::LeftButton);
        TfrmStatistics* window = frmMain->StatisticsWindow();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->windowTitle(), QStringLiteral("Statistics"));
        QSignalSpy ended(window, &TfrmStatistics::CountEnded);
        // The count may already be over when the spy is made, so Counting is checked first and the
        // wait is only for a count still going.
        QVERIFY(!window->Counting() || ended.wait(10000));
        QCOMPARE(window->lblEntries->text(), QStringLiteral("9"));
        // 27 is the sum of the hand-made days' words.
        QCOMPARE(window->lblWords->text(), QStringLiteral("27"));
        QCOMPARE(window->lblPictures->text(), QStringLiteral("2"));
        QVERIFY(window->lblLongestRun->text().startsWith(QStringLiteral("5 days")));
        QCOMPARE(window->lblYear->text(), QStringLiteral("2024"));

        // Clicks the centre of the 14th's square; the main window moves to that day and its editor
        // shows that day's text.
        QTest::mouseClick(window->HeatMap1, Qt::LeftButton, {}, window->HeatMap1->SquareOf(QDate(2024, 1, 14)).center());
        QCOMPARE(ToQDate(frmMain->CurrentDate()), QDate(2024, 1, 14));
        QCOMPARE(frmMain->Editor->Text(), QStringLiteral("f g h i j k l m n o"));

        QTest::mouseClick(window->btnPreviousYear, Qt::LeftButton);
        QCOMPARE(window->HeatMap1->Year(), 2023);
        // Each Right moves one year on, so two presses go from 2023 to 2025.
        QTest::keyClick(window, Qt::Key_Right);
        QTest::keyClick(window, Qt::Key_Right);
        QCOMPARE(window->lblYear->text(), QStringLiteral("2025"));
        window->close();
        run.finish();
    }
};

QUILLMERE_APP_TEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
