// RichEdit, driven as the editor commands and a user drive it.
#include "document_generator.h"
#include "support.h"
#include "support/entry_shapes.h"

#include "platform/pictures/picture.h"
#include "platform/richedit/find_dialog.h"
#include "platform/richedit/link_detection.h"
#include "platform/richedit/plain_text.h"
#include "platform/richedit/richedit.h"
#include "platform/richedit/rtf_writer.h"
#include "platform/richedit/text_format.h"

#include "storage/stream.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextList>
#include <QTimer>
#include <QtTest>

using namespace quill;

namespace {

// Returns the raw bytes of one file from the sample folder, or an empty string when the file can't
// be opened.
std::string Sample(const char* name)
{
    return testsupport::ReadFile(testsupport::SampleRtfDir() + u'/' + QLatin1String(name));
}

// A shown control large enough to lay its text out.
struct ShownEditor {
    // Showing the control and waiting until its window is exposed gives the viewport a real size,
    // so that mouse points, cursor rectangles, key clicks and layout checks mean something; tests
    // that only load and read text use a bare RichEdit instead.
    ShownEditor()
    {
        edit.resize(480, 320);
        edit.show();
        // Fails the running test, not just this constructor, when the window never appears, since
        // QVERIFY records the failure in the current test function.
        QVERIFY(QTest::qWaitForWindowExposed(&edit));
    }
    RichEdit edit;
};

// The middle of the character at `position`, in the viewport's coordinates.
QPoint CharacterCentre(const RichEdit& edit, int position)
{
    // Reads the cursor rectangles at `position` and one past it, so the x of the result lies
    // halfway between the left edges of the character's two sides and the y is the middle of the
    // line it sits on.
    QTextCursor cursor(edit.document());
    cursor.setPosition(position);
    const QRect before = edit.cursorRect(cursor);
    cursor.setPosition(position + 1);
    const QRect after = edit.cursorRect(cursor);
    return QPoint((before.left() + after.left()) / 2, before.center().y());
}

int PositionOf(const RichEdit& edit, const QString& text)
{
    // Searches the raw text of the document, so the index is a document position that counts each
    // paragraph end and each picture as one place; it is -1 when the text is absent.
    return static_cast<int>(edit.document()->toRawText().indexOf(text));
}

void Select(RichEdit& edit, int start, int length)
{
    // The start is set before the length, because setting the length keeps the current start.
    edit.SetSelStart(start);
    edit.SetSelLength(length);
}

std::string Rtf(const char* body)
{
    // Wraps a body in a minimal RTF header with one font table entry, Arial as \f0, and a size of
    // \fs22, half points, so 11 points; most tests therefore expect size 11 for text they don't
    // format themselves.
    return std::string("{\\rtf1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\\f0\\fs22 ") + body + "}";
}

// Every paragraph has been laid out: the layout goes through the document in order, the
// last paragraph last.
bool LaidOut(const RichEdit& edit)
{
    // Checks only the last block: because the layout goes through the paragraphs in order, a last
    // block with at least one line means every block before it has lines too.
    const QTextLayout* last = edit.document()->lastBlock().layout();
    return last && last->lineCount() > 0;
}

bool WaitCursorShown()
{
    // Reads the application's override cursor, so it sees the wait cursor the control sets for a
    // long layout, whichever widget has the pointer.
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor && cursor->shape() == Qt::WaitCursor;
}

// The texts the control shows as links in the paragraph.
QStringList ShownLinks(const QTextBlock& block)
{
    QStringList links;
    // Takes every additional format range of the paragraph's layout as a shown link, so it sees
    // detected addresses and field links alike, none of which are stored in the document's own
    // formats.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        links << block.text().mid(range.start, range.length);
    return links;
}

// A text file of at least `bytes` (the lines of which `line` makes), as the control reads a
// body that is not RTF.
template <typename Line>
std::string Lines(std::size_t bytes, Line line)
{
    std::string text;
    // The extra 200 bytes cover the one line the loop appends past `bytes` before its test stops
    // it.
    text.reserve(bytes + 200);
    // Adds whole lines until the size reaches `bytes`, so the result is at least `bytes` long and
    // ends with a complete line.
    for (int n = 0; text.size() < bytes; ++n)
        text += line(n);
    return text;
}

std::string TextLine(int n)
{
    std::string line = "Line " + std::to_string(n) + " of a long text, with words enough to wrap once or twice";
    // Every 50th line carries an address, so the last address sits within 50 lines of the end; the
    // huge-entry test relies on this when it looks for a link near the end.
    if (n % 50 == 0)
        line += " and an address: www.example.org/" + std::to_string(n);
    // The \xe9 byte is an 8-bit character, not UTF-8, so the body also tests how a text file is
    // read in an 8-bit encoding; each line ends with "\n" and so is one paragraph.
    return line + " in a narrow window, caf\xe9.\n";
}

std::string RtfLine(int n)
{
    std::string line = "Line " + std::to_string(n) + " of a long entry, with {\\b bold} words enough to wrap once or twice";
    if (n % 50 == 0)
        line += " and an address: www.example.org/" + std::to_string(n);
    // The RTF line carries the same character as a \'e9 escape and ends with \par and CR LF, so
    // both huge bodies have the same shape of paragraphs.
    return line + " in a narrow window, caf\\'e9.\\par\r\n";
}

std::string HugeText(std::size_t bytes)
{
    return Lines(bytes, TextLine);
}

std::string HugeRtf(std::size_t bytes)
{
    // A single font table and one outer group around all the lines make the result a complete RTF
    // body of at least `bytes` bytes.
    return "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs22 " + Lines(bytes, RtfLine) + "}";
}

} // namespace

// Test cases for RichEdit, one private slot each, with a `_data` slot supplying rows where a test
// runs over several inputs; QTEST_MAIN at the end runs them all in one application.
class RichEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void settingsOfANewControl();
    void loadsEverySampleAsTheExtractionReadsIt_data();
    void loadsEverySampleAsTheExtractionReadsIt();
    void controlAndExtractionAgreeOnGeneratedDocuments();
    void loadingFallsBackToTheOtherFormat();
    void streamsOutRichAndPlainText();
    void loadsAndSavesThroughStreams();
    void selection();
    void replacingTheSelectionIsNoUndoStep();
    void characterAttributesOfTheSelection();
    void automaticColours();
    void styleFlagsWrittenTogetherMakeTheSelectionUniform();
    void emptySelectionSetsTheFormatTypedNext();
    void assignFromAFontDescription();
    void paragraphAlignment();
    void bulletsAndTheHangingOffset();
    void importedNumberingIsOther();
    void symbolFontsShowWhatTheyDraw();
    void symbolTextIsDrawn();
    void anEmptyParagraphIsOne();
    void undoAndRedoKeepAHundredSteps();
    void copyAndPasteKeepFormattingAndPictures();
    void pastedImageBecomesAPicture();
    void picturesFromFilesAndPastedMetafiles();
    void plainTextModeKeepsTheTextAndTheModifiedFlag();
    void modifiedFlag();
    void changeAndSelectionEvents();
    void mouseDownReportsTheButton();
    void linkClicks_data();
    void linkClicks();
    void detectedAddresses_data();
    void detectedAddresses();
    void detectionIsNeverStored();
    void findText_data();
    void findText();
    void findDialog();
    void advancedTypographyShowsJustifiedParagraphs();
    void selectionBarSelectsALine();
    void tabTypesATabInLists();
    void clearEmptiesEverything();
    void linksFollowEdits();
    void shortEntryIsLaidOutWhenLoaded();
    void hugeEntryShowsWhileTheEventLoopRuns_data();
    void hugeEntryShowsWhileTheEventLoopRuns();
    void waitCursorOnlyWhileALongEntryIsLaidOut();
    void pastedWebPagesKeepTheirLook_data();
    void pastedWebPagesKeepTheirLook();
    void replacingTheWholeDocumentIsOneStep_data();
    void replacingTheWholeDocumentIsOneStep();
    void everyShapeIsLaidOutBetweenEvents_data();
    void everyShapeIsLaidOutBetweenEvents();
    void aLongParagraphStaysOneParagraph();
    void longListsKeepTheirItems_data();
    void longListsKeepTheirItems();
};

void RichEditTest::settingsOfANewControl()
{
    RichEdit edit;
    QCOMPARE(edit.document()->defaultFont().family(), QStringLiteral("Arial"));
    // The default font is given in pixels, while SelAttributes reports points further down, so the
    // two sizes are checked separately.
    QCOMPARE(edit.document()->defaultFont().pixelSize(), 15);
    QCOMPARE(edit.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(edit.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(edit.lineWrapMode(), QTextEdit::WidgetWidth);
    QCOMPARE(edit.frameStyle(), int(QFrame::NoFrame));
    QVERIFY(!edit.tabChangesFocus());
    QCOMPARE(edit.palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(edit.palette().color(QPalette::Inactive, QPalette::Highlight),
             edit.palette().color(QPalette::Active, QPalette::Highlight));
    QVERIFY(!edit.PlainText());
    QCOMPARE(edit.StreamMode(), TStreamMode(smUnicode));
    QCOMPARE(edit.StreamFormat(), sfRichText);
    QVERIFY(edit.AutoURLDetect());
    QVERIFY(!edit.Modified());
    QVERIFY(!edit.CanUndo());
    QVERIFY(!edit.CanRedo());
    // What is typed into an empty control.
    QCOMPARE(edit.SelAttributes().Name(), QStringLiteral("Arial"));
    // What is typed into an empty control is 11-point Arial in the window colours, regular weight
    // 400, no style flags, charset 0, left aligned and unnumbered.
    QCOMPARE(edit.SelAttributes().Size(), 11);
    QCOMPARE(edit.SelAttributes().Color(), clWindowText);
    QCOMPARE(edit.SelAttributes().BackColor(), clWindow);
    QCOMPARE(edit.SelAttributes().Charset(), 0);
    QCOMPARE(edit.SelAttributes().Style(), FontStyles(0));
    QCOMPARE(edit.SelAttributes().Weight(), 400);
    QCOMPARE(edit.Paragraph().Alignment(), TextAlignment::Left);
    QCOMPARE(edit.Paragraph().Numbering(), NumberingStyle::None);
}

void RichEditTest::loadsEverySampleAsTheExtractionReadsIt_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& name : testsupport::SampleBodies())
        QTest::newRow(qPrintable(name)) << testsupport::SampleRtfDir() + u'/' + name;
    for (const QString& name : testsupport::FixtureBodies())
        QTest::newRow(qPrintable(QStringLiteral("fixtures/") + name)) << testsupport::FixtureRtfDir() + u'/' + name;
}

void RichEditTest::loadsEverySampleAsTheExtractionReadsIt()
{
    QFETCH(QString, path);
    const std::string bytes = testsupport::ReadFile(path);
    QVERIFY(!bytes.empty());
    RichEdit edit;
    // Loading must match the plain-text extraction for every body, and afterwards the caret is at
    // 0, nothing is selected and the load leaves neither a modification nor an undo step.
    edit.StreamIn(bytes, sfRichText);
    QCOMPARE(edit.Text(), BodyPlainText(bytes));
    QCOMPARE(edit.SelStart(), 0);
    QCOMPARE(edit.SelLength(), 0);
    QVERIFY(!edit.Modified());
    QVERIFY(!edit.CanUndo());
}

void RichEditTest::controlAndExtractionAgreeOnGeneratedDocuments()
{
    const QByteArray jpeg = testsupport::SampleJpeg();
    RichEdit edit;
    // One hundred generated documents, seeds 1000 to 1099, are written with WriteRtf and loaded
    // into the same control, so each load must also replace whatever the previous one left.
    for (quint32 seed = 1000; seed < 1100; ++seed) {
        const std::string rtf = richtext::WriteRtf(*testsupport::DocumentGenerator(seed, jpeg).Make());
        edit.StreamIn(rtf, sfRichText);
        QCOMPARE(edit.Text(), BodyPlainText(rtf));
    }
}

void RichEditTest::loadingFallsBackToTheOtherFormat()
{
    RichEdit edit;
    // A body that is no RTF, loaded as rich text, falls back to plain text and takes the control's
    // default 11-point font.
    edit.StreamIn(Sample("plain-body.dat"), sfRichText);
    QCOMPARE(edit.Text(), QStringLiteral("Just plain text\nsecond line, café"));
    QCOMPARE(edit.SelAttributes().Size(), 11); // plain text takes the control's own font

    // In Unicode mode, plain text must be UTF-16 with an even number of bytes; these nine bytes
    // can't be, so the loader reads them as RTF and shows "odd".
    edit.StreamIn("{\\rtf1 odd}", sfPlainText); // nine bytes are no UTF-16
    QCOMPARE(edit.Text(), QStringLiteral("odd"));

    edit.SetStreamMode({});
    // With an empty stream mode the plain text is 8-bit, which any bytes are, so the RTF markup
    // stays as literal text.
    edit.StreamIn("{\\rtf1 x}", sfPlainText); // 8-bit plain text always reads
    QCOMPARE(edit.Text(), QStringLiteral("{\\rtf1 x}"));

    edit.SetStreamMode(smUnicode);
    edit.SetModified(true);
    try {
        // Three bytes are no UTF-16 and no RTF either, so the load throws; the text and the
        // modified flag set just before stay as they were.
        edit.StreamIn("abc", sfPlainText);
        QFAIL("no failure");
    } catch (const std::runtime_error& failure) {
        QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("Failed to Load Stream"));
    }
    QCOMPARE(edit.Text(), QStringLiteral("{\\rtf1 x}"));
    QVERIFY(edit.Modified());
}

void RichEditTest::streamsOutRichAndPlainText()
{
    RichEdit edit;
    edit.StreamIn(Rtf("Caf\\'e9\\par \\u20320?"), sfRichText);
    // Rich output is exactly what WriteRtf makes of the control's document, so StreamOut adds
    // nothing of its own.
    QCOMPARE(edit.StreamOut(sfRichText), richtext::WriteRtf(*edit.document()));
    // Unicode plain text is two bytes per character, low byte first, each paragraph ending in CR
    // LF: "Café", CR LF, one CJK character and CR LF make nine units, 18 bytes.
    QCOMPARE(edit.StreamOut(sfPlainText), std::string("C\0a\0f\0\xe9\0\r\0\n\0\x60\x4f\r\0\n\0", 18));
    edit.SetStreamMode({});
    // In 8-bit mode "é" is one byte and the character the 8-bit encoding can't hold comes out as
    // "?".
    QCOMPARE(edit.StreamOut(sfPlainText), std::string("Caf\xe9\r\n?\r\n"));
    // Writing changes nothing.
    QVERIFY(!edit.Modified());
    QCOMPARE(edit.Text(), QStringLiteral("Café\n你"));
}

void RichEditTest::loadsAndSavesThroughStreams()
{
    RichEdit edit;
    const std::string body = Sample("formatting.rtf");
    MemoryStream in("prefix" + body);
    // The stream is positioned past the six-byte prefix, so LoadFromStream must read from the
    // current position, not from the start.
    in.seek(6);
    edit.LoadFromStream(in);
    QCOMPARE(edit.Text(), BodyPlainText(body));
    MemoryStream out;
    edit.SaveToStream(out);
    QCOMPARE(out.bytes(), edit.StreamOut(sfRichText));
    // Saving leaves the stream positioned at its end, after exactly the bytes StreamOut gives.
    QCOMPARE(out.position(), out.size());
}

void RichEditTest::selection()
{
    RichEdit edit;
    edit.StreamIn(Rtf("Hello world\\par second{\\pict\\pngblip 00}line\\par}"), sfRichText);
    // 23 places: "Hello world" 11, a paragraph end 1, "second" 6, the picture 1, "line" 4; the
    // final \par ends the last paragraph without adding one.
    QCOMPARE(edit.TextLength(), 23);
    Select(edit, 6, 5);
    QCOMPARE(edit.SelStart(), 6);
    QCOMPARE(edit.SelLength(), 5);
    QCOMPARE(edit.SelText(), QStringLiteral("world"));
    edit.SetSelLength(9); // keeps the start
    QCOMPARE(edit.SelStart(), 6);
    // From position 6, nine places are "world" 5, the paragraph end 1 and "sec" 3.
    QCOMPARE(edit.SelText(), QStringLiteral("world\nsec"));
    edit.SetSelLength(1000);
    // A length past the end is cut so that the selection ends at the last place.
    QCOMPARE(edit.SelStart() + edit.SelLength(), edit.TextLength());
    QCOMPARE(edit.SelText(), QStringLiteral("world\nsecondline")); // the picture is no text
    edit.SelectAll();
    QCOMPARE(edit.SelStart(), 0);
    QCOMPARE(edit.SelLength(), edit.TextLength());
    Select(edit, 5, 6);
    edit.ClearSelection();
    // Deleting the six places from 5 takes " world" and leaves the paragraph end, and the deletion
    // is an undoable change.
    QCOMPARE(edit.Text(), QStringLiteral("Hello\nsecondline"));
    QCOMPARE(edit.SelLength(), 0);
    QVERIFY(edit.Modified());
    QVERIFY(edit.CanUndo());
    // A negative start is taken as 0.
    edit.SetSelStart(-5);
    QCOMPARE(edit.SelStart(), 0);
}

void RichEditTest::replacingTheSelectionIsNoUndoStep()
{
    RichEdit edit;
    edit.StreamIn(Rtf("one two"), sfRichText);
    Select(edit, 0, 3);
    // This deletion is an undo step; the replacement below must leave nothing to undo, not even
    // this one.
    edit.ClearSelection();
    QVERIFY(edit.CanUndo());
    Select(edit, 1, 3);
    edit.ReplaceSelection(QStringLiteral("file:C:\\My%Files"));
    // " two" with "two" (places 1 to 3) replaced by the 16 characters of the path: one space plus
    // 16 gives 17, where the caret then sits with nothing selected.
    QCOMPARE(edit.Text(), QStringLiteral(" file:C:\\My%Files"));
    QCOMPARE(edit.SelStart(), 17);
    QCOMPARE(edit.SelLength(), 0);
    QVERIFY(!edit.CanUndo());
    QVERIFY(edit.Modified());
}

void RichEditTest::characterAttributesOfTheSelection()
{
    RichEdit edit;
    edit.StreamIn(Sample("formatting.rtf"), sfRichText);
    TextAttributes& attributes = edit.SelAttributes();

    // Each check selects a sample word by its position; SelAttributes reads the format of the
    // selection at the time it is asked, so one reference serves every selection.
    Select(edit, PositionOf(edit, QStringLiteral("Times")), 5);
    QCOMPARE(attributes.Name(), QStringLiteral("Times New Roman"));
    QCOMPARE(attributes.Size(), 16);
    QCOMPARE(attributes.Pitch(), FontPitch::Default);

    Select(edit, PositionOf(edit, QStringLiteral("bold")), 4);
    QCOMPARE(attributes.Style(), FontStyles(fsBold));
    QCOMPARE(attributes.Weight(), 700);
    Select(edit, PositionOf(edit, QStringLiteral("All three")), 9);
    QCOMPARE(attributes.Style(), FontStyles(fsBold | fsItalic | fsUnderline));
    Select(edit, PositionOf(edit, QStringLiteral("struck")), 6);
    QCOMPARE(attributes.Style(), FontStyles(fsStrikeOut));

    // A mixed selection reads as its first character.
    Select(edit, PositionOf(edit, QStringLiteral("Plain, bold")), 11);
    QCOMPARE(attributes.Style(), FontStyles(0));

    Select(edit, 0, 5);
    // The face name is cut to its first 31 characters, "A Face Name That Is Longer Than", which is
    // 31 long.
    attributes.SetName(QStringLiteral("A Face Name That Is Longer Than Thirty-One"));
    QCOMPARE(attributes.Name(), QStringLiteral("A Face Name That Is Longer Than"));
    attributes.SetSize(13);
    QCOMPARE(attributes.Size(), 13);
    attributes.SetCharset(204);
    QCOMPARE(attributes.Charset(), 204);
    attributes.SetPitch(FontPitch::Fixed);
    QCOMPARE(attributes.Pitch(), FontPitch::Fixed);
    attributes.SetWeight(600);
    QCOMPARE(attributes.Weight(), 600);
    attributes.SetLink(true);
    QVERIFY(attributes.Link());
    attributes.SetLink(false);
    QVERIFY(!attributes.Link());
    // Each attribute written to a selection is an undoable change.
    QVERIFY(edit.CanUndo());

    // Half points read as whole points, the remainder dropped.
    edit.StreamIn(Rtf("\\fs21 x"), sfRichText);
    // \fs21 is 21 half points, 10.5 points, which reads as 10.
    QCOMPARE(attributes.Size(), 10);
    // The written attributes survive a write and a read.
    edit.StreamIn(Rtf("abc"), sfRichText);
    Select(edit, 1, 1);
    attributes.SetName(QStringLiteral("Courier New"));
    attributes.SetCharset(204);
    attributes.SetColor(0x00123456);
    attributes.SetBackColor(0x00FFFFFF);
    // The name, charset and both colours written to one character must come back from a second
    // control that reads the RTF written by the first.
    const std::string rtf = edit.StreamOut(sfRichText);
    RichEdit other;
    other.StreamIn(rtf, sfRichText);
    Select(other, 1, 1);
    QCOMPARE(other.SelAttributes().Name(), QStringLiteral("Courier New"));
    QCOMPARE(other.SelAttributes().Charset(), 204);
    QCOMPARE(other.SelAttributes().Color(), TColor(0x00123456));
    QCOMPARE(other.SelAttributes().BackColor(), TColor(0x00FFFFFF));
}

void RichEditTest::automaticColours()
{
    RichEdit edit;
    edit.StreamIn(Sample("formatting.rtf"), sfRichText);
    TextAttributes& attributes = edit.SelAttributes();
    Select(edit, PositionOf(edit, QStringLiteral("Red text")), 3);
    QCOMPARE(attributes.Color(), TColor(0x000000FF));
    QCOMPARE(attributes.BackColor(), clWindow);
    // Setting the window text colour writes no colour at all, as the missing foreground property
    // shows, so the text follows the window colours.
    attributes.SetColor(clWindowText);
    QCOMPARE(attributes.Color(), clWindowText);
    QVERIFY(!edit.textCursor().charFormat().hasProperty(QTextFormat::ForegroundBrush));

    Select(edit, PositionOf(edit, QStringLiteral("yellow highlight")), 16);
    QCOMPARE(attributes.BackColor(), TColor(0x0000FFFF));
    // kNoColor removes the background, which then reads as the window colour.
    attributes.SetBackColor(TextAttributes::kNoColor);
    QCOMPARE(attributes.BackColor(), clWindow);
    attributes.SetBackColor(0x00FFFFFF); // white chosen in the colour dialog stays explicit
    QCOMPARE(attributes.BackColor(), TColor(0x00FFFFFF));
    attributes.SetBackColor(clWindow);
    QCOMPARE(attributes.BackColor(), clWindow);
    attributes.SetColor(TextAttributes::kNoColor);
    QCOMPARE(attributes.Color(), clWindowText);
    // Once the background is automatic again, nothing in the written RTF carries a highlight.
    QVERIFY(edit.StreamOut(sfRichText).find("\\highlight") == std::string::npos);
}

void RichEditTest::styleFlagsWrittenTogetherMakeTheSelectionUniform()
{
    RichEdit edit;
    edit.StreamIn(Rtf("{\\i a}{\\b b}{\\ul c}"), sfRichText);
    Select(edit, 0, 3);
    // A mixed selection of italic, bold and underline reads as its first character, italic alone.
    const FontStyles read = edit.SelAttributes().Style();
    QCOMPARE(read, FontStyles(fsItalic));
    // The style set is written to all three characters as a whole: "b" keeps bold and gains
    // italic, "c" loses underline.
    edit.SelAttributes().SetStyle(read | fsBold);
    for (int i = 0; i < 3; ++i) {
        Select(edit, i, 1);
        QCOMPARE(edit.SelAttributes().Style(), FontStyles(fsBold | fsItalic));
    }
    // One Undo reverses the style change over the whole selection, so "c" is underlined again.
    edit.Undo();
    Select(edit, 2, 1);
    QCOMPARE(edit.SelAttributes().Style(), FontStyles(fsUnderline));
}

void RichEditTest::emptySelectionSetsTheFormatTypedNext()
{
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    edit.StreamIn(Rtf("ab"), sfRichText);
    edit.SetSelStart(1);
    // With nothing selected the style goes to the text typed next; the existing "a" and "b" stay
    // as they were.
    edit.SelAttributes().SetStyle(fsBold);
    QCOMPARE(edit.SelAttributes().Style(), FontStyles(fsBold));
    QCOMPARE(edit.Text(), QStringLiteral("ab"));
    QTest::keyClicks(edit.viewport(), QStringLiteral("XY"));
    QCOMPARE(edit.Text(), QStringLiteral("aXYb"));
    Select(edit, 1, 2);
    QCOMPARE(edit.SelAttributes().Style(), FontStyles(fsBold));
    Select(edit, 3, 1);
    // The "b" after the typed text keeps its own, regular style.
    QCOMPARE(edit.SelAttributes().Style(), FontStyles(0));
}

void RichEditTest::assignFromAFontDescription()
{
    RichEdit edit;
    edit.StreamIn(Rtf("text"), sfRichText);
    edit.SelectAll();
    QFont font(QStringLiteral("Courier New"));
    font.setPointSize(14);
    font.setItalic(true);
    font.setStrikeOut(true);
    font.setFixedPitch(true);
    // Assign takes name, size, italic, strike-out and pitch from the QFont and the colour and
    // charset from its own arguments.
    edit.SelAttributes().Assign(font, 0x00008000, 186);
    Select(edit, 2, 1);
    TextAttributes& attributes = edit.SelAttributes();
    QCOMPARE(attributes.Name(), QStringLiteral("Courier New"));
    QCOMPARE(attributes.Size(), 14);
    QCOMPARE(attributes.Style(), FontStyles(fsItalic | fsStrikeOut));
    QCOMPARE(attributes.Color(), TColor(0x00008000));
    QCOMPARE(attributes.Charset(), 186);
    QCOMPARE(attributes.Pitch(), FontPitch::Fixed);
    // The font is not bold, so the weight reads as the regular 400.
    QCOMPARE(attributes.Weight(), 400);
}

void RichEditTest::paragraphAlignment()
{
    RichEdit edit;
    // Advanced typography shows justified paragraphs as justified; the stored alignment is read
    // the same either way.
    edit.SetAdvancedTypography(true);
    edit.StreamIn(Sample("paragraphs.rtf"), sfRichText);
    ParaAttributes& paragraph = edit.Paragraph();
    const std::vector<TextAlignment> expected = {TextAlignment::Left, TextAlignment::Center, TextAlignment::Right,
                                                 TextAlignment::Justify};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        edit.SetSelStart(edit.document()->findBlockByNumber(static_cast<int>(i)).position());
        QCOMPARE(paragraph.Alignment(), expected[i]);
    }
    // Every paragraph the selection touches.
    Select(edit, 2, edit.document()->findBlockByNumber(2).position() - 1);
    paragraph.SetAlignment(TextAlignment::Right);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(edit.document()->findBlockByNumber(i).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
                 Qt::AlignRight);
    QCOMPARE(edit.document()->findBlockByNumber(3).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignJustify);
    // The alignment change is one undo step, so one Undo restores the centred paragraph 1.
    edit.Undo();
    QCOMPARE(edit.document()->findBlockByNumber(1).blockFormat().alignment() & Qt::AlignHorizontal_Mask,
             Qt::AlignHCenter);
}

void RichEditTest::bulletsAndTheHangingOffset()
{
    RichEdit edit;
    edit.StreamIn(Rtf("\\fi-100\\li100 five\\par\\pard\\fi-400\\li500 twenty\\par\\pard plain\\par"), sfRichText);
    ParaAttributes& paragraph = edit.Paragraph();
    edit.SetSelStart(0);
    // Indents are twips and the hanging offset is points: \fi-100\li100 is 100 twips, 5 points.
    QCOMPARE(paragraph.HangingOffset(), 5);
    paragraph.SetHangingOffset(10);
    QCOMPARE(paragraph.HangingOffset(), 10);
    paragraph.SetNumbering(NumberingStyle::Bullet);
    QCOMPARE(paragraph.Numbering(), NumberingStyle::Bullet);
    // The first line stays where it started.
    const QTextBlockFormat five = edit.document()->findBlockByNumber(0).blockFormat();
    // Offset 10 points is 200 twips: the left indent becomes 200 and the first-line indent -200,
    // so the first line still starts at 0 as it did with -100 and 100.
    QCOMPARE(five.intProperty(richtext::FirstIndentProperty), -200);
    QCOMPARE(five.intProperty(richtext::LeftIndentProperty), 200);

    edit.SetSelStart(edit.document()->findBlockByNumber(1).position());
    // \fi-400\li500 hangs 400 twips, 20 points, with the first line at 100 twips.
    QCOMPARE(paragraph.HangingOffset(), 20);
    paragraph.SetNumbering(NumberingStyle::Bullet);
    // Setting bullets keeps the offset the paragraph already has.
    QCOMPARE(paragraph.HangingOffset(), 20);
    paragraph.SetHangingOffset(0);
    paragraph.SetNumbering(NumberingStyle::None);
    QCOMPARE(paragraph.Numbering(), NumberingStyle::None);
    QCOMPARE(paragraph.HangingOffset(), 0);
    // Offset 0 with the first line kept at 100 twips leaves a left indent of 100.
    QCOMPARE(edit.document()->findBlockByNumber(1).blockFormat().intProperty(richtext::LeftIndentProperty), 100);

    // Bullets written and read back, with their offset.
    RichEdit other;
    // The bullets and the 10-point offset of paragraph 0 must survive a write and read, and the
    // plain paragraph must stay unnumbered.
    other.StreamIn(edit.StreamOut(sfRichText), sfRichText);
    QCOMPARE(other.Paragraph().Numbering(), NumberingStyle::Bullet);
    QCOMPARE(other.Paragraph().HangingOffset(), 10);
    other.SetSelStart(other.document()->findBlockByNumber(2).position());
    QCOMPARE(other.Paragraph().Numbering(), NumberingStyle::None);
}

// Symbol text is shown as the characters it draws, in its font; other symbol fonts keep
// their codes at U+F000 + code, to be drawn by the font. Written and read back, the text stays.
void RichEditTest::symbolFontsShowWhatTheyDraw()
{
    const std::string bytes = testsupport::ReadFile(testsupport::FixtureRtfDir() + QStringLiteral("/symbol-fonts.rtf"));
    RichEdit edit;
    edit.StreamIn(bytes, sfRichText);
    QCOMPARE(edit.Text(), BodyPlainText(bytes));
    // Reads the format at one place after the start, the character's own format; a text that is
    // absent gives an empty format, which fails the checks below.
    auto formatAt = [&edit](const QString& text) {
        const int position = PositionOf(edit, text);
        QTextCursor cursor(edit.document());
        cursor.setPosition(position + 1);
        return position < 0 ? QTextCharFormat() : cursor.charFormat();
    };
    struct Shown {
        QString text;
        QString face;
        double points;
    };
    for (const Shown& shown : {Shown{QStringLiteral("α"), QStringLiteral("Symbol"), 11},
                               Shown{QStringLiteral("…"), QStringLiteral("Symbol"), 11},
                               Shown{QStringLiteral("\uF02A"), QStringLiteral("Wingdings"), 11},
                               Shown{QStringLiteral("β"), QStringLiteral("Symbol"), 11},
                               Shown{QStringLiteral("\uF04A"), QStringLiteral("Wingdings"), 11},
                               Shown{QStringLiteral("A and"), QStringLiteral("Arial"), 11}}) {
        const QTextCharFormat format = formatAt(shown.text);
        QCOMPARE(format.property(richtext::FaceNameProperty).toString(), shown.face);
        QCOMPARE(format.fontPointSize(), shown.points);
        // The text is characters now, no longer codes of the font's set.
        QCOMPARE(format.intProperty(richtext::CharsetProperty), 0);
    }
    // The bullet in the symbol font is still a bullet, and no text.
    const QTextBlock bullet = edit.document()->lastBlock();
    QCOMPARE(bullet.text(), QStringLiteral("A bullet"));
    QVERIFY(bullet.textList());
    QCOMPARE(bullet.textList()->format().style(), QTextListFormat::ListDisc);

    const std::string written = edit.StreamOut(sfRichText);
    QCOMPARE(BodyPlainText(written), edit.Text());
    RichEdit other;
    other.StreamIn(written, sfRichText);
    QCOMPARE(other.Text(), edit.Text());
    // After a write and read, the second paragraph's first fragment uses Arial alone as its font
    // family list.
    QCOMPARE(other.document()->findBlockByNumber(1).begin().fragment().charFormat().fontFamilies().toStringList(),
             QStringList{QStringLiteral("Arial")});
}

// Qt draws a font of symbols only by its codes, so the Symbol font's text, read as the
// characters it draws, is drawn as the entry's font draws them: not as blanks, also once
// written and read again.
void RichEditTest::symbolTextIsDrawn()
{
    // Loads a body, lays it out 200 wide, paints the document on a white 200 by 30 image and
    // returns that image with the RTF the control writes.
    auto drawn = [](const std::string& rtf) {
        RichEdit edit;
        edit.StreamIn(rtf, sfRichText);
        edit.document()->setTextWidth(200);
        QImage image(200, 30, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        edit.document()->drawContents(&painter);
        painter.end();
        return std::pair{image, edit.StreamOut(sfRichText)};
    };
    const auto [symbol, written] =
        drawn("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset2 Symbol;}}"
              "\\f0\\fs22 x{\\f1 abp\\'bc}x\\par}");
    const QImage unicode =
        drawn("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs22 x\\u945?\\u946?\\u960?\\u8230?x\\par}").first;
    QCOMPARE(symbol, unicode);
    // The RTF written after the Symbol load draws the same image too, so the mapping survives a
    // write.
    QCOMPARE(drawn(written).first, unicode);
    // ... and the characters are there: more ink than the two x alone.
    const QImage frame = drawn("{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs22 xx\\par}").first;
    auto ink = [](const QImage& image) {
        // Counts pixels darker than grey 128.
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
        return dark;
    };
    // More than 40 dark pixels beyond those of "xx" alone prove the four characters are drawn and
    // not left blank.
    QVERIFY(ink(unicode) > ink(frame) + 40);
}

// A body of one empty paragraph has that paragraph, with its format, and no text.
void RichEditTest::anEmptyParagraphIsOne()
{
    const std::string bytes = testsupport::ReadFile(testsupport::FixtureRtfDir() + QStringLiteral("/empty-paragraph.rtf"));
    RichEdit edit;
    edit.StreamIn(bytes, sfRichText);
    QCOMPARE(edit.document()->blockCount(), 1);
    QCOMPARE(edit.Text(), QString());
    QCOMPARE(edit.Text(), BodyPlainText(bytes));
    QCOMPARE(BodyPlainLines(bytes), QStringLiteral("\n"));
    QCOMPARE(edit.SelAttributes().Size(), 10); // the paragraph mark's \fs20
    QCOMPARE(edit.StreamOut(sfPlainText), std::string());

    // With text, the final \par ends the last paragraph and adds none.
    edit.StreamIn(Rtf("\\pard A\\par"), sfRichText);
    QCOMPARE(edit.document()->blockCount(), 1);
    QCOMPARE(edit.Text(), QStringLiteral("A"));
    edit.StreamIn(Rtf("\\pard A\\par\\par"), sfRichText);
    QCOMPARE(edit.document()->blockCount(), 2);
    QCOMPARE(edit.Text(), QStringLiteral("A\n"));
}

void RichEditTest::importedNumberingIsOther()
{
    RichEdit edit;
    edit.StreamIn(Sample("lists-and-table.rtf"), sfRichText);
    edit.SetSelStart(PositionOf(edit, QStringLiteral("first item")));
    QCOMPARE(edit.Paragraph().Numbering(), NumberingStyle::Other);
    edit.Paragraph().SetNumbering(NumberingStyle::Bullet);
    QCOMPARE(edit.Paragraph().Numbering(), NumberingStyle::Bullet);
}

void RichEditTest::undoAndRedoKeepAHundredSteps()
{
    RichEdit edit;
    for (int i = 0; i < 150; ++i) {
        QTextCursor cursor(edit.document());
        // Each insertion goes at position 0, so no two steps merge and there are 150 separate
        // steps.
        cursor.insertText(QString(QChar(u'a' + i % 26))); // at the start: no step merges with the last
    }
    QCOMPARE(edit.TextLength(), 150);
    // Every one of the 150 steps is undone in turn, down to an empty document with nothing left to
    // undo.
    for (int i = 0; i < 150; ++i) {
        QVERIFY(edit.CanUndo());
        edit.Undo();
    }
    QCOMPARE(edit.TextLength(), 0);
    QVERIFY(!edit.CanUndo());
    QVERIFY(edit.CanRedo());
    for (int i = 0; i < 150; ++i)
        edit.Redo();
    QCOMPARE(edit.TextLength(), 150);
    QVERIFY(!edit.CanRedo());
}

void RichEditTest::copyAndPasteKeepFormattingAndPictures()
{
    RichEdit source;
    source.StreamIn(Rtf("plain {\\b bold}{\\pict\\pngblip\\picw1\\pich1\\picwgoal15\\pichgoal15 89504e47} end"), sfRichText);
    // Source places: "plain " 0 to 5, "bold" 6 to 9, the picture 10; five places from 6 take
    // "bold" and the picture.
    Select(source, 6, 5);
    source.copy();
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    QVERIFY(mime->hasFormat(QStringLiteral("text/rtf")));
    // The clipboard carries RTF and a plain text in which the picture is no character.
    QCOMPARE(mime->text(), QStringLiteral("bold"));

    RichEdit target;
    target.StreamIn(Rtf("[]"), sfRichText);
    target.SetSelStart(1);
    target.paste();
    // Pasted at 1: "[" 0, "bold" 1 to 4, the picture 5, "]" 6; the picture is no text, so Text
    // reads "[bold]".
    QCOMPARE(target.Text(), QStringLiteral("[bold]"));
    QVERIFY(target.Modified());
    Select(target, 1, 4);
    QCOMPARE(target.SelAttributes().Style(), FontStyles(fsBold));
    QTextCursor picture(target.document());
    // A cursor at 6 reads the format of the character before it, the picture at 5.
    picture.setPosition(6);
    QVERIFY(richtext::IsPicture(picture.charFormat()));
    // The hex digits of the \pict group become four bytes of picture data.
    QCOMPARE(richtext::PictureOf(picture.charFormat()).bytes, QByteArray("\x89PNG", 4));

    // Cut takes the text away; paste replaces a selection.
    Select(target, 0, 1);
    // Cut takes "[" out and puts it on the clipboard, so the picture moves to 4 and "]" to 5.
    target.cut();
    QCOMPARE(target.Text(), QStringLiteral("bold]"));
    Select(target, 5, 1); // after the picture
    target.paste();
    // Pasting over "]" replaces it with the cut "[".
    QCOMPARE(target.Text(), QStringLiteral("bold["));
}

void RichEditTest::pastedImageBecomesAPicture()
{
    RichEdit edit;
    edit.StreamIn(Rtf("abc"), sfRichText);
    Select(edit, 1, 1);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    auto mime = std::make_unique<QMimeData>();
    mime->setImageData(image);
    QApplication::clipboard()->setMimeData(mime.release());
    edit.paste();
    // "b" is replaced by the picture, which counts in the length but not in the text.
    QCOMPARE(edit.TextLength(), 3);
    QCOMPARE(edit.Text(), QStringLiteral("ac"));
    QTextCursor at(edit.document());
    at.setPosition(2);
    const richtext::EmbeddedPicture picture = richtext::PictureOf(at.charFormat());
    QVERIFY(richtext::IsPicture(at.charFormat()));
    QCOMPARE(picture.kind, richtext::PictureKind::Png);
    QCOMPARE(QSize(picture.width, picture.height), QSize(4, 3));
    // 4 by 3 pixels are given a shown size of 15 twips per pixel, 60 by 45.
    QCOMPARE(QSize(picture.goalWidth, picture.goalHeight), QSize(60, 45));
    // It is stored with the entry.
    RichEdit other;
    other.StreamIn(edit.StreamOut(sfRichText), sfRichText);
    at = QTextCursor(other.document());
    at.setPosition(2);
    // The picture stored with the RTF reads back as an image whose far corner pixel is still red.
    QCOMPARE(QImage::fromData(richtext::PictureOf(at.charFormat()).bytes).pixel(3, 2), qRgb(255, 0, 0));

    // Plain-text mode takes only text.
    other.SetPlainText(true);
    auto both = std::make_unique<QMimeData>();
    both->setImageData(image);
    both->setText(QStringLiteral("T\r\nU"));
    QApplication::clipboard()->setMimeData(both.release());
    other.SetSelStart(0);
    other.paste();
    // In plain-text mode only the text is pasted, its CR LF made one paragraph end, and the image
    // is ignored.
    QCOMPARE(other.Text(), QStringLiteral("T\nUac"));
}

void RichEditTest::picturesFromFilesAndPastedMetafiles()
{
    RichEdit edit;
    QTemporaryDir folder;
    // Writes the bytes to a file in the temporary folder and returns its path.
    auto write = [&folder](const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return folder.filePath(name);
    };
    // Reads the format at one place after `position`, that is of the character at `position`
    // itself.
    auto pictureAt = [&edit](int position) {
        QTextCursor at(edit.document());
        at.setPosition(position + 1);
        return richtext::PictureOf(at.charFormat());
    };
    const QByteArray jpeg = testsupport::SampleJpeg();
    edit.InsertPicture(Picture::LoadFromFile(write(QStringLiteral("photo.jpg"), jpeg)));
    QCOMPARE(pictureAt(0).kind, richtext::PictureKind::Jpeg);
    QCOMPARE(pictureAt(0).bytes, jpeg);
    QCOMPARE(QSize(pictureAt(0).goalWidth, pictureAt(0).goalHeight), QSize(240, 180));

    QByteArray emf(88, '\0');
    emf[0] = 1;
    emf[32] = char(0xEC); // a frame of 2540 x 1270 hundredths of a millimetre
    emf[33] = 0x09;
    emf[36] = char(0xF6);
    emf[37] = 0x04;
    // The header's bytes at 40 carry the EMF signature, so the clipboard data is taken as a
    // metafile.
    emf.replace(40, 4, " EMF");
    auto mime = std::make_unique<QMimeData>();
    mime->setData(QStringLiteral("image/x-emf"), emf);
    QApplication::clipboard()->setMimeData(mime.release());
    edit.paste();
    const richtext::EmbeddedPicture metafile = pictureAt(1);
    QCOMPARE(metafile.kind, richtext::PictureKind::Emf);
    QCOMPARE(metafile.bytes, emf);
    // The frame is 2540 by 1270 hundredths of a millimetre: 2540 are one inch, 1440 twips, and
    // 1270 are half an inch, 720 twips.
    QCOMPARE(QSize(metafile.goalWidth, metafile.goalHeight), QSize(1440, 720));
    // The metafile is written as an \emfblip with its frame size as \picw and \pich and its twips
    // as the goal size.
    QVERIFY(edit.StreamOut(sfRichText).find("{\\pict\\emfblip\\picw2540\\pich1270\\picwgoal1440\\pichgoal720\r\n") !=
            std::string::npos);
}

void RichEditTest::plainTextModeKeepsTheTextAndTheModifiedFlag()
{
    RichEdit edit;
    edit.StreamIn(Sample("codepages.rtf"), sfRichText);
    const QString text = edit.Text();
    edit.SetModified(true);
    // The empty stream mode is set first; the check below shows the plain-text switch leaves it as
    // it is.
    edit.SetStreamMode({});
    edit.SetPlainText(true);
    QVERIFY(edit.PlainText());
    QCOMPARE(edit.Text(), text); // every character kept, also those windows-1252 lacks
    QVERIFY(edit.Modified());
    QCOMPARE(edit.StreamMode(), TStreamMode());
    edit.SetSelStart(PositionOf(edit, QStringLiteral("Привет")));
    // In plain-text mode the whole text takes one format: charset 0 and 11 points, even for
    // Cyrillic text.
    QCOMPARE(edit.SelAttributes().Charset(), 0); // one format for everything
    QCOMPARE(edit.SelAttributes().Size(), 11);

    edit.SetModified(false);
    // Setting the mode it already has leaves the flag unmodified; switching back to rich keeps
    // text and flag too.
    edit.SetPlainText(true); // already: nothing happens
    edit.SetPlainText(false);
    QCOMPARE(edit.Text(), text);
    QVERIFY(!edit.Modified());

    // A rich-text body loaded in plain-text mode keeps its formatting.
    edit.SetPlainText(true);
    // Rich text loaded while in plain-text mode keeps its formatting.
    edit.StreamIn(Sample("formatting.rtf"), sfRichText);
    Select(edit, PositionOf(edit, QStringLiteral("bold")), 4);
    QCOMPARE(edit.SelAttributes().Style(), FontStyles(fsBold));
}

void RichEditTest::modifiedFlag()
{
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    edit.StreamIn(Rtf("text"), sfRichText);
    QVERIFY(!edit.Modified());
    QTest::keyClick(edit.viewport(), Qt::Key_X);
    QVERIFY(edit.Modified());
    edit.SetModified(false);
    QVERIFY(!edit.Modified());
    edit.SetModified(true);
    // A load clears the modified flag, even when it was set by hand.
    edit.StreamIn(Rtf("other"), sfRichText);
    QVERIFY(!edit.Modified());
}

void RichEditTest::changeAndSelectionEvents()
{
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    edit.StreamIn(Rtf("some text"), sfRichText);
    QSignalSpy changes(&edit, &RichEdit::OnChange);
    QSignalSpy selections(&edit, &RichEdit::OnSelectionChange);
    // Moving the caret fires one selection change and no text change.
    QTest::keyClick(edit.viewport(), Qt::Key_End);
    QCOMPARE(changes.count(), 0);
    QCOMPARE(selections.count(), 1);
    QTest::keyClick(edit.viewport(), Qt::Key_Left, Qt::ShiftModifier);
    QCOMPARE(selections.count(), 2);
    // Typing over the selected "t" is one change and gives "some texa".
    QTest::keyClick(edit.viewport(), Qt::Key_A);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(edit.Text(), QStringLiteral("some texa"));
    // A style set with nothing selected only sets what is typed next and fires no change event;
    // the style set on a selection of two characters is the second change.
    edit.SelAttributes().SetStyle(fsBold);
    Select(edit, 0, 2);
    edit.SelAttributes().SetStyle(fsBold);
    QCOMPARE(changes.count(), 2);
}

void RichEditTest::mouseDownReportsTheButton()
{
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    edit.StreamIn(Rtf("some text"), sfRichText);
    QSignalSpy downs(&edit, &RichEdit::OnMouseDown);
    const QPoint point = CharacterCentre(edit, 2);
    // Both a right and a left press report OnMouseDown, with the button as the first argument and
    // the viewport point as the second.
    QTest::mouseClick(edit.viewport(), Qt::RightButton, {}, point);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, point);
    QCOMPARE(downs.count(), 2);
    QCOMPARE(downs.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    QCOMPARE(downs.at(1).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(downs.at(1).at(1).toPoint(), point);
}

void RichEditTest::linkClicks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("clicked");
    QTest::addColumn<QString>("reported");
    QTest::newRow("web address") << QByteArray("See http://www.example.org/page?x=1 for details.")
                                 << QStringLiteral("example") << QStringLiteral("http://www.example.org/page?x=1");
    // In RTF source a backslash is doubled, so the shown text has single backslashes, as the
    // reported link does.
    QTest::newRow("file link") << QByteArray("Open file:C:\\\\My%Files\\\\day%one.txt later.")
                               << QStringLiteral("Files") << QStringLiteral("file:C:\\My%Files\\day%one.txt");
    QTest::newRow("www") << QByteArray("at www.example.com.") << QStringLiteral("example")
                         << QStringLiteral("www.example.com");
    QTest::newRow("hyperlink field")
        << QByteArray("{\\field{\\*\\fldinst{HYPERLINK \"https://example.com/\"}}{\\fldrslt{\\ul Example site}}} after")
        << QStringLiteral("site") << QStringLiteral("https://example.com/");
    // A HYPERLINK field with an empty target marks its text as a link, and a click reports the
    // text itself.
    QTest::newRow("link attribute") << QByteArray("{\\field{\\*\\fldinst HYPERLINK \"\"}{\\fldrslt linked text}} after")
                                    << QStringLiteral("text") << QStringLiteral("linked text");
    QTest::newRow("no link") << QByteArray("plain words only") << QStringLiteral("words") << QString();
}

void RichEditTest::linkClicks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, clicked);
    QFETCH(QString, reported);
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    edit.StreamIn(Rtf(rtf.constData()), sfRichText);
    QSignalSpy clicks(&edit, &RichEdit::OnURLClick);
    // The click goes to the character after the first letter of `clicked`, inside the link.
    const QPoint point = CharacterCentre(edit, PositionOf(edit, clicked) + 1);
    // Both buttons click the same point, so a link gives two reports, left first.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
        QTest::mouseClick(edit.viewport(), button, {}, point);
    if (reported.isEmpty()) {
        QCOMPARE(clicks.count(), 0);
        return;
    }
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(clicks.at(0).at(0).toString(), reported);
    QCOMPARE(clicks.at(0).at(1).value<Qt::MouseButton>(), Qt::LeftButton);
    QCOMPARE(clicks.at(1).at(1).value<Qt::MouseButton>(), Qt::RightButton);

    // Pressed on the link and released elsewhere: no click.
    const QPoint away = CharacterCentre(edit, edit.TextLength() - 1);
    // Press and release at different points make no click, so the count stays at two.
    QTest::mousePress(edit.viewport(), Qt::LeftButton, {}, point);
    QTest::mouseRelease(edit.viewport(), Qt::LeftButton, {}, away);
    QCOMPARE(clicks.count(), 2);
}

void RichEditTest::detectedAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");
    QTest::newRow("http") << QStringLiteral("go to http://a.b/c now") << QStringList{QStringLiteral("http://a.b/c")};
    QTest::newRow("schemes") << QStringLiteral("HTTPS://x.y ftp://f mailto:me@x.y news:comp.lang tel:123 callto:bob")
                             << QStringList{QStringLiteral("HTTPS://x.y"), QStringLiteral("ftp://f"),
                                            QStringLiteral("mailto:me@x.y"), QStringLiteral("news:comp.lang"),
                                            QStringLiteral("tel:123"), QStringLiteral("callto:bob")};
    // Trailing punctuation ends an address, but balanced brackets inside it stay: "a_(b)" keeps
    // its brackets and loses ").".
    QTest::newRow("www and punctuation") << QStringLiteral("(see www.x.org/a_(b).), or www.y.com!")
                                         << QStringList{QStringLiteral("www.x.org/a_(b)"), QStringLiteral("www.y.com")};
    QTest::newRow("file paths") << QStringLiteral("file:C:\\My%Files\\a.txt\tnext")
                                << QStringList{QStringLiteral("file:C:\\My%Files\\a.txt")};
    QTest::newRow("inside a word") << QStringLiteral("xhttp://no wwwx.no www. http:") << QStringList{};
    QTest::newRow("percent signs") << QStringLiteral("http://x/a%20b") << QStringList{QStringLiteral("http://x/a%20b")};
    QTest::newRow("www in any case") << QStringLiteral("WWW.X.ORG and Www.y.com")
                                     << QStringList{QStringLiteral("WWW.X.ORG"), QStringLiteral("Www.y.com")};
    // Only three w's and a dot make an address; "ww." and "w." don't.
    QTest::newRow("www after other dots") << QStringLiteral("a.b... ww.c w.d then www.z.org.")
                                          << QStringList{QStringLiteral("www.z.org")};
    QTest::newRow("no colon, no www") << QStringLiteral("just words. And more words.") << QStringList{};
}

void RichEditTest::detectedAddresses()
{
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    QStringList found;
    // Each detected range is turned back into its text, so the comparison covers both the places
    // and the order of the links.
    for (const richtext::LinkRange& range : richtext::DetectLinks(text))
        found << text.mid(range.start, range.length);
    QCOMPARE(found, links);
}

void RichEditTest::detectionIsNeverStored()
{
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    QSignalSpy changes(&edit, &RichEdit::OnChange);
    edit.StreamIn(Sample("links.rtf"), sfRichText);
    // Detection runs after the load; processing events lets it finish before the flags and the one
    // OnChange of the load are checked.
    QCoreApplication::processEvents();
    QVERIFY(!edit.Modified());
    QVERIFY(!edit.CanUndo());
    QCOMPARE(changes.count(), 1);
    const std::string rtf = edit.StreamOut(sfRichText);
    // The field link of the sample is written as a HYPERLINK field, while the detected www address
    // gets no field.
    QVERIFY(rtf.find("HYPERLINK \"https://example.com/\"") != std::string::npos);
    QVERIFY(rtf.find("HYPERLINK \"http://www.example.org") == std::string::npos);
    // Shown as links all the same.
    const QTextBlock first = edit.document()->begin();
    QVERIFY(!first.layout()->formats().isEmpty());
    edit.SetAutoURLDetect(false);
    // Turning detection off removes the shown links from the layout at once.
    QVERIFY(first.layout()->formats().isEmpty());
}

void RichEditTest::findText_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("found");
    // "The cat. The Category. the cat" with a paragraph break after "cat."
    QTest::newRow("down") << 0 << -1 << QStringLiteral("the") << 0 << 0;
    QTest::newRow("down from the selection end") << 1 << -1 << QStringLiteral("the") << 0 << 9;
    // Matching case from 1 skips "The" at 9 and finds "the" at 23.
    QTest::newRow("match case") << 1 << -1 << QStringLiteral("the") << int(foMatchCase) << 23;
    // Whole words skip "Cat" inside "Category" at 13 and find "cat" at 27.
    QTest::newRow("whole word skips a longer word") << 5 << -1 << QStringLiteral("cat") << int(foWholeWord) << 27;
    QTest::newRow("inside words") << 5 << -1 << QStringLiteral("cat") << 0 << 13;
    QTest::newRow("up") << 27 << 0 << QStringLiteral("cat") << 0 << 13;
    // Upwards, "Cat" at 13 is the nearest match, but whole words only leave "cat" at 4.
    QTest::newRow("up, whole word") << 27 << 0 << QStringLiteral("cat") << int(foWholeWord) << 4;
    // Upwards from 15, the match at 13 would end at 16, past 15, so the search finds 4.
    QTest::newRow("up ends before the start") << 15 << 0 << QStringLiteral("cat") << 0 << 4;
    // "Cat" at 13 ends at 16, past the range end 14, so nothing is found.
    QTest::newRow("range end") << 5 << 14 << QStringLiteral("cat") << 0 << -1;
    // The paragraph end matches "\n" in the search text.
    QTest::newRow("across a paragraph end") << 0 << -1 << QStringLiteral(".\nThe") << 0 << 7;
    QTest::newRow("none") << 0 << -1 << QStringLiteral("dog") << 0 << -1;
}

void RichEditTest::findText()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, text);
    QFETCH(int, options);
    QFETCH(int, found);
    RichEdit edit;
    edit.StreamIn(Rtf("The cat.\\par The Category. the cat"), sfRichText);
    QCOMPARE(edit.FindText(text, from, to, static_cast<FindOptions>(options)), found);
}

void RichEditTest::findDialog()
{
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    edit.StreamIn(Rtf("alpha beta alphabet beta"), sfRichText);
    QVERIFY(!edit.ExistingFindDialog());
    Select(edit, 0, 5);
    // The dialog is not modal and opens searching down, without match case or whole word, the
    // selected text as its search text.
    FindDialog* dialog = edit.ShowFindDialog(edit.SelText());
    QVERIFY(dialog && dialog->isVisible() && !dialog->isModal());
    QCOMPARE(dialog->FindWhat(), QStringLiteral("alpha"));
    QVERIFY(dialog->Down() && !dialog->MatchCase() && !dialog->WholeWord());
    QVERIFY(dialog->FindNext());
    // The next match after the selection end 5 is the start of "alphabet" at 11, selected with the
    // search text's length.
    QCOMPARE(edit.SelStart(), 11);
    QCOMPARE(edit.SelLength(), 5);
    dialog->SetWholeWord(true);
    // With whole words, no whole "alpha" follows 11, so FindNext returns false and the selection
    // stays.
    QVERIFY(!dialog->FindNext()); // "alphabet" is no whole word; the selection stays
    QCOMPARE(edit.SelStart(), 11);
    dialog->SetDown(false);
    QVERIFY(dialog->FindNext());
    QCOMPARE(edit.SelStart(), 0);

    // Reused, keeping its text when the selection is empty; a long selection gives 255.
    edit.SetSelStart(3);
    // With an empty selection the same dialog comes back with its old text.
    QCOMPARE(edit.ShowFindDialog(edit.SelText()), dialog);
    QCOMPARE(dialog->FindWhat(), QStringLiteral("alpha"));
    edit.ShowFindDialog(QString(300, u'x'));
    // A search text of 300 characters is cut to 255.
    QCOMPARE(dialog->FindWhat(), QString(255, u'x'));
}

void RichEditTest::advancedTypographyShowsJustifiedParagraphs()
{
    RichEdit edit;
    edit.StreamIn(Rtf("\\qj justified\\par"), sfRichText);
    const auto shownAlignment = [&edit] {
        return edit.document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask;
    };
    QCOMPARE(edit.Paragraph().Alignment(), TextAlignment::Justify);
    // Without advanced typography a justified paragraph is shown left aligned while its stored
    // alignment stays justified.
    QCOMPARE(shownAlignment(), Qt::AlignLeft);
    edit.SetAdvancedTypography(true);
    QCOMPARE(shownAlignment(), Qt::AlignJustify);
    QCOMPARE(edit.Paragraph().Alignment(), TextAlignment::Justify);
    // Switching the typography changes only what is shown: no modification, no undo step, and \qj
    // is still written either way.
    QVERIFY(!edit.Modified());
    QVERIFY(!edit.CanUndo());
    QVERIFY(edit.StreamOut(sfRichText).find("\\qj") != std::string::npos);
    edit.SetAdvancedTypography(false);
    QCOMPARE(shownAlignment(), Qt::AlignLeft);
    QVERIFY(edit.StreamOut(sfRichText).find("\\qj") != std::string::npos);
    edit.Paragraph().SetAlignment(TextAlignment::Center);
    // An alignment set explicitly is shown at once, with advanced typography off.
    QCOMPARE(shownAlignment(), Qt::AlignHCenter);
}

void RichEditTest::selectionBarSelectsALine()
{
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    edit.StreamIn(Rtf("first line\\par second line\\par"), sfRichText);
    const int y = CharacterCentre(edit, 3).y();
    // A click at x = 2, in the margin left of the text, selects the whole line.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, QPoint(2, y));
    QCOMPARE(edit.SelStart(), 0);
    QCOMPARE(edit.SelLength(), 11);
    // The line is "first line", 10 places, plus its paragraph end.
    QCOMPARE(edit.SelText(), QStringLiteral("first line\n"));
}

void RichEditTest::tabTypesATabInLists()
{
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    edit.StreamIn(Sample("paragraphs.rtf"), sfRichText);
    edit.SetSelStart(PositionOf(edit, QStringLiteral("First bullet")));
    // Tab in a bulleted paragraph types a tab character before the text and keeps the bullet,
    // instead of moving the focus.
    QTest::keyClick(edit.viewport(), Qt::Key_Tab);
    QVERIFY(edit.Text().contains(QStringLiteral("\tFirst bullet")));
    QCOMPARE(edit.Paragraph().Numbering(), NumberingStyle::Bullet);
}

void RichEditTest::clearEmptiesEverything()
{
    RichEdit edit;
    edit.StreamIn(Sample("picture-png.rtf"), sfRichText);
    edit.SelectAll();
    edit.SelAttributes().SetStyle(fsBold);
    edit.SetModified(true);
    edit.Clear();
    // Clear empties the text and resets the modified flag, the undo history and the typing format
    // to regular 11 points.
    QCOMPARE(edit.TextLength(), 0);
    QVERIFY(!edit.Modified());
    QVERIFY(!edit.CanUndo());
    QCOMPARE(edit.SelAttributes().Style(), FontStyles(0));
    QCOMPARE(edit.SelAttributes().Size(), 11);
}

void RichEditTest::linksFollowEdits()
{
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    edit.StreamIn(Rtf("see www.example.org now\\par plain words\\par "
                      "{\\field{\\*\\fldinst{HYPERLINK \"http://a.b/\"}}{\\fldrslt{named}}} and http://c.d"),
                  sfRichText);
    const QTextDocument& doc = *edit.document();
    auto links = [&doc](int paragraph) { return ShownLinks(doc.findBlockByNumber(paragraph)); };
    // Paragraph 0 has a detected address, 1 none, and 2 a field link and a detected one, in text
    // order.
    QCOMPARE(links(0), QStringList{QStringLiteral("www.example.org")});
    QCOMPARE(links(1), QStringList{});
    QCOMPARE(links(2), (QStringList{QStringLiteral("named"), QStringLiteral("http://c.d")}));

    // An address typed into a paragraph is shown at once.
    edit.SetSelStart(doc.findBlockByNumber(1).position() + 5);
    // Typed after "plain" in paragraph 1, the address is shown as a link at once.
    QTest::keyClicks(edit.viewport(), QStringLiteral(" ftp://f.g"));
    QCOMPARE(doc.findBlockByNumber(1).text(), QStringLiteral("plain ftp://f.g words"));
    QCOMPARE(links(1), QStringList{QStringLiteral("ftp://f.g")});

    // Splitting the paragraph inside the address, and joining it again.
    edit.SetSelStart(doc.findBlockByNumber(1).position() + 13);
    QTest::keyClick(edit.viewport(), Qt::Key_Return);
    QCOMPARE(links(1), QStringList{QStringLiteral("ftp://f")});
    // The new paragraph 2, ".g words", has no link; the old paragraph 2 is now 3.
    QCOMPARE(links(2), QStringList{});
    QTest::keyClick(edit.viewport(), Qt::Key_Backspace);
    // Backspace joins the paragraphs, and both the full address and the next paragraph's links
    // come back.
    QCOMPARE(links(1), QStringList{QStringLiteral("ftp://f.g")});
    QCOMPARE(links(2), (QStringList{QStringLiteral("named"), QStringLiteral("http://c.d")}));

    // An address broken by a space, then deleted.
    Select(edit, PositionOf(edit, QStringLiteral("example")), 0);
    QTest::keyClick(edit.viewport(), Qt::Key_Space);
    QCOMPARE(links(0), QStringList{});
    // The length is the first paragraph's length minus its paragraph end, so Delete empties the
    // paragraph without joining it to the next.
    Select(edit, 0, doc.findBlockByNumber(0).length() - 1);
    QTest::keyClick(edit.viewport(), Qt::Key_Delete);
    QCOMPARE(links(0), QStringList{});
    QCOMPARE(links(1), QStringList{QStringLiteral("ftp://f.g")});

    // Undo brings the address and its look back.
    edit.Undo();
    edit.Undo();
    QCOMPARE(links(0), QStringList{QStringLiteral("www.example.org")});
}

void RichEditTest::shortEntryIsLaidOutWhenLoaded()
{
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    std::string body;
    for (int n = 0; n < 300; ++n)
        body += "Paragraph " + std::to_string(n) + " of an entry of a few pages.\\par ";
    edit.StreamIn(Rtf(body.c_str()), sfRichText);
    // Laid out whole, its scroll bar right before anything else runs.
    QVERIFY(LaidOut(edit));
    QVERIFY(!WaitCursorShown());
    const int range = edit.verticalScrollBar()->maximum();
    QVERIFY(range > edit.viewport()->height());
    QCoreApplication::processEvents();
    // The scroll range doesn't change once events run, so nothing was left to lay out later.
    QCOMPARE(edit.verticalScrollBar()->maximum(), range);
}

void RichEditTest::hugeEntryShowsWhileTheEventLoopRuns_data()
{
    QTest::addColumn<QByteArray>("body");
    // The data slot builds both 20,000,000-byte bodies once, and each row holds one.
    const std::string text = HugeText(20000000);
    const std::string rtf = HugeRtf(20000000);
    QTest::newRow("text file") << QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    QTest::newRow("RTF") << QByteArray(rtf.data(), static_cast<qsizetype>(rtf.size()));
}

void RichEditTest::hugeEntryShowsWhileTheEventLoopRuns()
{
    QFETCH(QByteArray, body);
    const std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    edit.SetModified(true);
    QSignalSpy changes(&edit, &RichEdit::OnChange);

    // Set before the load, due at the first turn of the event loop after it.
    bool answered = false;
    bool laidOutWhenAnswered = true;
    bool waitCursorWhenAnswered = false;
    QImage screen;
    // The timer is queued before the load, so it runs at the first turn of the event loop after
    // StreamIn has returned.
    QTimer::singleShot(0, &edit, [&] {
        answered = true;
        laidOutWhenAnswered = LaidOut(edit);
        waitCursorWhenAnswered = WaitCursorShown();
        screen = edit.viewport()->grab().toImage();
    });
    // For a body this large StreamIn returns before layout ends; the rest goes on between events.
    edit.StreamIn(bytes, sfRichText);
    QVERIFY(!answered);
    QVERIFY(!LaidOut(edit));
    // Waits up to ten minutes for the last paragraph to be laid out, the event loop running
    // meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(LaidOut(edit), 600000);

    QVERIFY(answered);
    // At the first event the layout had not finished, the wait cursor was up and a first screen
    // was painted.
    QVERIFY(!laidOutWhenAnswered);
    QVERIFY(waitCursorWhenAnswered);
    // Meanwhile the control painted its first screen: text in black on white.
    int dark = 0;
    // Every second pixel in both directions is sampled; more than 100 dark ones mean text was
    // painted.
    for (int y = 0; y < screen.height(); y += 2)
        for (int x = 0; x < screen.width(); x += 2)
            dark += qGray(screen.pixel(x, y)) < 96 ? 1 : 0;
    QVERIFY(dark > 100);
    QTRY_VERIFY(!WaitCursorShown());

    // All the text is there, the addresses to the end shown as links, and the control is as
    // after any load.
    const QString expected = BodyPlainText(bytes);
    QCOMPARE(edit.TextLength(), static_cast<int>(expected.size()));
    QVERIFY(edit.Text() == expected);
    QTextBlock last = edit.document()->lastBlock();
    // Walks back to the last paragraph with an address; with one on every 50th line it is within
    // 60 of the end.
    while (!last.text().contains(QStringLiteral("www.")))
        last = last.previous();
    QVERIFY(last.blockNumber() > edit.document()->blockCount() - 60);
    QCOMPARE(ShownLinks(last).size(), 1);
    // The load fires one change and, like a short load, leaves no modification, undo step,
    // selection or scroll.
    QCOMPARE(changes.count(), 1);
    QVERIFY(!edit.Modified());
    QVERIFY(!edit.CanUndo());
    QCOMPARE(edit.SelStart(), 0);
    QCOMPARE(edit.verticalScrollBar()->value(), 0);
}

// A part of a web page pasted as a browser offers it: what RTF carries keeps its look, the
// rest is plain text in the entry's font, and no markup shows as text. Each paragraph of
// `checks` is "word:attributes": b bold, i italic, u underline, s struck, H larger than the
// body, * a bullet, 1 a number, L a link, P a picture.
void RichEditTest::pastedWebPagesKeepTheirLook_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("checks");
    QTest::newRow("styles") << "<p>plain <b>bold</b> <i>slanted</i> <u>under</u> <s>struck</s></p>"
                            << "plain bold slanted under struck"
                            << QStringList{"plain:", "bold:b", "slanted:i", "under:u", "struck:s"};
    QTest::newRow("a heading") << "<h1>Title</h1><p>body</p>" << "Title\nbody" << QStringList{"Title:bH", "body:"};
    QTest::newRow("bullets") << "<ul><li>one</li><li>two</li></ul>" << "one\ntwo" << QStringList{"one:*", "two:*"};
    QTest::newRow("numbers") << "<ol><li>first</li></ol><p>after</p>" << "first\nafter" << QStringList{"first:1", "after:"};
    QTest::newRow("a link") << "<p>see <a href=\"https://example.org/\">the site</a></p>" << "see the site"
                            << QStringList{"site:L", "see:"};
    QTest::newRow("a picture as data") << "<p>a<img src=\"data:image/png;base64," +
                                              QString::fromLatin1(QByteArray::fromHex(testing::kSmallPngHex).toBase64()) +
                                              "\" width=\"40\" height=\"30\">b</p>"
                                       << "ab" << QStringList{"a:P"};
    QTest::newRow("a table becomes lines") << "<table><tr><td>c1</td><td>c2</td></tr></table>" << "c1\nc2"
                                           << QStringList{"c1:", "c2:"};
    QTest::newRow("scripts and styles show nothing") << "<style>p {color:red}</style><script>alert(1)</script><p>shown</p>"
                                                     << "shown" << QStringList{"shown:"};
    QTest::newRow("the page's fonts and colours go")
        << "<p><span style=\"font-family:'Comic Sans MS';color:#ff0000;font-size:40px;background:yellow\">styled</span></p>"
        << "styled" << QStringList{"styled:"};
    QTest::newRow("markup in the text is text") << "<p>&lt;b&gt; &amp; a line<br>break</p>" << "<b> & a line\nbreak"
                                                << QStringList{"line:"};
}

void RichEditTest::pastedWebPagesKeepTheirLook()
{
    QFETCH(QString, html);
    QFETCH(QString, text);
    QFETCH(QStringList, checks);
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    auto mime = std::make_unique<QMimeData>();
    mime->setHtml(html);
    // The plain text offered alongside is not used, so the HTML must be what is pasted.
    mime->setText(QStringLiteral("the text alone"));
    QApplication::clipboard()->setMimeData(mime.release());
    edit.paste();
    QCOMPARE(edit.Text(), text);
    // Stored and read back, it stays so.
    const std::string rtf = edit.StreamOut(sfRichText);
    QCOMPARE(BodyPlainText(rtf), text);
    // The size at the selection left by the paste is taken as the body's size for the H checks.
    const int bodyPoints = edit.SelAttributes().Size();
    for (const QString& check : checks) {
        // Splits "word:attributes" at the first colon.
        const QString word = check.section(u':', 0, 0);
        const QString wanted = check.section(u':', 1);
        const int at = PositionOf(edit, word);
        QVERIFY2(at >= 0, qPrintable(word));
        // Selecting the word's first character reads its character format and its paragraph's
        // numbering.
        Select(edit, at, 1);
        const FontStyles style = edit.SelAttributes().Style();
        QCOMPARE(bool(style & fsBold), wanted.contains(u'b'));
        QCOMPARE(bool(style & fsItalic), wanted.contains(u'i'));
        QCOMPARE(bool(style & fsUnderline), wanted.contains(u'u'));
        QCOMPARE(bool(style & fsStrikeOut), wanted.contains(u's'));
        QCOMPARE(edit.SelAttributes().Size() > bodyPoints, wanted.contains(u'H'));
        // The page's own fonts and colours are dropped: every checked word is Arial in the window
        // colours.
        QCOMPARE(edit.SelAttributes().Name(), QStringLiteral("Arial"));
        QCOMPARE(edit.SelAttributes().Color(), clWindowText);
        QCOMPARE(edit.SelAttributes().BackColor(), clWindow);
        QCOMPARE(edit.Paragraph().Numbering() == NumberingStyle::Bullet, wanted.contains(u'*'));
        QCOMPARE(edit.Paragraph().Numbering() == NumberingStyle::Other, wanted.contains(u'1'));
        if (wanted.contains(u'L'))
            QVERIFY(QByteArray::fromStdString(rtf).contains("HYPERLINK \"https://example.org/\""));
        if (wanted.contains(u'P')) {
            QTextCursor picture(edit.document());
            // "a" at `at`, the picture at `at` + 1; a cursor at `at` + 2 reads the picture's
            // format.
            picture.setPosition(at + 2);
            QVERIFY(richtext::IsPicture(picture.charFormat()));
            // 40 by 30 pixels at 15 twips per pixel are 600 by 450 twips.
            QCOMPARE(richtext::ShownSizeTwips(richtext::PictureOf(picture.charFormat())).toSize(), QSize(40, 30) * 15);
        }
    }
}

// An import or Clear All puts a document in place of the whole content as one step: the
// content is then as a load of the document makes it, and Undo brings back the document
// before, to the byte, formats, lists and pictures included; Redo makes the change again.
void RichEditTest::replacingTheWholeDocumentIsOneStep_data()
{
    QTest::addColumn<QString>("path");
    for (const QString& name : testsupport::SampleBodies())
        QTest::newRow(qPrintable(name)) << testsupport::SampleRtfDir() + u'/' + name;
    for (const QString& name : testsupport::FixtureBodies())
        QTest::newRow(qPrintable(QStringLiteral("fixtures/") + name)) << testsupport::FixtureRtfDir() + u'/' + name;
    // An empty path stands for Clear All, tested through Clear and RemoveAll.
    QTest::newRow("nothing: Clear All") << QString();
}

void RichEditTest::replacingTheWholeDocumentIsOneStep()
{
    QFETCH(QString, path);
    const std::string imported = path.isEmpty() ? std::string() : testsupport::ReadFile(path);
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    if (imported.empty())
        edit.Clear();
    else
        edit.StreamIn(imported, sfRichText);
    // `after` is what a plain load or Clear makes, the bytes the replacement must give.
    const std::string after = edit.StreamOut(sfRichText);
    const QString afterText = edit.Text();

    // Generated document 7 plus typed text make a `before` that differs from `after`, with undo
    // history behind it.
    edit.StreamIn(richtext::WriteRtf(*testsupport::DocumentGenerator(7, testsupport::SampleJpeg()).Make()), sfRichText);
    QTest::keyClicks(&edit, QStringLiteral("typed "));
    const std::string before = edit.StreamOut(sfRichText);
    QSignalSpy changes(&edit, &RichEdit::OnChange);
    if (imported.empty())
        edit.RemoveAll();
    else
        edit.ReplaceAll(imported, sfRichText);
    // ReplaceAll or RemoveAll must give the same bytes as the load, caret at 0, modified.
    QVERIFY(edit.StreamOut(sfRichText) == after);
    QCOMPARE(edit.Text(), afterText);
    QCOMPARE(edit.SelStart(), 0);
    QVERIFY(edit.Modified());
    QVERIFY(changes.count() >= 1);

    edit.Undo();
    QVERIFY(edit.StreamOut(sfRichText) == before);
    // The first Undo restored `before`; this one removes the typing, so Redo can be checked twice.
    edit.Undo(); // the typing before it
    QVERIFY(edit.CanRedo());
    edit.Redo();
    QVERIFY(edit.StreamOut(sfRichText) == before);
    edit.Redo();
    QVERIFY(edit.StreamOut(sfRichText) == after);
    QVERIFY(!edit.CanRedo());
}

// Entries of shapes that the layout went through in one piece, or not at all: typing goes in
// while they are laid out, and afterwards all is there and is written back as it was read.
void RichEditTest::everyShapeIsLaidOutBetweenEvents_data()
{
    using testing::EntryShape;
    QTest::addColumn<QByteArray>("body");
    auto row = [](const char* name, const std::string& body) {
        QTest::newRow(name) << QByteArray(body.data(), static_cast<qsizetype>(body.size()));
    };
    // Taller than the one page Qt gives a document, on which its layout looped for ever.
    row("empty paragraphs, 10 million pixels tall", testing::ShapedEntry(EntryShape::EmptyParagraphs, 70000, 100));
    row("one paragraph of 2 MB", testing::ShapedEntry(EntryShape::OneParagraph, 2000000));
    row("a table row of 30,000 cells", testing::ShapedEntry(EntryShape::TableRow, 30000));
    row("6,000 pictures, one a paragraph", testing::ShapedEntry(EntryShape::Pictures, 6000));
}

void RichEditTest::everyShapeIsLaidOutBetweenEvents()
{
    QFETCH(QByteArray, body);
    const std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    bool typed = false;
    bool laidOutWhenTyped = true;
    // The click comes at the first event after the load, while the layout is still running.
    QTimer::singleShot(0, &edit, [&] {
        typed = true;
        laidOutWhenTyped = LaidOut(edit);
        // The caret is at 0 after the load, so the typed "x" goes to the front of the text.
        QTest::keyClick(&edit, Qt::Key_X);
    });
    edit.StreamIn(bytes, sfRichText);
    QVERIFY(!typed);
    QVERIFY(!LaidOut(edit));
    QTRY_VERIFY_WITH_TIMEOUT(LaidOut(edit), 600000);
    QVERIFY(typed);
    QVERIFY(!laidOutWhenTyped);

    const QString expected = QStringLiteral("x") + BodyPlainText(bytes);
    QVERIFY(edit.Text() == expected);
    // The typed character and the whole body survive a write in the same order.
    QVERIFY(BodyPlainText(edit.StreamOut(sfRichText)) == expected);
    QVERIFY(edit.Modified());
}

// A paragraph too long to lay out at once is held in pieces, and is one paragraph to
// everything outside the control: its text, what is written, the clipboard, the paragraph
// format. A typed or pasted paragraph end inside it is one.
void RichEditTest::aLongParagraphStaysOneParagraph()
{
    const std::string body = testing::ShapedEntry(testing::EntryShape::OneParagraph, 150000);
    const QString text = BodyPlainText(body);
    QVERIFY(!text.contains(u'\n'));
    ShownEditor shown;
    RichEdit& edit = shown.edit;
    edit.StreamIn(body, sfRichText);
    // The control holds the paragraph in at least four blocks, while Text still shows it as one
    // paragraph.
    QVERIFY(edit.document()->blockCount() >= 4);
    QVERIFY(edit.Text() == text);
    // Written as the same paragraph read into one block is.
    QTextDocument whole;
    whole.setDefaultFont(edit.document()->defaultFont());
    // A plain document loaded with both options off is one block, and the control must write the
    // same RTF and UTF-16 plain text as it.
    QVERIFY(richtext::LoadRtf(whole, body, {false, false}));
    QCOMPARE(whole.blockCount(), 1);
    QVERIFY(edit.StreamOut(sfRichText) == richtext::WriteRtf(whole));
    QVERIFY(edit.StreamOut(sfPlainText) == richtext::WritePlainText(whole, rtf::PlainEncoding::Utf16));

    // A selection across the pieces copies one line, and its paragraph takes a format whole.
    const QTextBlock second = edit.document()->firstBlock().next();
    Select(edit, second.position() - 20, 40);
    // The 40 places span the boundary between pieces, which is no character of the text, so 39
    // characters are selected.
    QCOMPARE(edit.SelText(), text.mid(second.position() - 20, 39));
    edit.copy();
    QVERIFY(!QApplication::clipboard()->text().contains(u'\n'));
    Select(edit, second.next().position() + 5, 0);
    // With the caret in the third piece, the alignment goes to every piece of the paragraph.
    edit.Paragraph().SetAlignment(TextAlignment::Center);
    for (QTextBlock block = edit.document()->firstBlock(); block.isValid(); block = block.next())
        QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(BodyPlainText(edit.StreamOut(sfRichText)), text);

    // Enter in a later piece ends the paragraph there; Undo takes it back.
    const int middle = second.position() + 100;
    Select(edit, middle, 0);
    QTest::keyClick(&edit, Qt::Key_Return);
    // `middle` is in the second piece, one boundary past the start, so text index middle - 1 is
    // where the paragraph ends.
    const QString split = text.left(middle - 1) + u'\n' + text.mid(middle - 1);
    QVERIFY(edit.Text() == split);
    QVERIFY(BodyPlainText(edit.StreamOut(sfRichText)) == split);
    edit.Undo();
    // Undo joins the paragraph again, and the written text is the original.
    QVERIFY(BodyPlainText(edit.StreamOut(sfRichText)) == text);

    // Pasted lines are paragraphs too.
    QApplication::clipboard()->setText(QStringLiteral("one\ntwo"));
    Select(edit, middle, 0);
    edit.paste();
    // Pasting "one\ntwo" at the same place splits the paragraph there too, into real paragraphs.
    const QString pasted = text.left(middle - 1) + QStringLiteral("one\ntwo") + text.mid(middle - 1);
    QVERIFY(BodyPlainText(edit.StreamOut(sfRichText)) == pasted);
    QVERIFY(edit.Text() == pasted);
}

void RichEditTest::waitCursorOnlyWhileALongEntryIsLaidOut()
{
    const std::string longEntry = HugeText(2000000);
    {
        ShownEditor shown;
        RichEdit& edit = shown.edit;
        edit.StreamIn(longEntry, sfRichText);
        // A long entry in a shown control puts up the wait cursor during its layout.
        QVERIFY(WaitCursorShown());
        // A short entry in its place is laid out at once.
        edit.StreamIn(Rtf("short"), sfRichText);
        // Replacing it with a short entry takes the wait cursor down at once.
        QVERIFY(!WaitCursorShown());
        edit.StreamIn(longEntry, sfRichText);
        QVERIFY(WaitCursorShown());
        edit.Clear();
        QVERIFY(!WaitCursorShown());
        edit.StreamIn(longEntry, sfRichText);
        QTRY_VERIFY_WITH_TIMEOUT(LaidOut(edit), 300000);
        QTRY_VERIFY(!WaitCursorShown());
        // A load that fails leaves the text, which is laid out.
        edit.SetStreamMode(smUnicode);
        // 1,000,001 bytes, odd in number, are no UTF-16 plain text and not RTF either, so the load
        // throws, and the text kept is already laid out.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, edit.StreamIn(std::string(1000001, 'x'), sfPlainText));
        QVERIFY(!WaitCursorShown());
        edit.StreamIn(longEntry, sfRichText);
        QVERIFY(WaitCursorShown());
    }
    // The control going away takes the wait cursor with it; a control never shown never
    // shows it.
    QVERIFY(!WaitCursorShown());
    RichEdit hidden;
    hidden.StreamIn(longEntry, sfRichText);
    // A control never shown lays out without a wait cursor.
    QVERIFY(!WaitCursorShown());
}

void RichEditTest::longListsKeepTheirItems_data()
{
    QTest::addColumn<bool>("numbered");
    QTest::newRow("bullets") << false;
    QTest::newRow("numbered") << true;
}

// Paragraphs with the same numbering next to each other, a few hundred of them, read as one
// list and are written back as they were.
void RichEditTest::longListsKeepTheirItems()
{
    QFETCH(bool, numbered);
    std::string rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}{\\f2\\fnil\\fcharset2 Symbol;}}\\f0\\fs22 intro\\par ";
    const int items = 300;
    for (int k = 1; k <= items; ++k) {
        // Each item has its own \pn group: numbered items as decimal, starting at 1, followed by
        // "."; bullets as a Symbol-font bullet.
        rtf += numbered ? "\\pard{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\pndec{\\pntxta.}}"
                        : "\\pard{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'B7}}";
        rtf += "\\fi-200\\li200 item " + std::to_string(k) + "\\par\r\n";
    }
    rtf += "\\pard after\\par}";
    RichEdit edit;
    edit.StreamIn(rtf, sfRichText);
    const QTextDocument& doc = *edit.document();
    // 300 items plus "intro" and "after" make 302 paragraphs.
    QCOMPARE(doc.blockCount(), items + 2);
    for (int k = 1; k <= items; ++k) {
        const QTextBlock block = doc.findBlockByNumber(k);
        QVERIFY(block.textList());
        Select(edit, block.position(), 0);
        QCOMPARE(edit.Paragraph().Numbering(), numbered ? NumberingStyle::Other : NumberingStyle::Bullet);
        if (numbered)
            QCOMPARE(block.textList()->itemText(block), QString::number(k) + u'.');
    }
    QVERIFY(!doc.lastBlock().textList());

    // One list as RTF has it: its numbering given once, every item's text as it reads.
    const std::string written = edit.StreamOut(sfRichText);
    // Counts each occurrence of `what` in the written RTF, overlaps included.
    auto count = [&written](const std::string& what) {
        int n = 0;
        for (std::size_t at = written.find(what); at != std::string::npos; at = written.find(what, at + 1))
            ++n;
        return n;
    };
    // The numbering is written once for the list, while each of the 300 items has its own \pntext.
    QCOMPARE(count("{\\*\\pn"), 1);
    QCOMPARE(count("{\\pntext"), items);
    if (numbered)
        QCOMPARE(count("{\\pntext " + std::to_string(items) + ".\\tab}"), 1);
    edit.StreamIn(written, sfRichText);
    // Read back and written again, the RTF is the same to the byte.
    QCOMPARE(edit.StreamOut(sfRichText), written);
}

QTEST_MAIN(RichEditTest)
#include "tst_richedit.moc"
