// An entry body as the HTML of an exported page: read back by Qt's HTML reader, the page
// shows what the editor shows of the same body, character by character; and small bodies
// give exactly the HTML they should.
#include "entry_html.h"

#include "platform/richedit/document_generator.h"
#include "platform/richedit/link_detection.h"
#include "platform/richedit/rtf_writer.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QUrl>
#include <QtTest>

using namespace quill;

namespace {

constexpr std::string_view kPictures = "../pictures/";
const std::string kStem = "2024-03-05";

// What a reader sees of one character.
struct Look {
    QString family; // empty where the run names none and takes the entry's
    double points = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QString color;
    QString background;
    QString link;
    QString picture; // the image's file and shown size
    friend bool operator==(const Look&, const Look&) = default;
};

QString Describe(const Look& look)
{
    return QStringLiteral("%1 %2pt%3%4%5%6 %7/%8 link %9 picture %10")
        .arg(look.family)
        .arg(look.points)
        .arg(look.bold ? " b" : "", look.italic ? " i" : "", look.underline ? " u" : "", look.strike ? " s" : "")
        .arg(look.color, look.background, look.link, look.picture);
}

QString ColorOf(const QTextCharFormat& format, int property)
{
    return richtext::HasBrush(format, property) ? format.brushProperty(property).color().name() : QString();
}

Look LookOf(const QTextCharFormat& format)
{
    Look look;
    const QStringList families = format.fontFamilies().toStringList();
    look.family = families.isEmpty() ? QString() : families.first();
    look.points = format.fontPointSize();
    look.bold = format.fontWeight() >= QFont::DemiBold;
    look.italic = format.fontItalic();
    look.underline = format.fontUnderline();
    look.strike = format.fontStrikeOut();
    look.color = ColorOf(format, QTextFormat::ForegroundBrush);
    look.background = ColorOf(format, QTextFormat::BackgroundBrush);
    if (format.isAnchor())
        look.link = format.anchorHref();
    return look;
}

// The look of every character of a block, in order.
std::vector<Look> LooksOf(const QTextBlock& block)
{
    std::vector<Look> looks;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const Look look = LookOf(fragment.charFormat());
        looks.insert(looks.end(), static_cast<std::size_t>(fragment.length()), look);
    }
    return looks;
}

// The body as the editor shows it, with the addresses the editor shows as links and the
// names the export gives the pictures.
std::unique_ptr<QTextDocument> EditorDocument(std::string_view body)
{
    auto document = std::make_unique<QTextDocument>();
    if (!richtext::LoadRtf(*document, body, {false, true}))
        richtext::LoadPlainText(*document, body, rtf::PlainEncoding::Windows1252, {false, true});
    return document;
}

// The body's HTML as a browser reads it, read by Qt's reader where it reads as browsers do.
// It lets a style sheet's rules win over an element's own style, where a browser lets the
// element's win: of the page's style sheet it is given only the rule that keeps the spaces
// and tabs of the paragraphs, the others being the page's colours and margins. It reads no
// justified alignment in a style, only in the attribute that says the same.
std::unique_ptr<QTextDocument> PageDocument(const std::string& html)
{
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(QStringLiteral("<html><head><style>.body p, .body li { white-space: pre-wrap; }</style></head>"
                                     "<body>%1</body></html>")
                          .arg(QString::fromUtf8(html).replace(QLatin1String("style=\"text-align:justify"),
                                                               QLatin1String("align=\"justify\" style=\""))));
    return document;
}

// The looks the editor gives a block: detected addresses as links where no link field is;
// pictures named as the export names them.
std::vector<Look> EditorLooks(const QTextBlock& block, int& pictures)
{
    std::vector<Look> looks = LooksOf(block);
    const QString text = block.text();
    for (const richtext::LinkRange& address : richtext::DetectLinks(text)) {
        const auto first = looks.begin() + address.start;
        const auto last = first + address.length;
        if (std::any_of(first, last, [](const Look& look) { return !look.link.isEmpty(); }))
            continue;
        const QString href = QUrl::fromUserInput(text.sliced(address.start, address.length)).toString(QUrl::FullyEncoded);
        std::for_each(first, last, [&href](Look& look) { look.link = href; });
    }
    int at = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (richtext::IsPicture(fragment.charFormat())) {
            const richtext::EmbeddedPicture picture = richtext::PictureOf(fragment.charFormat());
            const QSize shown = tool::ShownPixels(picture);
            looks[static_cast<std::size_t>(at)].picture = QStringLiteral("../pictures/%1-%2.%3 %4x%5")
                                                              .arg(QString::fromStdString(kStem))
                                                              .arg(++pictures)
                                                              .arg(QLatin1String(tool::PictureFileExtension(picture)))
                                                              .arg(shown.width())
                                                              .arg(shown.height());
        }
        at += fragment.length();
    }
    return looks;
}

std::vector<Look> PageLooks(const QTextBlock& block)
{
    std::vector<Look> looks = LooksOf(block);
    int at = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.charFormat().isImageFormat()) {
            const QTextImageFormat image = fragment.charFormat().toImageFormat();
            looks[static_cast<std::size_t>(at)].picture =
                QStringLiteral("%1 %2x%3").arg(image.name()).arg(image.width()).arg(image.height());
        }
        at += fragment.length();
    }
    return looks;
}

// What a reader looks at of a character, shown in the editor or on the page:
// - where the editor's run names no font, the entry's own is shown, which the page may give
//   by the div around it; a run of no size (a text body) is shown at 12 points;
// - links are shown as links, underlined and coloured, in the editor and on the page alike;
// - of a picture, only the picture and its link.
void ComparableLooks(std::vector<Look>& editor, std::vector<Look>& page)
{
    for (std::size_t i = 0; i < editor.size() && i < page.size(); ++i) {
        if (editor[i].family.isEmpty())
            editor[i].family = page[i].family;
        if (editor[i].points == 0)
            editor[i].points = 12;
        for (Look* look : {&editor[i], &page[i]}) {
            if (!look->link.isEmpty()) {
                look->underline = false;
                look->color.clear();
            }
            if (!look->picture.isEmpty()) {
                Look picture;
                picture.link = look->link;
                picture.picture = look->picture;
                *look = picture;
            }
        }
    }
}

QString ListOf(const QTextBlock& block)
{
    const QTextList* list = block.textList();
    if (!list)
        return QStringLiteral("none");
    const int style = list->format().style();
    if (style == QTextListFormat::ListDisc)
        return QStringLiteral("bullet");
    return QStringLiteral("style %1 item %2").arg(style).arg(list->itemNumber(block) + 1);
}

// Compares the two documents paragraph by paragraph; an empty paragraph of the page holds
// the line break that keeps its line. Qt's reader keeps margins in whole pixels.
void CompareDocuments(const QTextDocument& editor, const QTextDocument& page)
{
    QCOMPARE(page.blockCount(), editor.blockCount());
    int pictures = 0;
    for (QTextBlock e = editor.begin(), p = page.begin(); e.isValid(); e = e.next(), p = p.next()) {
        const QString where = QStringLiteral("paragraph %1 \"%2\"").arg(e.blockNumber()).arg(e.text());
        // The line break that keeps the line after a paragraph's last one, or an empty
        // paragraph's, is the page's.
        QString shownText = p.text();
        const bool lineKept = (e.text().isEmpty() || e.text().endsWith(QChar::LineSeparator)) &&
                              shownText.endsWith(QChar::LineSeparator);
        if (lineKept)
            shownText.chop(1);
        QVERIFY2(shownText == e.text(), qPrintable(where + QStringLiteral(" shown as \"%1\"").arg(p.text())));
        QVERIFY2(ListOf(p) == ListOf(e), qPrintable(where + u' ' + ListOf(p) + QStringLiteral(" for ") + ListOf(e)));
        const QTextBlockFormat eb = e.blockFormat();
        const QTextBlockFormat pb = p.blockFormat();
        QVERIFY2((pb.alignment() & Qt::AlignHorizontal_Mask) == (eb.alignment() & Qt::AlignHorizontal_Mask), qPrintable(where));
        QVERIFY2(qAbs(pb.leftMargin() - eb.leftMargin()) <= 0.5, qPrintable(where + QStringLiteral(" left margin")));
        QVERIFY2(qAbs(pb.rightMargin() - eb.rightMargin()) <= 0.5, qPrintable(where + QStringLiteral(" right margin")));
        QVERIFY2(qAbs(pb.textIndent() - eb.textIndent()) <= 0.5, qPrintable(where + QStringLiteral(" indent")));

        std::vector<Look> expected = EditorLooks(e, pictures);
        std::vector<Look> shown = PageLooks(p);
        if (lineKept)
            shown.pop_back();
        QCOMPARE(shown.size(), expected.size());
        ComparableLooks(expected, shown);
        for (std::size_t i = 0; i < expected.size(); ++i)
            QVERIFY2(shown[i] == expected[i], qPrintable(where + QStringLiteral(" character %1: %2 for %3")
                                                                 .arg(i)
                                                                 .arg(Describe(shown[i]), Describe(expected[i]))));
    }
}

} // namespace

class EntryHtmlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsWhatTheEditorShows_data();
    void showsWhatTheEditorShows();
    void randomDocumentsShowAsInTheEditor();
    void writesThisHtml_data();
    void writesThisHtml();
    void picturesAreNamedInOrder();
};

void EntryHtmlTest::showsWhatTheEditorShows_data()
{
    QTest::addColumn<QByteArray>("body");
    testsupport::AddBodyRows();
    QTest::newRow("lists of every kind")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc4}}{\\list\\listid2{\\listlevel\\levelnfc0}}}"
                      "{\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
                      "\\pard\\ls1\\li300 a\\par b\\par\\pard\\ls2 c\\par\\pard x\\par"
                      "\\pard{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li200 d\\par\\pard\\ls2 e\\par}");
    QTest::newRow("links, fields and pictures in them")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://a.example/x\"}{\\fldrslt see www.b.example now}}"
                      " www.c.example/p?q=1&r=2.{\\field{\\*\\fldinst HYPERLINK \"file:C:\\\\\\\\d e.txt\"}"
                      "{\\fldrslt{\\pict\\pngblip\\picw2\\pich2 00}}}\\par}");
    QTest::newRow("markup characters and odd text")
        << QByteArray("{\\rtf1 <b>&amp;\"x\" \\u-10179?\\u-8704? lone \\u-10179? end\\line\\tab tab\\par\\par}");
    QTest::newRow("plain text") << QByteArray("Text <b>\r\n\r\nwww.example.org & caf\xe9\r\n");
}

// Read back by Qt's HTML reader, every paragraph of the page
// has the editor's text, alignment, indents and list, and every character its look.
void EntryHtmlTest::showsWhatTheEditorShows()
{
    QFETCH(QByteArray, body);
    const std::string_view bytes(body.constData(), static_cast<std::size_t>(body.size()));
    const tool::EntryHtml html = tool::EntryBodyHtml(bytes, kPictures, kStem);
    CompareDocuments(*EditorDocument(bytes), *PageDocument(html.html));
}

// Documents with every attribute the editor keeps, written as the editor stores them.
void EntryHtmlTest::randomDocumentsShowAsInTheEditor()
{
    const QByteArray jpeg = testsupport::SampleJpeg();
    for (quint32 seed = 1; seed <= 150; ++seed) {
        testsupport::DocumentGenerator generator(seed, jpeg);
        const std::string body = richtext::WriteRtf(*generator.Make());
        const tool::EntryHtml html = tool::EntryBodyHtml(body, kPictures, kStem);
        CompareDocuments(*EditorDocument(body), *PageDocument(html.html));
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("seed %1: %2").arg(seed).arg(QString::fromStdString(body))));
    }
}

void EntryHtmlTest::writesThisHtml_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("html");
    const QByteArray fonts = "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman Times New Roman;}{\\f2\\fmodern\\fprq1 "
                             "O'Neil \\\\\"Mono\";}{\\f3 Plain;}}{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}";
    QTest::newRow("the entry's font on the div, other formats on spans")
        << fonts + "\\f0\\fs22 a{\\f1 b}{\\fs21 c}{\\b\\i d}{\\ul\\strike e}{\\cf1\\highlight2 f}{\\f3 g}\\par}"
        << QStringLiteral("<div class=\"body\" style=\"font-family:'Arial', sans-serif; font-size:11pt\">\n"
                          "<p>a<span style=\"font-family:'Times New Roman', serif\">b</span>"
                          "<span style=\"font-size:10.5pt\">c</span><span style=\"font-weight:bold; font-style:italic\">d</span>"
                          "<span style=\"text-decoration:underline line-through\">e</span>"
                          "<span style=\"color:#ff0000; background-color:#000080\">f</span>"
                          "<span style=\"font-family:'Plain'\">g</span></p>\n</div>");
    QTest::newRow("a font name is a CSS string in an attribute")
        << fonts + "\\f2 x\\par}"
        << QStringLiteral("<div class=\"body\" style=\"font-family:'O\\'Neil \\\\&quot;Mono&quot;', monospace; font-size:12pt\">\n<p>x</p>\n</div>");
    QTest::newRow("the Symbol font's characters in the entry's font")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset2 Symbol;}}\\f0\\fs22 x{\\f1 a\\b b}\\par}")
        << QStringLiteral("<div class=\"body\" style=\"font-family:'Arial', sans-serif; font-size:11pt\">\n"
                          "<p>xα<span style=\"font-weight:bold\">β</span></p>\n</div>");
    QTest::newRow("runs of one format are one span")
        << fonts + "\\f0\\fs24 {\\b a}{\\b b}\\b c\\b0 d\\par}"
        << QStringLiteral("<div class=\"body\" style=\"font-family:'Arial', sans-serif; font-size:12pt\">\n"
                          "<p><span style=\"font-weight:bold\">abc</span>d</p>\n</div>");
    QTest::newRow("paragraphs: alignment, indents, an empty one")
        << QByteArray("{\\rtf1\\qc a\\par\\pard\\qr\\li-100\\ri30\\fi-500 b\\par\\pard\\par\\pard\\qj\\li400\\fi-100 c\\par}")
        << QStringLiteral("<div class=\"body\" style=\"font-size:12pt\">\n<p style=\"text-align:center\">a</p>\n"
                          "<p style=\"text-align:right; margin-right:2px\">b</p>\n<p><br></p>\n"
                          "<p style=\"text-align:justify; margin-left:26.67px; text-indent:-6.67px\">c</p>\n</div>");
    QTest::newRow("lists: bullets, numbers, letters")
        << QByteArray("{\\rtf1{\\*\\listtable{\\list\\listid1{\\listlevel\\levelnfc4}}{\\list\\listid2{\\listlevel\\levelnfc0}}}"
                      "{\\listoverridetable{\\listoverride\\listid1\\ls1}{\\listoverride\\listid2\\ls2}}"
                      "{\\*\\pn\\pnlvlblt{\\pntxtb\\'B7}}\\li200 a\\par b\\par\\pard\\ls1 c\\par\\pard\\ls2 d\\par\\pard e\\par}")
        << QStringLiteral("<div class=\"body\" style=\"font-size:12pt\">\n<ul>\n<li style=\"margin-left:13.33px\">a</li>\n<li style=\"margin-left:13.33px\">b</li>\n"
                          "</ul>\n<ol style=\"list-style-type:lower-alpha\">\n<li>c</li>\n</ol>\n<ol>\n<li>d</li>\n</ol>\n"
                          "<p>e</p>\n</div>");
    QTest::newRow("markup, breaks, tabs and characters HTML has no place for")
        << QByteArray("{\\rtf1 <a href=\"x\">&amp;\\tab\\line\\u1?\\u127?\\u-10179?\\u-8704?\\u-10179?.\\par}")
        << QStringLiteral("<div class=\"body\" style=\"font-size:12pt\">\n<p>&lt;a href=&quot;x&quot;&gt;&amp;amp;\t<br>\U0001F600\uFFFD.</p>\n</div>");
    QTest::newRow("a line break that ends a paragraph keeps the line after it")
        << QByteArray("{\\rtf1 a\\line\\par\\line\\par{\\b b\\line}\\par}")
        << QStringLiteral("<div class=\"body\" style=\"font-size:12pt\">\n<p>a<br><br></p>\n<p><br><br></p>\n"
                          "<p><span style=\"font-weight:bold\">b<br></span><br></p>\n</div>");
    QTest::newRow("link fields and typed addresses")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK \"http://a.example/?x=1&y=\\\\\"2\\\\\"\"}{\\fldrslt go www.b.example}}"
                      " then www.c.example/a&b, mailto:me@d.example.\\par}")
        << QStringLiteral("<div class=\"body\" style=\"font-size:12pt\">\n<p><a href=\"http://a.example/?x=1&amp;y=&quot;2&quot;\">go www.b.example</a>"
                          " then <a href=\"http://www.c.example/a&amp;b\">www.c.example/a&amp;b</a>, "
                          "<a href=\"mailto:me@d.example\">mailto:me@d.example</a>.</p>\n</div>");
    QTest::newRow("a link that would run a script is its text")
        << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \" JavaScript:alert(1)\"}{\\fldrslt a}}"
                      "{\\field{\\*\\fldinst HYPERLINK \"data:text/html,x\"}{\\fldrslt b}}\\par}")
        << QStringLiteral("<div class=\"body\" style=\"font-size:12pt\">\n<p>ab</p>\n</div>");
    QTest::newRow("a picture in a link") << QByteArray("{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"http://a.example/\"}"
                                                       "{\\fldrslt{\\pict\\jpegblip\\picw4\\pich3\\picscalex200 ffd8}}}\\par}")
                                         << QStringLiteral("<div class=\"body\" style=\"font-size:12pt\">\n<p><a href=\"http://a.example/\">"
                                                           "<img src=\"../pictures/2024-03-05-1.jpg\" alt=\"Picture\" "
                                                           "width=\"8\" height=\"3\"></a></p>\n</div>");
    QTest::newRow("text that is not RTF") << QByteArray("one & two\r\n\r\nthree")
                                          << QStringLiteral("<div class=\"body\" style=\"font-size:12pt\">\n<p>one &amp; two</p>\n<p><br></p>\n"
                                                            "<p>three</p>\n</div>");
    QTest::newRow("no paragraph at all") << QByteArray() << QStringLiteral("<div class=\"body\" style=\"font-size:12pt\">\n</div>");
    QTest::newRow("text after the last paragraph end")
        << QByteArray("{\\rtf1 a\\par b}") << QStringLiteral("<div class=\"body\" style=\"font-size:12pt\">\n<p>a</p>\n<p>b</p>\n</div>");
}

void EntryHtmlTest::writesThisHtml()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, html);
    const tool::EntryHtml entry =
        tool::EntryBodyHtml(std::string_view(body.constData(), static_cast<std::size_t>(body.size())), kPictures, kStem);
    QCOMPARE(QString::fromStdString(entry.html), html);
}

// The pictures to be written, named after the entry in the order they come, with their
// bytes; a JPEG keeps its kind, everything else becomes PNG.
void EntryHtmlTest::picturesAreNamedInOrder()
{
    const tool::EntryHtml entry =
        tool::EntryBodyHtml("{\\rtf1 {\\pict\\pngblip\\picw1\\pich1 8950}\\par{\\pict\\jpegblip\\picw1\\pich1 ffd8}"
                            "{\\pict\\emfblip\\picw100\\pich100\\picwgoal300\\pichgoal150 0102}\\par}",
                            kPictures, kStem);
    QCOMPARE(entry.pictures.size(), std::size_t(3));
    QCOMPARE(entry.pictures[0].name, std::string("2024-03-05-1.png"));
    QCOMPARE(entry.pictures[0].picture.bytes, QByteArray("\x89\x50", 2));
    QCOMPARE(entry.pictures[1].name, std::string("2024-03-05-2.jpg"));
    QCOMPARE(entry.pictures[2].name, std::string("2024-03-05-3.png"));
    QCOMPARE(entry.pictures[2].shown, QSize(20, 10));
    QVERIFY(entry.html.find("<img src=\"../pictures/2024-03-05-3.png\" alt=\"Picture\" width=\"20\" height=\"10\">") !=
            std::string::npos);
}

QTEST_MAIN(EntryHtmlTest)
#include "tst_entryhtml.moc"
