// Print through the toolbar, into PDF files read back with poppler's tools: pages, margins,
// the selected range, the job's title, the print dialog's choices and the failures.
#include "editor_fixture.h"

#include "editor/printing.h"

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace quill;
using namespace quill::testing;

namespace {

// Runs a command-line tool and returns its standard output. If the tool does not finish within 60
// seconds or exits nonzero, it returns a bracketed message with the tool's error output instead.
// The parsers below do not match that message, so PageCount then gives -1 and Title an empty
// string.
QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(program, QString::fromLocal8Bit(process.readAllStandardError()));
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Reads the number on pdfinfo's "Pages:" line, or -1 when no such line comes back.
int PageCount(const QString& pdf)
{
    const QRegularExpressionMatch m = QRegularExpression("Pages:\\s+(\\d+)").match(Run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Takes the rest of pdfinfo's "Title:" line, trimmed, or an empty string when the line is missing.
QString Title(const QString& pdf)
{
    const QRegularExpressionMatch m = QRegularExpression("Title:\\s+([^\\n]*)").match(Run("pdfinfo", {pdf}));
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The text of one page (or all), its lines trimmed, empty lines left out.
QStringList PageLines(const QString& pdf, int page = 0)
{
    // With page 0 no -f/-l range is passed, so pdftotext reads every page; the "-" added below
    // sends the text to standard output.
    QStringList arguments;
    if (page > 0)
        arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
    QStringList lines;
    // Form feeds that pdftotext puts between pages are stripped, and a line holding only a form
    // feed is dropped like an empty one.
    for (const QString& line : Run("pdftotext", arguments << pdf << "-").split('\n'))
        if (!line.trimmed().isEmpty() && line.trimmed() != "\f")
            lines << line.trimmed().remove('\f');
    return lines;
}

struct Word {
    QRectF box; // points
    QString text;
};

// Parses pdftotext's -bbox output into one Word per word element, in the order the output lists
// them. The corners are in points from the page's top-left, so a smaller top means higher on the
// page.
QList<Word> Words(const QString& pdf)
{
    QList<Word> words;
    static const QRegularExpression word(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    auto it = word.globalMatch(Run("pdftotext", {"-bbox", pdf, "-"}));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        words.append({QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                             QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())),
                      m.captured(5)});
    }
    return words;
}

std::string Lines(int count)
{
    std::string body;
    for (int i = 1; i <= count; ++i)
        body += "Line " + std::to_string(i) + "\\par ";
    return Rtf(body);
}

} // namespace

class TestPrinting : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Each test starts its own ProgramRun here and finishes it in cleanup.
        run_ = std::make_unique<ProgramRun>();
        run_->start();
    }
    void cleanup()
    {
        run_->finish();
        run_.reset();
    }

    void marginsAreInPrinterPixels()
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        // PrintMarginRect gives the printable area in printer pixels, inset 190 on the left, 150
        // at the top, 180 on the right and 100 at the bottom.
        const QRect margins = PrintMarginRect(printer);
        QCOMPARE(margins.left(), 190);
        QCOMPARE(margins.top(), 150);
        // left + width is used rather than right(), since QRect::right() is one less than that.
        QCOMPARE(margins.left() + margins.width(), printer.width() - 180);
        QCOMPARE(margins.top() + margins.height(), printer.height() - 100);
        // At 600 pixels per inch the left margin is 456 twips; the conversion truncates.
        QCOMPARE(PixelsToTwips(QRect(190, 150, 1000, 1001), 600, 300), QRect(456, 720, 2400, 4804));
    }

    void wholeEntryOfTwoAndAHalfPages()
    {
        // How many lines a page holds, from a first print of a long text.
        Load(Lines(400));
        const QString first = print(QPrinter::AllPages);
        // perPage counts the day's line together with the entry lines that fit on the first page.
        const int perPage = int(PageLines(first, 1).size());
        QVERIFY2(perPage > 20, qPrintable(QString::number(perPage)));

        // Two and a half pages of lines: for example, 50 per page gives 125 lines, which with the
        // day above them needs a third page.
        const int count = perPage * 5 / 2;
        Load(Lines(count));
        const QString pdf = print(QPrinter::AllPages);
        QCOMPARE(PageCount(pdf), 3);
        const QString day = frmMain->RbPanel1->Caption();
        QStringList expected{day};
        for (int i = 1; i <= count; ++i)
            expected << QString("Line %1").arg(i);
        QCOMPARE(PageLines(pdf), expected); // every line once, in order, across the page breaks
        // The first page begins with the day, above the entry's first line.
        QCOMPARE(PageLines(pdf, 1).mid(0, 2), (QStringList{day, "Line 1"}));
        QVERIFY(!PageLines(pdf, 2).contains(day));

        // Every word lies inside the margins, the day's in the header's font, larger.
        const QList<Word> words = Words(pdf);
        // Each "Line N" is two words and the day adds three, so words[3] is the entry's first word
        // and words[0] is the day's.
        QCOMPARE(words.size(), 2 * count + 3);
        QVERIFY(words[0].box.height() > words[3].box.height() * 1.5);
        QVERIFY(words[0].box.bottom() < words[3].box.top());
        for (const Word& w : words)
            QVERIFY2(marginsInPoints_.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box), qPrintable(w.text));
        QCOMPARE(Title(pdf), "My Journal Entry For " + frmMain->RbPanel1->Caption());
        // Focus comes back to the editor, which print() had moved to the bold button, and printing
        // leaves the entry unmodified.
        QCOMPARE(QApplication::focusWidget(), Editor());
        QVERIFY(!Editor()->Modified());
    }

    void aParagraphAcrossThePageBreakIsPrintedOnce()
    {
        QStringList words;
        // All 2500 words form a single paragraph, so the paragraph itself has to break across a
        // page.
        for (int i = 1; i <= 2500; ++i)
            words << QString("w%1").arg(i);
        Load(Rtf(words.join(' ').toStdString()));
        const QString pdf = print(QPrinter::AllPages);
        QVERIFY(PageCount(pdf) >= 2);
        QStringList printed;
        for (const Word& w : Words(pdf))
            printed << w.text;
        QCOMPARE(printed.mid(3), words); // behind the day
        for (const Word& w : Words(pdf))
            QVERIFY2(marginsInPoints_.adjusted(-0.5, -0.5, 0.5, 0.5).contains(w.box), qPrintable(w.text));
    }

    void selection_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to"); // the last selected characters
        QTest::addColumn<QStringList>("printed");
        // "avo" starts inside "Bravo" and "Del" ends inside "Delta", so the print holds the
        // partial words on two lines.
        QTest::newRow("from the middle of a paragraph") << "avo" << "Del"
                                                        << QStringList{"avo Charlie", "Del"};
        QTest::newRow("one word") << "Charlie" << "Charlie" << QStringList{"Charlie"};
        // An empty selection still prints one page, holding only the day.
        QTest::newRow("nothing selected") << "Echo" << "" << QStringList{};
    }
    void selection()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        Load(Rtf("Alpha Bravo Charlie\\par Delta Echo"));
        const int start = PositionOf(from);
        // end is one past the last selected character; with no `to` the selection is empty at
        // `start`.
        const int end = to.isEmpty() ? start : PositionOf(to) + int(to.size());
        Select(start, end - start);
        const QString pdf = print(QPrinter::Selection);
        QCOMPARE(PageCount(pdf), 1);
        QFETCH(QStringList, printed);
        QCOMPARE(PageLines(pdf), QStringList{frmMain->RbPanel1->Caption()} + printed);
        QCOMPARE(Title(pdf), "My Journal Entry For " + frmMain->RbPanel1->Caption());
        // Printing leaves the editor's selection as it was.
        QCOMPARE(Editor()->SelStart(), start);
        QCOMPARE(Editor()->SelLength(), end - start);
    }

    void theDialogOffersTheSelectionAndKeepsTheLastRange()
    {
        Load(Rtf("text"));
        print(QPrinter::Selection);
        // The first request records what the dialog offered for the first print.
        const PrintChoice& offered = run_->dialogs().printRequests.at(0);
        QVERIFY(offered.selectionAvailable);
        QVERIFY(offered.printToFileAvailable);
        QPrinter::PrintRange shown = QPrinter::AllPages;
        // This second answer cancels the dialog, but first reads the range the printer starts
        // with, which the first print left at Selection.
        run_->dialogs().printAnswers.push_back([&shown](QPrinter& p) {
            shown = p.printRange();
            return false;
        });
        Click(ToolButton("ToolButton13"));
        QCOMPARE(shown, QPrinter::Selection);
    }

    void cancelledPrintChangesNothing()
    {
        Load(Rtf("text"));
        // An arbitrary page rect that a print would replace, so after a cancel it must still be
        // there.
        Editor()->SetPageRect(QRect(1, 2, 3, 4));
        run_->dialogs().printAnswers.push_back([](QPrinter&) { return false; });
        Click(ToolButton("ToolButton13"));
        QCOMPARE(Editor()->PageRect(), QRect(1, 2, 3, 4));
        QCOMPARE(QApplication::focusWidget(), Editor());
        // A cancel shows no message box.
        QVERIFY(run_->dialogs().boxes.empty());
    }

    void aPictureTallerThanThePageEndsTheJob()
    {
        QImage tall(40, 20000, QImage::Format_RGB32);
        tall.fill(Qt::black);
        Load(Rtf("before\\par\\par after"));
        // Position 7 lies in the empty paragraph between "before" and "after", which receives the
        // picture.
        Editor()->SetSelStart(7);
        Editor()->InsertImage(tall);
        const QString pdf = print(QPrinter::AllPages);
        // The picture is 20000 pixels tall, more than a page; the job still has three pages, with
        // the day and both lines of text.
        QCOMPARE(PageCount(pdf), 3);
        QCOMPARE(PageLines(pdf), (QStringList{frmMain->RbPanel1->Caption(), "before", "after"}));
    }

    void aJobThatCannotStartIsReported()
    {
        Load(Rtf("text"));
        // The folder does not exist, so the PDF cannot be written.
        const QString nowhere = run_->path("no/such/folder/out.pdf");
        run_->dialogs().printAnswers.push_back([nowhere](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(nowhere);
            p.setPrintRange(QPrinter::Selection);
            return true;
        });
        Click(ToolButton("ToolButton13"));
        // Exactly one message box is shown, with this text.
        QCOMPARE(run_->dialogs().texts(), QStringList{"Printing failed: the printer cannot start the job"});
        QCOMPARE(run_->dialogs().boxes[0].title, QString("Quillmere"));
        QVERIFY(!QFile::exists(nowhere));
    }

private:
    // Prints the entry through the toolbar into a new PDF file and returns its path.
    QString print(QPrinter::PrintRange range)
    {
        // Numbered names give each print in a test its own file.
        const QString pdf = run_->path(QString("print-%1.pdf").arg(++prints_));
        // The queued answer fills in the dialog as a person would and returns true to accept it.
        // It captures this so it can store the margins for the checks that follow.
        run_->dialogs().printAnswers.push_back([this, pdf, range](QPrinter& p) {
            p.setOutputFormat(QPrinter::PdfFormat);
            p.setOutputFileName(pdf);
            p.setPrintRange(range);
            // The margins of the page in points, for the checks.
            const QRectF paint = p.pageLayout().paintRectPoints();
            // Converts printer pixels to points: at 1200 pixels per inch the scale is 0.06, so the
            // 190-pixel left margin becomes 11.4 points.
            const double scale = 72.0 / p.resolution();
            // These are the margins PrintMarginRect applies: 190 + 180 = 370 pixels off the width
            // and 150 + 100 = 250 off the height.
            marginsInPoints_ = QRectF(paint.left() + 190 * scale, paint.top() + 150 * scale,
                                      (p.width() - 370) * scale, (p.height() - 250) * scale);
            return true;
        });
        // Focus is moved off the editor first so that the tests can check that printing returns it
        // there.
        frmMain->btnBold->setFocus();
        Click(ToolButton("ToolButton13"));
        return pdf;
    }

    std::unique_ptr<ProgramRun> run_;
    int prints_ = 0;
    // Set by the latest print()'s dialog answer and read by the word checks that follow it.
    QRectF marginsInPoints_;
};

QUILLMERE_APP_TEST_MAIN(TestPrinting)
#include "tst_printing.moc"
