// An entry body as the Markdown of an exported day: read back by Qt's Markdown reader, the
// file holds the text the editor shows, line by line, with its bold, italic, strike-out,
// lists and pictures, and no text of it turned into markup; and small bodies give exactly
// the Markdown they should.
#include "entry_markdown.h"

#include "platform/richedit/document_generator.h"
#include "platform/richedit/rtf_writer.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

#include <map>

using namespace quill;

namespace {

// Folder prefix handed to the export; EditorLines builds the same "../pictures/" prefix by hand,
// so the two must stay equal or every picture comparison fails.
constexpr std::string_view kPictures = "../pictures/";
// Stem handed to the export; both the export and EditorLines name the n-th picture of a body after
// it, followed by "-n" and the picture's extension.
const std::string kStem = "2024-03-05";

// What a reader sees of a character: its formats, or the picture it is.
struct Look {
    // Formats both readers record per UTF-16 unit; when picture is set the three flags stay false
    // on both sides, so only the file name is compared.
    bool bold = false;
    bool italic = false;
    bool strike = false;
    QString picture; // the image's file
    // Defaulted equality over all four members; CompareLines uses it for letters, digits and
    // pictures.
    friend bool operator==(const Look&, const Look&) = default;
};

// Short form for failure messages: the letters b, i and s for the formats set (bold with
// strike-out gives "bs", plain text the empty string), or the picture's file name.
QString Describe(const Look& look)
{
    return look.picture.isEmpty() ? QStringLiteral("%1%2%3").arg(look.bold ? "b" : "", look.italic ? "i" : "", look.strike ? "s" : "")
                                  : look.picture;
}

// A line of text as a reader sees it, in the list it belongs to (0 for none, else the
// number of the list among those of the lines, negative for bullets).
struct Line {
    // One look per UTF-16 unit of text, index by index, so a character outside the BMP takes two
    // looks.
    QString text;
    std::vector<Look> looks;
    // Only an identity for NumberLists: the two readers' pointers belong to different documents,
    // so CompareLines compares listNumber and never this pointer.
    const QTextList* list = nullptr;
    int listNumber = 0;
};

// Numbers the lists of the lines in the order they appear.
void NumberLists(std::vector<Line>& lines)
{
    // Maps each list to its number in order of first appearance, starting at 1.
    std::map<const QTextList*, int> numbers;
    for (Line& line : lines) {
        if (!line.list)
            continue;
        const int style = line.list->format().style();
        const bool bullet = style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle ||
                            style == QTextListFormat::ListSquare;
        // The size is taken before the insertion, so the first list gets 1; emplace leaves an
        // existing entry alone, so lines in lists A, B, A get 1, 2, 1.
        const auto [at, added] = numbers.emplace(line.list, static_cast<int>(numbers.size()) + 1);
        // A bullet list gets its number negated, so a bullet list and a numbered list met at the
        // same place still differ, e.g. -2 against 2.
        line.listNumber = bullet ? -at->second : at->second;
    }
}

// Builds the document the editor shows for a body: RTF first and, when LoadRtf fails (the "plain
// text" rows), the body as plain text, with the same options in both calls.
std::unique_ptr<QTextDocument> EditorDocument(std::string_view body)
{
    auto document = std::make_unique<QTextDocument>();
    if (!richtext::LoadRtf(*document, body, {false, true}))
        richtext::LoadPlainText(*document, body, rtf::PlainEncoding::Windows1252, {false, true});
    return document;
}

bool IsBlank(QChar c)
{
    // Only space and tab are trimmed; the no-break space is kept, as the rows with \~ expect it
    // back in the Markdown.
    return c == u' ' || c == u'\t';
}

// The editor's lines as Markdown can hold them: the paragraphs split at their line breaks;
// the spaces and tabs around each line, control characters and empty lines left out; a
// lone half of a character as U+FFFD; the pictures named as the export names them.
std::vector<Line> EditorLines(const QTextDocument& document)
{
    std::vector<Line> lines;
    // Counted over the whole document, not per block, so picture numbers run on across paragraphs
    // as the export numbers them.
    int pictures = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextList* list = block.textList();
        // Every line begins in the block's list, so the lines a line break splits out of one
        // paragraph all stay in that paragraph's list.
        Line line{{}, {}, list};
        // Ends the line being built: drops trailing blanks together with their looks, keeps the
        // line only if text remains, and starts a fresh line in the same list.
        const auto endLine = [&] {
            while (!line.text.isEmpty() && IsBlank(line.text.back())) {
                line.text.chop(1);
                line.looks.pop_back();
            }
            if (!line.text.isEmpty())
                lines.push_back(std::move(line));
            // Reassigning after the move leaves the line in a known, empty state for the next
            // characters.
            line = Line{{}, {}, list};
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            Look look;
            // Bold counts from QFont::Bold upwards, the same threshold ReadBackLines uses, so
            // lighter weights count as plain on both sides.
            look.bold = format.fontWeight() >= QFont::Bold;
            look.italic = format.fontItalic();
            look.strike = format.fontStrikeOut();
            // A picture fragment becomes one object replacement character whose look holds only
            // the expected file name; the fragment's own formats are dropped, just as
            // ReadBackLines replaces the look of an image.
            if (richtext::IsPicture(format)) {
                const richtext::EmbeddedPicture picture = richtext::PictureOf(format);
                line.text += QChar::ObjectReplacementCharacter;
                // Pre-increment, so the first picture of the document is numbered 1.
                line.looks.push_back(Look{false, false, false,
                                          QStringLiteral("../pictures/%1-%2.%3")
                                              .arg(QString::fromStdString(kStem))
                                              .arg(++pictures)
                                              .arg(QLatin1String(tool::PictureFileExtension(picture)))});
                continue;
            }
            const QString text = fragment.text();
            for (qsizetype i = 0; i < text.size(); ++i) {
                QChar c = text[i];
                // A line separator (RTF \line) closes the current line, so "a\line b" gives the
                // two lines "a" and "b" in the same list.
                if (c == QChar::LineSeparator) {
                    endLine();
                    continue;
                }
                // Control characters other than tab and DEL are dropped, and so are blanks while
                // the line is still empty, which trims leading spaces: "\line\tab b" gives the
                // line "b".
                if ((c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F || (line.text.isEmpty() && IsBlank(c)))
                    continue;
                // A valid surrogate pair is kept: the high half is appended here, and the low half
                // by the shared append below after i is moved past it, both with the same look.
                if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                    line.text += c;
                    line.looks.push_back(look);
                    c = text[++i];
                } else if (c.isSurrogate()) {
                    c = QChar::ReplacementCharacter;
                }
                line.text += c;
                line.looks.push_back(look);
            }
        }
        // Closes the block's last line; an empty block adds no line.
        endLine();
    }
    NumberLists(lines);
    return lines;
}

// The Markdown as Qt's reader reads it, a block for each line, empty ones left out. Text
// that turned into markup fails here: a heading, a quote, code, a table, a rule, or an
// underline (which Qt reads from "_").
std::vector<Line> ReadBackLines(const QTextDocument& document)
{
    std::vector<Line> lines;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const QString where = QStringLiteral("block \"%1\"").arg(block.text());
        // Any heading, quote, code block, horizontal rule or table cell means text of the entry
        // was read as markup, which must never happen.
        if (format.headingLevel() != 0 || format.hasProperty(QTextFormat::BlockQuoteLevel) ||
            format.hasProperty(QTextFormat::BlockCodeFence) || format.hasProperty(QTextFormat::BlockCodeLanguage) ||
            format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth) || QTextCursor(block).currentTable()) {
            // qFail records the failure without leaving the test; the empty result and the
            // caller's currentTestFailed check keep CompareLines from running.
            QTest::qFail(qPrintable(where + QStringLiteral(" is markup")), __FILE__, __LINE__);
            return {};
        }
        // Qt's document holds an image as one object replacement character in the block text, so
        // this text lines up with the text EditorLines builds.
        Line line{block.text(), {}, block.textList()};
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            // An underline, a fixed pitch or a monospace family can only come from "_" emphasis or
            // a code span, neither of which the entry holds.
            if (format.fontUnderline() || format.fontFixedPitch() ||
                format.fontFamilies().toStringList().contains(QStringLiteral("monospace"))) {
                QTest::qFail(qPrintable(where + QStringLiteral(" has code or an underline: ") + fragment.text()), __FILE__,
                             __LINE__);
                return {};
            }
            Look look;
            look.bold = format.fontWeight() >= QFont::Bold;
            look.italic = format.fontItalic();
            look.strike = format.fontStrikeOut();
            // An image's look becomes just its name, the link target in the Markdown, so the
            // formats around a picture are ignored, as in EditorLines.
            if (format.isImageFormat())
                look = Look{false, false, false, format.toImageFormat().name()};
            // One look per UTF-16 unit of the fragment, which keeps looks index by index with
            // block.text().
            line.looks.insert(line.looks.end(), static_cast<std::size_t>(fragment.length()), look);
        }
        // Empty blocks are skipped, so blank lines between paragraphs do not count, matching
        // EditorLines.
        if (!line.text.isEmpty())
            lines.push_back(std::move(line));
    }
    NumberLists(lines);
    return lines;
}

bool IsPunctuationOrSymbol(char32_t c)
{
    return QChar::isPunct(c) || QChar::isSymbol(c);
}

// Compares line by line: the text, the list, every picture, and the formats of every
// character but the spaces, which lose their formats at the edges of a run. Punctuation and
// symbols keep their strike-out, but may lose bold and italic at the edge of a run, where
// Markdown cannot mark them; they gain none.
void CompareLines(const std::vector<Line>& editor, const std::vector<Line>& markdown, const std::string& written)
{
    // The whole Markdown is appended to every failure message, so a failing row shows what was
    // written.
    const QString file = QStringLiteral("\nin:\n") + QString::fromStdString(written);
    // Bounded by both sizes so that a differing line count cannot index past either vector; the
    // count itself is checked after the loop.
    for (std::size_t n = 0; n < editor.size() && n < markdown.size(); ++n) {
        const Line& e = editor[n];
        const Line& m = markdown[n];
        const QString where = QStringLiteral("line %1 \"%2\"").arg(n).arg(e.text);
        // QVERIFY2 returns on failure, so the looks below are indexed only when both texts match,
        // and therefore have the same length.
        QVERIFY2(m.text == e.text, qPrintable(where + QStringLiteral(" read as \"%1\"").arg(m.text) + file));
        QVERIFY2(m.listNumber == e.listNumber,
                 qPrintable(where + QStringLiteral(" in list %1 for %2").arg(m.listNumber).arg(e.listNumber) + file));
        for (qsizetype i = 0; i < e.text.size(); ++i) {
            // Spaces are skipped because their formats may be lost at a run's edge; a low
            // surrogate is skipped because its pair was already checked as one code point.
            if (e.text[i].isSpace() || e.text[i].isLowSurrogate())
                continue;
            const Look& expected = e.looks[static_cast<std::size_t>(i)];
            const Look& read = m.looks[static_cast<std::size_t>(i)];
            // The full code point is formed from a pair so that characters outside the BMP are
            // classified correctly.
            const char32_t c = e.text[i].isHighSurrogate() && i + 1 < e.text.size()
                                   ? QChar::surrogateToUcs4(e.text[i], e.text[i + 1])
                                   : e.text[i].unicode();
            // Punctuation and symbols must not be a picture and must keep their strike-out; they
            // may lose bold or italic but never gain them, so an expected bold "*" read plain
            // passes while an expected plain "." read italic fails. Everything else must match
            // exactly.
            const bool kept = expected.picture.isEmpty() && IsPunctuationOrSymbol(c)
                                  ? read.picture.isEmpty() && read.strike == expected.strike &&
                                        (!read.bold || expected.bold) && (!read.italic || expected.italic)
                                  : read == expected;
            QVERIFY2(kept, qPrintable(where + QStringLiteral(" character %1: %2 for %3").arg(i).arg(Describe(read), Describe(expected)) + file));
        }
    }
    // Checked last, so a mismatch inside the lines is reported first, with the text of the line.
    QVERIFY2(markdown.size() == editor.size(),
             qPrintable(QStringLiteral("%1 lines read for %2").arg(markdown.size()).arg(editor.size()) + file));
}

void ReadsAsTheEditorShows(std::string_view body)
{
    // Exports with the same folder and stem EditorLines uses for the expected picture names.
    const tool::EntryMarkdown entry = tool::EntryBodyMarkdown(body, kPictures, kStem);
    QTextDocument read;
    // The GitHub dialect is needed for "~~" to be read as strike-out.
    read.setMarkdown(QString::fromStdString(entry.markdown), QTextDocument::MarkdownDialectGitHub);
    const std::vector<Line> lines = ReadBackLines(read);
    // ReadBackLines reports markup through qFail; comparing after that would only add noise.
    if (QTest::currentTestFailed())
        return;
    // The editor's view comes from the same body, loaded the same way the editor loads it.
    CompareLines(EditorLines(*EditorDocument(body)), lines, entry.markdown);
}

// RTF for a string: its markup characters escaped, every other character as \uN.
QByteArray RtfText(const QString& text)
{
    QByteArray rtf;
    for (const QChar c : text) {
        // The space after each control word ends it, so text that follows cannot join the control
        // word.
        if (c == QChar::LineSeparator)
            rtf += "\\line ";
        else if (c == u'\t')
            rtf += "\\tab ";
        else if (c == u'\\' || c == u'{' || c == u'}')
            rtf += '\\' + QByteArray(1, static_cast<char>(c.unicode()));
        else if (c.unicode() < 0x80)
            rtf += static_cast<char>(c.unicode());
        else
            rtf += "\\u" + QByteArray::number(static_cast<qint16>(c.unicode())) + '?';
    }
    return rtf;
}

// Bodies made of what Markdown reads as markup, in random formats, lines and lists.
QByteArray RandomMarkupBody(QRandomGenerator& random)
{
    // Markdown markers, entities, links, addresses and HTML comments, mixed with letters, spaces,
    // a tab, a line separator and non-ASCII characters, so runs often join markers to words.
    static const char16_t* const pieces[] = {
        u"*", u"**", u"_", u"__", u"~", u"~~", u"`", u"#", u"# ", u"1. ", u"2) ", u"- ", u"+ ", u"> ", u"|", u"[",
        u"]", u"(", u")", u"!", u"<", u">", u"&", u"&amp;", u"&#35;", u"\\", u"a", u"word", u"b_c", u" ", u"  ",
        u"\t", u".", u",", u"'", u"\"", u"\u2019", u"\u20ac", u"\U0001F60A", u"\u00a0", u"---", u"===", u"\u2028",
        u"x@y.example", u"www.z.example", u"<!---->", u"\u00e9", u"9",
    };
    // Declares list 1 with a decimal level, so paragraphs using \ls1 are numbered items.
    QByteArray rtf = "{\\rtf1{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc0}}}"
                     "{\\listoverridetable{\\listoverride\\listid1\\ls1}}";
    // bounded's upper bound is exclusive: 1 to 4 paragraphs.
    const int paragraphs = static_cast<int>(random.bounded(1, 5));
    for (int p = 0; p < paragraphs; ++p) {
        // One paragraph in four is numbered, one in four bulleted, and half are plain.
        switch (random.bounded(4)) {
        case 0: rtf += "\\pard\\ls1 "; break;
        case 1: rtf += "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li200 "; break;
        default: rtf += "\\pard "; break;
        }
        // 1 to 7 runs, each in its own group so its formats end with it.
        const int runs = static_cast<int>(random.bounded(1, 8));
        for (int r = 0; r < runs; ++r) {
            rtf += '{';
            // Bold and italic are each set with chance 1/3, strike-out with 1/5, so neighbouring
            // runs often differ in formats.
            if (random.bounded(3) == 0)
                rtf += "\\b";
            if (random.bounded(3) == 0)
                rtf += "\\i";
            if (random.bounded(5) == 0)
                rtf += "\\strike";
            rtf += ' ';
            // About one run in twelve is a tiny picture instead of text.
            if (random.bounded(12) == 0) {
                rtf += "{\\pict\\pngblip\\picw1\\pich1 00}";
            } else {
                QString text;
                // 1 to 3 pieces joined with no space between them, so markers land inside words
                // and next to format edges.
                for (int n = static_cast<int>(random.bounded(1, 4)); n > 0; --n)
                    text += QString::fromUtf16(pieces[random.bounded(static_cast<quint32>(std::size(pieces)))]);
                rtf += RtfText(text);
            }
            rtf += '}';
        }
        rtf += "\\par ";
    }
    // Closes the group opened by the header.
    return rtf + '}';
}

} // namespace

class EntryMarkdownTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAsTheEditorShows_data();
    void readsAsTheEditorShows();
    void randomDocumentsReadAsInTheEditor();
    void randomMarkupReadsAsInTheEditor();
    void writesThisMarkdown_data();
    void writesThisMarkdown();
    void picturesAreNamedInOrder();
};

// Shared body rows from the test support, followed by rows aimed at lists, markup characters,
// format edges, line breaks and pictures.
void EntryMarkdownTest::readsAsTheEditorShows_data()
{
    QTest::addColumn<QByteArray>("body");
    testsupport::AddBodyRows();
    // Numbered, lettered and bulleted lists next to each other, with a plain paragraph and an
    // empty one between, and a bullet item split by a line break.
    QTest::newRow("lists of every kind, next to each other")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc4}}{\\list\\listid2{\\listlevel\\levelnfc0}}}"
                      "{\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
                      "\\pard\\ls1\\li300 a\\par b\\par\\pard\\ls2 c\\par\\pard x\\par"
                      "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li200 d\\par\\pard\\ls2 e\\par\\pard\\ls1 f\\par"
                      "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li200 g\\par\\pard\\par"
                      "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li200 h\\line i\\par}");
    QTest::newRow("markup characters at every place")
        << QByteArray("{\\rtf1 # a\\par > b\\par - c\\par + d\\par 1. e\\par 2) f\\par ---\\par ===\\par ***\\par ___\\par"
                      " | x | y |\\line |---|---|\\par [a]: http://x.example\\par [b](c) ![d](e) <b>&amp;&#38;\\par"
                      " `code` ``x`` ~~s~~ ~t~ *i* _u_ __v__ **w** a_b_c \\\\*\\\\\\par    indented\\par\\tab tab\\par"
                      " - [ ] task\\par 1.5 -5 #tag \\\\ \\par ```\\par ~~~\\par <!-- c -->\\par}");
    QTest::newRow("formats next to punctuation, inside words and overlapping")
        << QByteArray("{\\rtf1 a{\\b \"b\"}c {\\i (d)}e{\\strike .f.}g{\\b h}{\\i i}{\\b j{\\i k}}{\\i l}"
                      " {\\b m{\\i n}}{\\i o} {\\b\\i p}{\\b q} {\\b *}{\\i _}x{\\b\\strike .}y\\par}");
    QTest::newRow("spaces at a format's edges")
        << QByteArray("{\\rtf1 a{\\b  b }c{\\i\\~d\\~}e {\\strike  f g }h\\line{\\b  i}\\line {\\b j }\\par}");
    QTest::newRow("line breaks and the spaces around them")
        << QByteArray("{\\rtf1 \\line  a \\line\\tab b\\line\\line c\\line\\par\\line\\par}");
    QTest::newRow("pictures in formats and links")
        << QByteArray("{\\rtf1 {\\b {\\pict\\pngblip\\picw2\\pich2 00}x}{\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}"
                      "{\\fldrslt{\\pict\\jpegblip\\picw4\\pich3 ffd8}}}y{\\i z{\\pict\\pngblip\\picw1\\pich1 00}}\\par}");
    QTest::newRow("an address, a no-break space and punctuation in formats")
        << QByteArray("{\\rtf1 {\\b \\u-10179?\\u-8694?x@y.example}{\\b\\i #\\u160?#}{ **[}\\par}");
    QTest::newRow("odd characters") << QByteArray("{\\rtf1 \\u-10179?\\u-8704? lone \\u-10179? end\\u1?\\u127? nbsp\\~\\par}");
    QTest::newRow("plain text") << QByteArray("Text <b> # x\r\n\r\n- www.example.org & caf\xe9\r\n");
}

// Read back by Qt's Markdown reader, every line holds the editor's text, in its list, with
// its formats and pictures.
void EntryMarkdownTest::readsAsTheEditorShows()
{
    // Each row's body is checked by reading the exported Markdown back and comparing it with the
    // editor's lines.
    QFETCH(QByteArray, body);
    ReadsAsTheEditorShows(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
}

// Documents with every attribute the editor keeps, written as the editor stores them.
void EntryMarkdownTest::randomDocumentsReadAsInTheEditor()
{
    const QByteArray jpeg = testsupport::SampleJpeg();
    // Fixed seeds 1 to 300 keep the run reproducible; each failure reports its seed and the RTF
    // body.
    for (quint32 seed = 1; seed <= 300; ++seed) {
        testsupport::DocumentGenerator generator(seed, jpeg);
        // The generated document is written as RTF, the form in which the editor stores an entry
        // body.
        const std::string body = richtext::WriteRtf(*generator.Make());
        ReadsAsTheEditorShows(body);
        // QFAIL ends the test at the first failing seed, with the body that failed.
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(QString::fromStdString(body))));
    }
}

// Bodies of Markdown's own characters, formatted at random, often inside words.
void EntryMarkdownTest::randomMarkupReadsAsInTheEditor()
{
    // A generator seeded per body makes each of the 30000 bodies reproducible from its seed alone.
    for (quint32 seed = 1; seed <= 30000; ++seed) {
        QRandomGenerator random(seed);
        const QByteArray body = RandomMarkupBody(random);
        ReadsAsTheEditorShows(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(QString::fromLatin1(body))));
    }
}

// Rows with the exact Markdown a small body must give.
void EntryMarkdownTest::writesThisMarkdown_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("markdown");
    // Underline, fonts, sizes, colours and highlight write nothing; only bold, italic and
    // strike-out get markers.
    QTest::newRow("bold, italic and strike-out; other formats left out")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier;}}{\\colortbl;\\red255\\green0\\blue0;}"
                      "\\f0 a {\\b b} {\\i c} {\\strike d} {\\ul e} {\\f1\\fs40 f} {\\cf1\\highlight1 g}\\par}")
        << QStringLiteral("a **b** *c* ~~d~~ e f g\n");
    // Bold spans all of "c d" and italic only "d", so bold is outermost and both close together as
    // "***".
    QTest::newRow("formats together: the one that goes on longest outermost")
        << QByteArray("{\\rtf1 {\\b\\i a} {\\b\\i\\strike b} {\\b c {\\i d}} {\\i e {\\b f} g}\\par}")
        << QStringLiteral("***a*** ~~***b***~~ **c *d*** *e **f** g*\n");
    QTest::newRow("spaces at a format's edges go outside its markers")
        << QByteArray("{\\rtf1 a{\\b  b c }d{\\i\\tab e\\~}f\\par}") << QStringLiteral("a **b c** d\t*e*\u00a0f\n");
    // "<!---->" separates markers that would otherwise touch, e.g. a closing "***" followed
    // directly by an opening "*".
    QTest::newRow("a format that ends inside another closes it and opens it again, after a space")
        << QByteArray("{\\rtf1 {\\b a {\\i b}}{\\i  c} {\\b d {\\i e}}{\\i f}\\par}")
        << QStringLiteral("**a *b*** *c* **d *e***<!---->*f*\n");
    QTest::newRow("strike-out holds bold and italic")
        << QByteArray("{\\rtf1 {\\b a {\\strike b} c} {\\strike d {\\i e}}\\par}")
        << QStringLiteral("**a** ~~**b**~~ **c** ~~d *e*~~\n");
    // A space or tab ends a format outside its markers, but a no-break space or an address stays
    // inside, and a run next to it is set apart with "<!---->".
    QTest::newRow("punctuation after a space other than the space or tab begins no format")
        << QByteArray("{\\rtf1 {\\b x@y.example}{\\b\\i #\\~#} b\\par {\\b www.a.example/p}\\~{\\i #c} d\\par}")
        << QStringLiteral("**x@y.example#\u00a0#** b\n\n**www.a.example/p**<!---->\u00a0#<!---->*c* d\n");
    QTest::newRow("formats beside letters inside a word are set apart")
        << QByteArray("{\\rtf1 a{\\b b}{\\i c}{\\strike d}e{\\b\\i f}\\u8217?s\\par}")
        << QStringLiteral("a<!---->**b**<!---->*c*~~d~~e<!---->***f***\u2019s\n");
    QTest::newRow("punctuation at a format's edge stays inside only beside a space")
        << QByteArray("{\\rtf1 a{\\b \"b\"}c {\\i (d)} e{\\i .}{\\b\\strike .}\\par}")
        << QStringLiteral("a\"**b**\"c *(d)* e.~~.~~\n");
    QTest::newRow("characters that would be markup anywhere")
        << QByteArray("{\\rtf1 a*b_c d _e_ `f` [g](h) ![i](j) <k> l|m ~n~ \\\\o\\\\* &amp; &#38; &x AT&T ]\\par}")
        << QStringLiteral("a\\*b_c d \\_e\\_ \\`f\\` \\[g](h) !\\[i](j) \\<k> l\\|m \\~n\\~ \\o\\\\\\* \\&amp; \\&#38; &x AT&T ]\n");
    // Only what CommonMark would read as a block marker is escaped: seven "#" make no heading and
    // a ten-digit number makes no list item, so those stay as they are.
    QTest::newRow("characters that would be markup at a line's start")
        << QByteArray("{\\rtf1 # a\\par ###### b\\par ####### c\\par #d\\par > e\\par - f\\par -g\\par --\\par - - -\\par"
                      " + h\\par +i\\par ===\\par = j\\par 1. k\\par 2) l\\par 1.5\\par 1234567890. m\\par 3.\\par}")
        << QStringLiteral("\\# a\n\n\\###### b\n\n####### c\n\n#d\n\n\\> e\n\n\\- f\n\n-g\n\n\\--\n\n\\- - -\n\n"
                          "\\+ h\n\n+i\n\n\\===\n\n= j\n\n1\\. k\n\n2\\) l\n\n1.5\n\n1234567890. m\n\n3\\.\n");
    QTest::newRow("a backslash before a marker or a line's end is escaped")
        << QByteArray("{\\rtf1 C:\\\\dir\\\\ {\\b a\\\\} b\\\\\\line c\\\\\\par}") << QStringLiteral("C:\\dir\\ **a\\\\** b\\\\\\\nc\\\\\n");
    // A line break is written as a backslash before the newline; leading and trailing breaks and
    // spaces are trimmed, and empty lines within the text are kept as breaks.
    QTest::newRow("line breaks: spaces around lines and empty lines at the end left out")
        << QByteArray("{\\rtf1 \\line  a \\line\\tab b\\line\\line c \\line\\line\\par \\line\\par}")
        << QStringLiteral("\\\na\\\nb\\\n\\\nc\n");
    QTest::newRow("markup that begins a line after a line break")
        << QByteArray("{\\rtf1 a\\line ---\\line 1. b\\line # c\\par}") << QStringLiteral("a\\\n\\---\\\n1\\. b\\\n\\# c\n");
    QTest::newRow("a formatted line begins with its markers")
        << QByteArray("{\\rtf1 {\\b # a}\\line{\\i 1. b}\\par}") << QStringLiteral("**# a**\\\n*1. b*\n");
    QTest::newRow("lists: bullets, numbers, letters, and lists next to each other")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc4}}{\\list\\listid2{\\listlevel\\levelnfc0}}}"
                      "{\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
                      "{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li200 a\\par b\\par\\pard\\ls1 c\\par d\\par\\pard\\ls2 e\\par"
                      "\\pard\\par\\pard\\ls2 f\\par\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li200 g\\par\\pard h\\par"
                      "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li200 i\\par}")
        << QStringLiteral("- a\n- b\n\n1. c\n2. d\n\n1) e\n\n1. f\n\n- g\n\nh\n\n- i\n");
    // Later lines of an item are indented to its text: four spaces after "10. ", two after "- ".
    QTest::newRow("a list item's later lines are indented to its text")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list\\listid2{\\listlevel\\levelnfc0}}}{\\listoverridetable{\\listoverride\\listid2\\ls2}}"
                      "\\pard\\ls2 1\\par 2\\par 3\\par 4\\par 5\\par 6\\par 7\\par 8\\par 9\\par 10\\line - x\\par"
                      "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li200 \\line y\\par}")
        << QStringLiteral("1. 1\n2. 2\n3. 3\n4. 4\n5. 5\n6. 6\n7. 7\n8. 8\n9. 9\n10. 10\\\n    \\- x\n\n- \\\n  y\n");
    // Empty paragraphs drop out, while an empty paragraph between two bullet items leaves those
    // items in one list.
    QTest::newRow("empty paragraphs and items are left out, an empty item stays in its list")
        << QByteArray("{\\rtf1 \\par a\\par \\tab\\par\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li200 b\\par \\par c\\par\\pard\\par}")
        << QStringLiteral("a\n\n- b\n- c\n");
    QTest::newRow("pictures, in a format and in a link")
        << QByteArray("{\\rtf1 x {\\b{\\pict\\pngblip\\picw1\\pich1 00} y}{\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}"
                      "{\\fldrslt{\\pict\\jpegblip\\picw4\\pich3 ffd8}}}\\par}")
        << QStringLiteral("x **![Picture](../pictures/2024-03-05-1.png) y**![Picture](../pictures/2024-03-05-2.jpg)\n");
    QTest::newRow("a link field is its text")
        << QByteArray("{\\rtf1 see {\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}{\\fldrslt{\\ul the site}}} now\\par}")
        << QStringLiteral("see the site now\n");
    QTest::newRow("control characters left out, a lone half of a character replaced")
        << QByteArray("{\\rtf1 a\\u1?\\u27?\\u127?b \\u-10179?\\u-8704? \\u-10179?\\par}")
        << QStringLiteral("ab \U0001F600 \uFFFD\n");
    QTest::newRow("text that is not RTF") << QByteArray("one * two\r\n\r\n# caf\xe9") << QStringLiteral("one \\* two\n\n\\# caf\u00e9\n");
    // An empty body gives empty Markdown, not a single newline.
    QTest::newRow("no paragraph at all") << QByteArray() << QString();
    // Text after the last \par still becomes a paragraph of its own.
    QTest::newRow("text after the last paragraph end") << QByteArray("{\\rtf1 a\\par b}") << QStringLiteral("a\n\nb\n");
}

void EntryMarkdownTest::writesThisMarkdown()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, markdown);
    const tool::EntryMarkdown entry =
        tool::EntryBodyMarkdown(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), kPictures, kStem);
    // The whole Markdown is compared as one string, so a stray newline or separator fails the row.
    QCOMPARE(QString::fromStdString(entry.markdown), markdown);
}

// Each picture is an image of its file, named after the entry in the order the pictures
// come, and the file has the picture's bytes: the sink asks the reader for them.
void EntryMarkdownTest::picturesAreNamedInOrder()
{
    // Three pictures of different kinds over two paragraphs check both the order of the numbers
    // and the extensions.
    const tool::EntryMarkdown entry =
        tool::EntryBodyMarkdown("{\\rtf1 {\\pict\\pngblip\\picw1\\pich1 8950}\\par{\\pict\\jpegblip\\picw1\\pich1 ffd8}"
                                "{\\pict\\emfblip\\picw100\\pich100 0102}\\par}",
                                kPictures, kStem);
    // The expected names show the EMF picture being written with a .png extension.
    const char* const names[] = {"2024-03-05-1.png", "2024-03-05-2.jpg", "2024-03-05-3.png"};
    // One picture entry for each picture in the body, in the order they appear.
    QCOMPARE(entry.pictures.size(), std::size(names));
    for (std::size_t k = 0; k < std::size(names); ++k)
        QCOMPARE(entry.pictures[k].name, std::string(names[k]));
    // The bytes are the hex digits of each \pict group, so a sink writing these entries writes the
    // picture's own data.
    QCOMPARE(entry.pictures[0].picture.bytes, QByteArray("\x89\x50", 2));
    QCOMPARE(entry.pictures[1].picture.bytes, QByteArray("\xff\xd8", 2));
    // Pictures in one paragraph sit side by side with nothing between them, and paragraphs are
    // separated by a blank line.
    QCOMPARE(QString::fromStdString(entry.markdown),
             QStringLiteral("![Picture](../pictures/2024-03-05-1.png)\n\n![Picture](../pictures/2024-03-05-2.jpg)"
                            "![Picture](../pictures/2024-03-05-3.png)\n"));
}

QTEST_MAIN(EntryMarkdownTest)
#include "tst_entrymarkdown.moc"
