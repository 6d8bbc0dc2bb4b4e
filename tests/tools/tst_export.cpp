// quillmere-tool export, run as a user runs it: the samples journal as HTML pages, Markdown,
// plain text and RTF files, with the pictures beside them.
#include "platform/pictures/metafile_fixtures.h"
#include "run_tool.h"
#include "samples_journal.h"
#include "tables.h"
#include "unreadable_date_journal.h"

#include "storage/stream.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

namespace {

// Reads the whole file through ReadFile and decodes it as UTF-8, so pages holding Cyrillic or
// Greek text compare as Unicode strings rather than bytes.
QString ReadText(const QString& path)
{
    return QString::fromUtf8(ReadFile(path));
}

// Text of HTML as a reader sees it: line breaks for <br>, no tags, entities resolved.
QString HtmlText(QString html)
{
    // Turns <br>, <br/> and <br /> into newlines before the tags go, because the next line would
    // otherwise delete them and join the lines they separate.
    html.replace(QRegularExpression(QStringLiteral("<br\\s*/?>")), QStringLiteral("\n"));
    // Removes every remaining tag and keeps the text between them; entities stay untouched here so
    // that an escaped &lt; is not mistaken for the start of a tag.
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    // Matches hex (&#x41;), decimal (&#65;) and lower-case named entities; it is static, so the
    // pattern is compiled once for all calls.
    static const QRegularExpression entity(QStringLiteral("&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);"));
    QString text;
    qsizetype last = 0;
    // Copies the text between matches and appends one decoded character per entity. For "a&amp;b"
    // it copies "a", appends "&", sets last to 6 and leaves "b" for the tail.
    for (const QRegularExpressionMatch& match : entity.globalMatch(html)) {
        text += QStringView(html).sliced(last, match.capturedStart() - last);
        const QString name = match.captured(1);
        // "#x41" is parsed in base 16 and "#65" in base 10, both giving 'A'. Of the named entities
        // only amp, lt, gt, quot and nbsp are known, and any other name becomes "?".
        if (name.startsWith(QLatin1String("#x")))
            text += QChar(name.sliced(2).toUInt(nullptr, 16));
        else if (name.startsWith(u'#'))
            text += QChar(name.sliced(1).toUInt());
        else
            text += name == QLatin1String("amp") ? u"&" : name == QLatin1String("lt") ? u"<" : name == QLatin1String("gt") ? u">"
                  : name == QLatin1String("quot") ? u"\"" : name == QLatin1String("nbsp") ? u"\u00A0" : u"?";
        // Moves past the semicolon so the next slice starts after the entity.
        last = match.capturedEnd();
    }
    // Appends whatever follows the last entity; with no entity, last stays 0 and the whole
    // stripped text is returned.
    return text + html.sliced(last);
}

// The non-empty lines of a text.
QStringList Lines(const QString& text)
{
    // SkipEmptyParts drops blank lines, so "a\n\nb" and "a\nb" both give ["a", "b"], and paragraph
    // spacing does not decide a comparison.
    return text.split(u'\n', Qt::SkipEmptyParts);
}

// The HTML of one day's entry in its month page (the day's heading left out).
QString EntryHtml(const QString& page, const QString& id)
{
    // The id is followed by the closing quote in the pattern, so "2010-09-08" cannot match the
    // article of "2010-09-08-2". The lazy .*? stops at the first </article>, and
    // DotMatchesEverything lets it cross lines. The heading must follow the article tag on the
    // next line, or nothing matches.
    const QRegularExpression article(QStringLiteral("<article class=\"entry\" id=\"%1\">\\n<h2>[^<]*</h2>(.*?)</article>").arg(id),
                                     QRegularExpression::DotMatchesEverythingOption);
    // When no article matches, captured(1) is empty, and the callers' comparisons then fail on an
    // empty entry.
    return article.match(page).captured(1);
}

// Year folder, then the year-month file: "2021-03-14" gives folder/2021/2021-03.html.
QString MonthPageOf(const QString& folder, const QString& day)
{
    // Both left() calls take the prefix of the date, so day must start with YYYY-MM.
    return folder + QStringLiteral("/%1/%2.html").arg(day.left(4), day.left(7));
}

// Whitespace runs as one space, so that text wrapped at other places compares equal.
QString Simplified(const QString& text)
{
    // Collapses every whitespace run, newlines included, into one space and trims both ends:
    // "a\tb\n  c " gives "a b c".
    return QString(text).replace(u'\t', u' ').simplified();
}

// The plain text of Markdown: the day's heading, images, the marks of bold, italic and
// strike-out and the backslashes of hard line breaks taken away.
QString MarkdownText(QString markdown)
{
    // Without MultilineOption, ^ anchors only at the start of the text, so only the top "#
    // YYYY-MM-DD" heading goes and no later line starting with "# ".
    markdown.remove(QRegularExpression(QStringLiteral("^# [0-9-]+\\n")));
    // MultilineOption makes $ match at each line's end, so the trailing backslash of every hard
    // line break is removed.
    markdown.remove(QRegularExpression(QStringLiteral("\\\\$"), QRegularExpression::MultilineOption));
    // Removes the whole ![alt](path) image, including its alt text and path.
    markdown.remove(QRegularExpression(QStringLiteral("!\\[[^\\]]*\\]\\([^)]*\\)")));
    // Removes any run of asterisks and every "~~", so "***All three***" becomes "All three";
    // asterisks typed as text are removed as well.
    markdown.remove(QRegularExpression(QStringLiteral("\\*+|~~")));
    // Drops the "- " bullet mark at the start of each line.
    markdown.remove(QRegularExpression(QStringLiteral("^- "), QRegularExpression::MultilineOption));
    return markdown;
}

// The bytes of the picture an RTF sample holds, written there as hex after `kind`.
QByteArray PictureBytesOfSample(const char* sample, const char* kind)
{
    // testsupport::ReadFile gives a std::string here, hence fromStdString; the sample is named
    // without its ".rtf" suffix.
    const QByteArray rtf = QByteArray::fromStdString(
        testsupport::ReadFile(testsupport::SampleRtfDir() + u'/' + QLatin1String(sample) + QLatin1String(".rtf")));
    // After the backslash and kind (such as "pngblip"), any control words with optional signed
    // numbers may follow, such as \picwgoal120, before the whitespace and the hex digits that run
    // up to the closing brace.
    const QRegularExpression hex(QStringLiteral("\\\\%1(?:\\\\[a-z]+-?\\d*)*\\s+([0-9a-fA-F\\s]+)\\}").arg(QLatin1String(kind)));
    // RTF wraps long hex runs over lines, so all whitespace is removed before decoding; with no
    // match the digits and the result are empty.
    const QString digits = hex.match(QString::fromLatin1(rtf)).captured(1).remove(QRegularExpression(QStringLiteral("\\s")));
    // fromHex turns each pair of digits into one byte.
    return QByteArray::fromHex(digits.toLatin1());
}

// Lists the files of each direct subfolder first, sorted by folder and then file name, then the
// top-level files; deeper levels are not listed, and empty subfolders add nothing.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    QDir dir(folder);
    // The filters lack QDir::Hidden, so on Unix dot-files such as the export's manifest are left
    // out of the list.
    for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        for (const QString& file : QDir(dir.filePath(sub)).entryList(QDir::Files, QDir::Name))
            files << sub + u'/' + file;
    for (const QString& file : dir.entryList(QDir::Files, QDir::Name))
        files << file;
    return files;
}

} // namespace

// Each private slot is one test, and an _data slot feeds rows to the slot of the same name. dir_
// lives as long as the object, so the shared-* folders survive between tests while init() clears
// out/.
class ExportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before each test function.
    void init();
    void htmlHoldsEveryEntrysText_data();
    void htmlHoldsEveryEntrysText();
    void htmlKeepsTheFormats_data();
    void htmlKeepsTheFormats();
    void htmlPagesAreUtf8AndLinked();
    void picturesAreWrittenAndReferredTo_data();
    void picturesAreWrittenAndReferredTo();
    void metafilesAndDamagedPicturesBecomePng();
    void markdownHoldsEveryEntrysText_data();
    void markdownHoldsEveryEntrysText();
    void markdownKeepsSomeFormats_data();
    void markdownKeepsSomeFormats();
    void textIsWhatTheTextCommandPrints();
    void rtfIsEachBodyByteForByte();
    void rangeOptions_data();
    void rangeOptions();
    void entriesOfTheSameDay();
    void progressLineForEachYear();
    void aRowWithABadDateIsLeftOut();
    void forceReplacesOnlyWhatAnExportWrote_data();
    void forceReplacesOnlyWhatAnExportWrote();
    void aFullDiskIsNamed_data();
    void aFullDiskIsNamed();
    void failures_data();
    void failures();
    void wrongUse_data();
    void wrongUse();

private:
    // Exports the samples journal into out/ of the test's folder.
    ToolRun Export(const QStringList& options = {});
    // The samples journal exported in `format` once for all the tests that only read it.
    struct SharedExport {
        // Kept so that each test that reads the export checks the exit code itself.
        ToolRun run;
        // dir_/shared-FORMAT, outside out/, so init() never removes it.
        QString folder;
    };
    // Returns a reference into a std::map, which stays valid when later formats are inserted,
    // since map nodes do not move.
    const SharedExport& Shared(const QString& format);
    // Every test's own export goes to dir_/out.
    QString Out() const { return dir_.filePath(QStringLiteral("out")); }
    // Stores `body` as the day 2024-05-06 of a journal of the test's own; returns its path.
    QString JournalWith(const QByteArray& body);

    // One temporary folder for the whole run, holding out/, the shared exports and any journals
    // the tests make.
    QTemporaryDir dir_;
    // Keyed by the format name given to --format.
    std::map<QString, SharedExport> shared_;
};

void ExportTest::init()
{
    QVERIFY(dir_.isValid());
    // Clears what the last test exported; removing a folder that does not exist does nothing.
    QDir(Out()).removeRecursively();
    // removeRecursively does not delete a plain file, so a file that a test wrote at Out() needs
    // its own removal.
    QFile::remove(Out()); // a file that a test put in the folder's place
}

ToolRun ExportTest::Export(const QStringList& options)
{
    // Operands come first, as "export JOURNAL DIR", then the options.
    return Tool(QStringList{QStringLiteral("export"), SamplesJournal(), Out()} + options);
}

const ExportTest::SharedExport& ExportTest::Shared(const QString& format)
{
    // Exports once per format on first use; later calls reuse the result. A failed run is cached
    // too, which is why each caller compares the exit code.
    auto found = shared_.find(format);
    if (found == shared_.end()) {
        const QString folder = dir_.filePath(QStringLiteral("shared-") + format);
        // emplace returns an iterator and a flag; .first is the iterator to the new entry.
        found = shared_.emplace(format, SharedExport{Tool({QStringLiteral("export"), SamplesJournal(), folder,
                                                           QStringLiteral("--format"), format}),
                                                      folder})
                    .first;
    }
    // The same folder serves every test that asks for this format, so no test may write into it.
    return found->second;
}

QString ExportTest::JournalWith(const QByteArray& body)
{
    // Fixed names, so each call replaces the journal and body of the call before.
    const QString journal = dir_.filePath(QStringLiteral("Journal.cds"));
    const QString file = dir_.filePath(QStringLiteral("body.rtf"));
    // Removed first so the journal holds only the day this call stores.
    QFile::remove(journal);
    // The put command runs only if the body file was written; on either failure an empty string is
    // returned, which callers check with isEmpty().
    if (!WriteFile(file, body) || Tool({QStringLiteral("put"), journal, QStringLiteral("2024-05-06"), file}).exitCode != 0)
        return {};
    return journal;
}

// One row per sample entry, named by its day, with the text that SampleText gives for the sample.
void ExportTest::htmlHoldsEveryEntrysText_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QByteArray>("text");
    for (const auto& [day, sample] : kSampleEntries)
        QTest::newRow(day) << QString::fromLatin1(day) << SampleText(sample);
}

// Every paragraph of every entry, in order, in its month's page under its day.
void ExportTest::htmlHoldsEveryEntrysText()
{
    QFETCH(QString, day);
    QFETCH(QByteArray, text);
    // All rows read the one shared HTML export instead of exporting once per row.
    const SharedExport& html = Shared(QStringLiteral("html"));
    QCOMPARE(html.run.exitCode, 0);
    const QString page = ReadText(MonthPageOf(html.folder, day));
    // Only the end of the heading is fixed: any text may come before ", DAY</h2>".
    QVERIFY2(page.contains(QStringLiteral("<h2>")) && page.contains(QStringLiteral(", %1</h2>").arg(day)), qPrintable(day));
    const QString entry = EntryHtml(page, day);
    // The entry's body must sit in the "body" div whose style the "the entry's own font" row
    // checks.
    QVERIFY(entry.contains(QLatin1String("<div class=\"body\"")));
    // Compared line by line after tags and entities are resolved, with blank lines ignored.
    QCOMPARE(Lines(HtmlText(entry)), Lines(QString::fromUtf8(text)));
}

// Each row pairs a day with a regular expression that the entry's HTML must contain somewhere.
void ExportTest::htmlKeepsTheFormats_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("pattern"); // a regular expression the entry's HTML matches
    const QString formatting = QStringLiteral("2021-03-14");
    const QString paragraphs = QStringLiteral("2019-12-31");
    const QString links = QStringLiteral("2020-02-29");
    // The text goes into the pattern without escaping, so it must hold no regular-expression
    // characters.
    auto span = [](const char* style, const char* text) {
        return QStringLiteral("<span style=\"%1\">%2</span>").arg(QLatin1String(style), QLatin1String(text));
    };
    QTest::newRow("bold") << formatting << span("font-weight:bold", "bold");
    QTest::newRow("italic") << formatting << span("font-style:italic", "italic");
    QTest::newRow("underline") << formatting << span("text-decoration:underline", "underline");
    QTest::newRow("strike-out") << formatting << span("text-decoration:line-through", "struck");
    QTest::newRow("all three") << formatting
                               << span("font-weight:bold; font-style:italic; text-decoration:underline", "All three");
    QTest::newRow("colour") << formatting << span("color:#ff0000", "Red text");
    QTest::newRow("highlight") << formatting << span("background-color:#ffff00", "yellow highlight");
    QTest::newRow("face and size") << formatting << span("font-family:'Times New Roman', serif; font-size:16pt", "Times 16pt");
    QTest::newRow("another face") << formatting << span("font-family:'Courier New', monospace", "Courier");
    QTest::newRow("the entry's own font") << formatting
                                          << QStringLiteral("<div class=\"body\" style=\"font-family:'Arial', sans-serif; font-size:11pt\">");
    QTest::newRow("centred") << paragraphs << QStringLiteral("<p style=\"text-align:center\">Centred.");
    QTest::newRow("right") << paragraphs << QStringLiteral("<p style=\"text-align:right\">Right aligned.");
    QTest::newRow("justified") << paragraphs << QStringLiteral("<p style=\"text-align:justify\">Justified text");
    // \s* allows any whitespace, newlines too, between the list's tags.
    QTest::newRow("bullets") << paragraphs
                             << QStringLiteral("<ul>\\s*<li style=\"margin-left:13.33px\">First bullet</li>\\s*"
                                               "<li style=\"margin-left:13.33px\">Second bullet</li>\\s*</ul>");
    QTest::newRow("hanging paragraph") << paragraphs
                                       << QStringLiteral("<p style=\"margin-left:26.67px; text-indent:-26.67px\">Hanging");
    // A literal tab must stay in the text, and the soft break must be a <br> with no slash.
    QTest::newRow("tab and soft break") << paragraphs << QStringLiteral("Tab\tseparated<br>soft break");
    // The link's text may be wrapped in one formatting span.
    QTest::newRow("link field") << links << QStringLiteral("<a href=\"https://example.com/\">(<span[^>]*>)?Example site");
    QTest::newRow("address typed as text") << links
                                           << QStringLiteral("<a href=\"http://www.example.org/page\\?x=1\">http://www.example.org/page\\?x=1</a> for");
    // In the href the backslash is written %5C and the percent sign %25, while the link's text
    // keeps both as typed; "\\\\" in the pattern is one literal backslash.
    QTest::newRow("file link") << links
                               << QStringLiteral("<a href=\"file:C:%5CMy%25Files%5Cday%25one.txt\">file:C:\\\\My%Files\\\\day%one.txt</a> later");
}

void ExportTest::htmlKeepsTheFormats()
{
    QFETCH(QString, day);
    QFETCH(QString, pattern);
    const SharedExport& html = Shared(QStringLiteral("html"));
    QCOMPARE(html.run.exitCode, 0);
    const QString entry = EntryHtml(ReadText(MonthPageOf(html.folder, day)), day);
    // Unanchored, so the pattern may match anywhere in the entry; the entry is printed on failure.
    QVERIFY2(QRegularExpression(pattern).match(entry).hasMatch(), qPrintable(entry));
}

// The index links every month's page, the pages link each other, and all of it is UTF-8
// that says so.
void ExportTest::htmlPagesAreUtf8AndLinked()
{
    // A fresh HTML export into out/, since this test checks every file of the export.
    QCOMPARE(Export().exitCode, 0);
    const QString index = ReadText(Out() + QStringLiteral("/index.html"));
    QVERIFY(index.contains(QLatin1String("<meta charset=\"utf-8\">")));
    QVERIFY(QFile::exists(Out() + QStringLiteral("/style.css")));
    QStringList linked;
    // Collects every link of the index in document order.
    for (const QRegularExpressionMatch& link : QRegularExpression(QStringLiteral("<a href=\"([^\"]+)\">")).globalMatch(index))
        linked << link.captured(1);
    const QStringList months{"2018/2018-06.html", "2019/2019-12.html", "2020/2020-02.html",
                             "2021/2021-03.html", "2022/2022-07.html", "2023/2023-01.html"};
    // An exact list: the index links only month pages, one per month with entries, in date order.
    QCOMPARE(linked, months);
    for (const char* year : {"2018", "2019", "2020", "2021", "2022", "2023"})
        QVERIFY2(index.contains(QStringLiteral("<h2>%1</h2>").arg(QLatin1String(year))), year);

    for (const QString& month : months) {
        const QString path = Out() + u'/' + month;
        const QByteArray bytes = ReadFile(path);
        // Invalid UTF-8 decodes to U+FFFD, so re-encoding would no longer give the same bytes.
        QVERIFY2(QString::fromUtf8(bytes).toUtf8() == bytes, qPrintable(month)); // valid UTF-8
        QVERIFY(bytes.contains("<meta charset=\"utf-8\">"));
        QVERIFY(bytes.contains("<link rel=\"stylesheet\" href=\"../style.css\">"));
        // Every link starting with ../ is resolved against the page's own folder and must name an
        // existing file; other links are not checked here.
        for (const QRegularExpressionMatch& link :
             QRegularExpression(QStringLiteral("<a href=\"(\\.\\./[^\"]+)\">")).globalMatch(QString::fromUtf8(bytes)))
            QVERIFY2(QFileInfo::exists(QFileInfo(path).dir().filePath(link.captured(1))), qPrintable(link.captured(1)));
    }
    QVERIFY(ReadText(Out() + QStringLiteral("/2021/2021-03.html")).contains(QStringLiteral("Привет and γεια")));
    // Each month links the one before and the one after.
    const QString july = ReadText(Out() + QStringLiteral("/2022/2022-07.html"));
    QVERIFY(july.contains(QLatin1String("<a href=\"../2021/2021-03.html\">")));
    QVERIFY(july.contains(QLatin1String("<a href=\"../2023/2023-01.html\">")));
}

// The expected bytes are taken from the sample RTF itself, so the written file is compared with
// the picture as embedded.
void ExportTest::picturesAreWrittenAndReferredTo_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("PNG") << QStringLiteral("2022-07-04") << PictureBytesOfSample("picture-png", "pngblip") << QSize(8, 6);
    QTest::newRow("JPEG") << QStringLiteral("2022-07-05") << PictureBytesOfSample("picture-jpeg", "jpegblip") << QSize(16, 12);
}

// The picture's own bytes in a file of the pictures folder, which the entry's <img> and
// Markdown image name by a path relative to the page that leads to it.
void ExportTest::picturesAreWrittenAndReferredTo()
{
    QFETCH(QString, day);
    QFETCH(QByteArray, bytes);
    QFETCH(QSize, shown);
    // Guards the hex extraction: an empty result would make the byte comparisons below
    // meaningless.
    QVERIFY(bytes.size() > 100);

    QCOMPARE(Export().exitCode, 0);
    const QString page = MonthPageOf(Out(), day);
    // src must come first, with width and height later in that order.
    const QRegularExpressionMatch img =
        QRegularExpression(QStringLiteral("<img src=\"([^\"]+)\"[^>]* width=\"(\\d+)\" height=\"(\\d+)\"")).match(EntryHtml(ReadText(page), day));
    QVERIFY(img.hasMatch());
    QVERIFY(QDir::isRelativePath(img.captured(1)));
    QCOMPARE(QSize(img.captured(2).toInt(), img.captured(3).toInt()), shown);
    const QString file = QFileInfo(page).dir().filePath(img.captured(1));
    // Both sides are canonical, so "../pictures/x" seen from the year's folder compares equal to
    // out/pictures.
    QCOMPARE(QFileInfo(file).canonicalPath(), QFileInfo(Out() + QStringLiteral("/pictures")).canonicalFilePath());
    QCOMPARE(ReadFile(file), bytes);
    // The file must also decode with Qt's image readers.
    QVERIFY(!QImage(file).isNull());

    // Cleared because an export into a folder that holds files fails without --force.
    QDir(Out()).removeRecursively();
    QCOMPARE(Export({QStringLiteral("--format"), QStringLiteral("markdown")}).exitCode, 0);
    const QString markdown = Out() + QStringLiteral("/%1/%2.md").arg(day.left(4), day);
    const QRegularExpressionMatch image = QRegularExpression(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)")).match(ReadText(markdown));
    QVERIFY(image.hasMatch());
    // Each day's Markdown file sits in a year folder, so its pictures are one level up.
    QVERIFY(image.captured(1).startsWith(QLatin1String("../pictures/")));
    QCOMPARE(ReadFile(QFileInfo(markdown).dir().filePath(image.captured(1))), bytes);
}

// A metafile is drawn into a PNG of twice its shown size; a bitmap that cannot be read and
// a metafile that cannot be drawn become the editor's placeholder at their shown size.
void ExportTest::metafilesAndDamagedPicturesBecomePng()
{
    // Builds an RTF picture group whose goal sizes are in twips, 15 per pixel: a width of 100
    // gives \picwgoal1500.
    auto group = [](const char* kind, int width, int height, const QByteArray& bytes) {
        return QByteArray("{\\pict\\") + kind + "\\picwgoal" + QByteArray::number(width * 15) + "\\pichgoal" +
               QByteArray::number(height * 15) + " " + bytes.toHex() + "}";
    };
    // Four pictures of one entry: an EMF and a WMF from the fixtures, then a four-byte bitmap and
    // a four-byte EMF that the table below expects as placeholders.
    const QString journal = JournalWith("{\\rtf1\\ansi " + group("emfblip", 100, 50, fixtures::RedEllipseEmf()) +
                                        group("wmetafile8", 60, 30, fixtures::RedEllipseWmf(false)) +
                                        group("dibitmap0", 20, 10, "00112233") + group("emfblip", 30, 40, "0badc0de") +
                                        " After.\\par}");
    // An empty path means the journal could not be written.
    QVERIFY(!journal.isEmpty());
    QCOMPARE(Tool({QStringLiteral("export"), journal, Out()}).exitCode, 0);
    const QString page = ReadText(Out() + QStringLiteral("/2024/2024-05.html"));
    // Pictures are numbered within the day in the order of the body, starting at 1.
    const struct {
        const char* file;
        QSize shown;
        QSize pixels;
        bool red;
    } pictures[] = {
        {"2024-05-06-1.png", {100, 50}, {200, 100}, true},
        {"2024-05-06-2.png", {60, 30}, {120, 60}, true},
        {"2024-05-06-3.png", {20, 10}, {20, 10}, false},
        {"2024-05-06-4.png", {30, 40}, {30, 40}, false},
    };
    for (const auto& picture : pictures) {
        // Each <img> names its file under ../pictures with the shown size, not the pixel size.
        QVERIFY2(page.contains(QStringLiteral("<img src=\"../pictures/%1\" alt=\"Picture\" width=\"%2\" height=\"%3\"")
                                   .arg(QLatin1String(picture.file))
                                   .arg(picture.shown.width())
                                   .arg(picture.shown.height())),
                 picture.file);
        const QByteArray bytes = ReadFile(Out() + QStringLiteral("/pictures/") + QLatin1String(picture.file));
        // Every picture, whatever its source, must begin with the PNG signature.
        QVERIFY2(bytes.startsWith("\x89PNG"), picture.file);
        // Converted to ARGB32 so that pixel() returns comparable colours whatever format the PNG
        // holds.
        const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(image.size(), picture.pixels);
        // The centre pixel: for 200x100 that is (100, 50), which the drawn red ellipse covers.
        const QRgb centre = image.pixel(image.width() / 2, image.height() / 2);
        // Compares the outcome as a bool, so a placeholder passes only if its centre is not pure
        // red.
        QCOMPARE(qRed(centre) == 255 && qGreen(centre) == 0 && qBlue(centre) == 0, picture.red);
    }
    // The text after the pictures must survive them.
    QVERIFY(HtmlText(page).contains(QLatin1String(" After.")));
}

void ExportTest::markdownHoldsEveryEntrysText_data()
{
    // The same rows as the HTML test: one per sample entry.
    htmlHoldsEveryEntrysText_data();
}

// A file a day, headed by its date, holding the entry's text.
void ExportTest::markdownHoldsEveryEntrysText()
{
    QFETCH(QString, day);
    QFETCH(QByteArray, text);
    // Read from the one shared Markdown export.
    const SharedExport& markdownExport = Shared(QStringLiteral("markdown"));
    QCOMPARE(markdownExport.run.exitCode, 0);
    const QString markdown = ReadText(markdownExport.folder + QStringLiteral("/%1/%2.md").arg(day.left(4), day));
    // The heading line is followed by one blank line before the text.
    QVERIFY(markdown.startsWith(QStringLiteral("# %1\n\n").arg(day)));
    // Compared with whitespace collapsed, since Markdown may break lines at other places than the
    // sample text.
    QCOMPARE(Simplified(MarkdownText(markdown)), Simplified(QString::fromUtf8(text)));
}

// Each row gives a whole line of the file, compared exactly, not as a pattern.
void ExportTest::markdownKeepsSomeFormats_data()
{
    QTest::addColumn<QString>("day");
    QTest::addColumn<QString>("expected"); // a line of the file
    const QString formatting = QStringLiteral("2021-03-14");
    QTest::newRow("bold, italic and strike-out; underline as text")
        << formatting << QStringLiteral("Plain, **bold**, *italic*, underline, ~~struck~~.");
    QTest::newRow("faces as text") << formatting << QStringLiteral("Times 16pt and Courier.");
    QTest::newRow("colours as text") << formatting << QStringLiteral("Red text and yellow highlight.");
    QTest::newRow("all three") << formatting << QStringLiteral("***All three***");
    QTest::newRow("bullets") << QStringLiteral("2019-12-31") << QStringLiteral("- First bullet");
    // A trailing backslash marks the hard line break, and the tab is kept as it is.
    QTest::newRow("a line break stays one") << QStringLiteral("2019-12-31") << QStringLiteral("Tab\tseparated\\");
    QTest::newRow("link field as its text") << QStringLiteral("2020-02-29") << QStringLiteral("Example site link field.");
    QTest::newRow("picture") << QStringLiteral("2022-07-04")
                             << QStringLiteral("Before ![Picture](../pictures/2022-07-04-1.png) after.");
}

void ExportTest::markdownKeepsSomeFormats()
{
    QFETCH(QString, day);
    QFETCH(QString, expected);
    const SharedExport& markdownExport = Shared(QStringLiteral("markdown"));
    QCOMPARE(markdownExport.run.exitCode, 0);
    const QString markdown = ReadText(markdownExport.folder + QStringLiteral("/%1/%2.md").arg(day.left(4), day));
    // Lines() drops blank lines, and contains() needs one line equal to expected.
    QVERIFY2(Lines(markdown).contains(expected), qPrintable(markdown));
    // No '<' at all, so no HTML may leak into Markdown.
    QVERIFY(!markdown.contains(u'<'));
}

void ExportTest::textIsWhatTheTextCommandPrints()
{
    QCOMPARE(Export({QStringLiteral("--format"), QStringLiteral("text")}).exitCode, 0);
    QStringList expected;
    for (const auto& [day, sample] : kSampleEntries) {
        // One file per entry: "2021-03-14" gives 2021/2021-03-14.txt.
        const QString file = QStringLiteral("%1/%2.txt").arg(QLatin1String(day).left(4), QLatin1String(day));
        expected << file;
        // The file must equal what the tool's "text" command prints for the same day.
        QCOMPARE(ReadFile(Out() + u'/' + file), Tool({QStringLiteral("text"), SamplesJournal(), QLatin1String(day)}).out);
        QCOMPARE(ReadFile(Out() + u'/' + file), QByteArray(day) + '\n' + SampleText(sample));
    }
    // Exact list: kSampleEntries must list the days in the order FilesBelow yields, by year folder
    // and then file name.
    QCOMPARE(FilesBelow(Out()), expected);
}

void ExportTest::rtfIsEachBodyByteForByte()
{
    QCOMPARE(Export({QStringLiteral("--format"), QStringLiteral("rtf")}).exitCode, 0);
    for (const auto& [day, sample] : kSampleEntries) {
        const QByteArray file = ReadFile(Out() + QStringLiteral("/%1/%2.rtf").arg(QLatin1String(day).left(4), QLatin1String(day)));
        // Each file must match what the "get" command prints for its day.
        QCOMPARE(file, Tool({QStringLiteral("get"), SamplesJournal(), QLatin1String(day)}).out);
        // A null sample and "plain-body" have no RTF sample file of their own, so only the other
        // entries are compared with one.
        if (sample && QLatin1String(sample) != QLatin1String("plain-body"))
            QCOMPARE(file, Sample(QStringLiteral("rtf/%1.rtf").arg(QLatin1String(sample))));
    }
    // The day whose body is null gets an empty file, not a missing one.
    QCOMPARE(ReadFile(Out() + QStringLiteral("/2023/2023-01-01.rtf")), QByteArray()); // the null body
}

// days lists every entry the range must export, both ends included.
void ExportTest::rangeOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("days");
    QTest::newRow("from") << QStringList{"--from", "2022-07-04"} << QStringList{"2022-07-04", "2022-07-05", "2023-01-01"};
    QTest::newRow("to") << QStringList{"--to", "2019-12-31"} << QStringList{"2018-06-01", "2019-12-31"};
    // The options may come in any order.
    QTest::newRow("both ends count") << QStringList{"--to", "2021-03-15", "--from", "2020-02-29"}
                                     << QStringList{"2020-02-29", "2021-03-14", "2021-03-15"};
    QTest::newRow("one day") << QStringList{"--from", "2021-03-14", "--to", "2021-03-14"} << QStringList{"2021-03-14"};
    // A range without entries is a success that writes no entry files.
    QTest::newRow("days without entries") << QStringList{"--from", "2019-01-01", "--to", "2019-12-30"} << QStringList{};
    // A start after the end is not an error; nothing is exported.
    QTest::newRow("from after to") << QStringList{"--from", "2022-01-01", "--to", "2021-01-01"} << QStringList{};
}

void ExportTest::rangeOptions()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, days);
    // RTF writes one file per entry, so the file list gives the exported days directly.
    QCOMPARE(Export(options + QStringList{"--format", "rtf"}).exitCode, 0);
    QStringList files;
    for (const QString& day : days)
        files << day.left(4) + u'/' + day + QStringLiteral(".rtf");
    QCOMPARE(FilesBelow(Out()), files);

    // The HTML index names the months of the range only.
    QDir(Out()).removeRecursively();
    // The same range exported again as HTML, the default format.
    QCOMPARE(Export(options).exitCode, 0);
    const QString index = ReadText(Out() + QStringLiteral("/index.html"));
    QStringList months;
    for (const QString& day : days)
        if (!months.contains(day.left(7)))
            months << day.left(7);
    QStringList linked;
    // Matches only year/month links such as "2021/2021-03.html"; the unescaped dot matches any
    // character.
    for (const QRegularExpressionMatch& link : QRegularExpression(QStringLiteral("<a href=\"\\d+/([\\d-]+).html\">")).globalMatch(index))
        linked << link.captured(1);
    QCOMPARE(linked, months);
    // The about paragraph opens with the number of entries: three days give "<p class=\"about\">3
    // ".
    QVERIFY(index.contains(QStringLiteral("<p class=\"about\">%1 ").arg(days.size())));
}

// Two rows of one day (at different times) are both exported, the second under "-2".
void ExportTest::entriesOfTheSameDay()
{
    const QString path = dir_.filePath(QStringLiteral("J.cds"));
    {
        // The table is closed before the block ends, so the journal is complete before the tool
        // opens it.
        JournalTable journal(path);
        OpenLikeTheProgram(journal.table);
        const char* bodies[] = {"{\\rtf1 morning}", "{\\rtf1 evening}"};
        for (int i = 0; i < 2; ++i) {
            journal.table.Insert();
            // i = 0 adds 0.25 and i = 1 adds 0.75, two different times on the same day.
            journal.JournalDate.SetAsDateTime(kDay20100908 + 0.25 + 0.5 * i);
            quill::MemoryStream body{std::string(bodies[i])};
            journal.JournalEntry.LoadFromStream(body);
            journal.table.Post();
        }
        journal.table.Close();
    }
    QCOMPARE(Tool({QStringLiteral("export"), path, Out(), QStringLiteral("--format"), QStringLiteral("text")}).exitCode, 0);
    // "2010-09-08-2.txt" sorts first because '-' comes before '.'.
    QCOMPARE(FilesBelow(Out()), (QStringList{"2010/2010-09-08-2.txt", "2010/2010-09-08.txt"}));
    // The first row of the day keeps the plain name; the second gets "-2".
    QCOMPARE(ReadFile(Out() + QStringLiteral("/2010/2010-09-08.txt")), QByteArray("2010-09-08\nmorning\n"));
    QCOMPARE(ReadFile(Out() + QStringLiteral("/2010/2010-09-08-2.txt")), QByteArray("2010-09-08\nevening\n"));

    QDir(Out()).removeRecursively();
    QCOMPARE(Tool({QStringLiteral("export"), path, Out()}).exitCode, 0);
    const QString page = ReadText(Out() + QStringLiteral("/2010/2010-09.html"));
    // Each entry is looked up by its own id, and the quote in EntryHtml's pattern keeps
    // "2010-09-08" from matching "2010-09-08-2".
    QCOMPARE(Lines(HtmlText(EntryHtml(page, QStringLiteral("2010-09-08")))), QStringList{"morning"});
    QCOMPARE(Lines(HtmlText(EntryHtml(page, QStringLiteral("2010-09-08-2")))), QStringList{"evening"});
}

void ExportTest::progressLineForEachYear()
{
    const ToolRun run = Export();
    QCOMPARE(run.exitCode, 0);
    // Progress goes to standard error only; standard output stays empty.
    QVERIFY(run.out.isEmpty());
    // One line per year, with "entry" for one and "entries" for more.
    const QByteArray expected = "2018: 1 entry written\n2019: 1 entry written\n2020: 1 entry written\n"
                                "2021: 2 entries written\n2022: 2 entries written\n2023: 1 entry written\n";
    // Only the end of standard error is fixed.
    QVERIFY2(run.err.endsWith(expected), run.err.constData());
}

// A row whose date cannot be read is said on standard error and left out; the others are
// exported, and the tool ends with 1.
void ExportTest::aRowWithABadDateIsLeftOut()
{
    // Writes a journal named "J" into the test's folder.
    QVERIFY(WriteJournalWithAnUnreadableDate(dir_.filePath(QStringLiteral("J"))));

    for (const QString format : {"html", "text"}) {
        QDir(Out()).removeRecursively();
        // The journal is named relative to the working directory dir_, so the message names it as
        // "J".
        const ToolRun run = Tool({QStringLiteral("export"), QStringLiteral("J"), Out(), QStringLiteral("--format"), format}, dir_.path());
        // Exit code 1 even though the other rows were written.
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.contains("J: an entry is left out: '0.0' is not a valid timestamp\n"), run.err.constData());
        // Only the two readable rows are counted.
        QVERIFY(run.err.endsWith("2010: 2 entries written\n"));
        if (format == QLatin1String("text")) {
            QCOMPARE(FilesBelow(Out()), (QStringList{"2010/2010-09-08.txt", "2010/2010-09-10.txt"}));
        } else {
            const QString page = ReadText(Out() + QStringLiteral("/2010/2010-09.html"));
            QCOMPARE(Lines(HtmlText(EntryHtml(page, QStringLiteral("2010-09-10")))), QStringList{"three"});
            // The left-out row's text "two" must appear nowhere on the page.
            QVERIFY(!page.contains(QLatin1String("two")));
        }
    }
}

// --force writes into a folder that holds files, replacing those an earlier export wrote
// and keeping the others; a file of the user's own where the export would write one, or a
// symbolic link anywhere in the folder, is refused by name, and nothing outside is written.
void ExportTest::forceReplacesOnlyWhatAnExportWrote_data()
{
    // Selects what the test changes in out/ between the two exports.
    QTest::addColumn<QString>("inTheWay"); // "" or what is planted before the second export
    QTest::addColumn<QString>("message");  // with OUT for the folder
    QTest::newRow("files of an earlier export") << "" << "";
    QTest::newRow("the user's own index.html")
        << "own index" << "Cannot write OUT/index.html: an earlier export did not write it (--force replaces only the files of an earlier export)";
    QTest::newRow("a link to a file outside") << "link" << "Cannot export into OUT: OUT/style.css is a symbolic link";
    QTest::newRow("a year's folder that is a link") << "folder link" << "Cannot export into OUT: OUT/2021 is a symbolic link";
}

// A first export fills out/; the files changed or planted afterwards decide what the forced second
// export may do.
void ExportTest::forceReplacesOnlyWhatAnExportWrote()
{
    QFETCH(QString, inTheWay);
    QFETCH(QString, message);
    QCOMPARE(Export().exitCode, 0);
    // The first export writes the manifest .quillmere-export into the folder.
    QVERIFY(QFile::exists(Out() + QStringLiteral("/.quillmere-export")));
    // A file of the user's own, unknown to the export, that must survive --force.
    QVERIFY(WriteFile(Out() + QStringLiteral("/notes.txt"), "mine"));
    // A file the export wrote and the user changed; --force rewrites it.
    QVERIFY(WriteFile(Out() + QStringLiteral("/2021/2021-03.html"), "changed since"));
    // Outside out/; no row may write into it, even through a link.
    const QString victim = dir_.filePath(QStringLiteral("victim.txt"));
    QVERIFY(WriteFile(victim, "outside"));
    if (inTheWay == QLatin1String("own index")) {
        QVERIFY(QFile::remove(Out() + QStringLiteral("/index.html")));
        // The manifest is copied without its "index.html" line, so index.html becomes a file the
        // export did not write.
        QVERIFY(WriteFile(dir_.filePath(QStringLiteral("manifest")), ReadFile(Out() + QStringLiteral("/.quillmere-export")).replace("index.html\n", "")));
        QVERIFY(QFile::remove(Out() + QStringLiteral("/.quillmere-export")));
        QVERIFY(QFile::copy(dir_.filePath(QStringLiteral("manifest")), Out() + QStringLiteral("/.quillmere-export")));
        QVERIFY(WriteFile(Out() + QStringLiteral("/index.html"), "my own page"));
    }
    if (inTheWay == QLatin1String("link")) {
        QVERIFY(QFile::remove(Out() + QStringLiteral("/style.css")));
        // The relative target "../victim.txt" resolves from out/ to dir_/victim.txt.
        QVERIFY(QFile::link(QStringLiteral("../victim.txt"), Out() + QStringLiteral("/style.css")));
    }
    if (inTheWay == QLatin1String("folder link")) {
        QVERIFY(QDir(Out() + QStringLiteral("/2021")).removeRecursively());
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("elsewhere"))));
        // The year folder 2021 is replaced by a link to an empty folder outside out/.
        QVERIFY(QFile::link(dir_.filePath(QStringLiteral("elsewhere")), Out() + QStringLiteral("/2021")));
    }
    const ToolRun run = Export({QStringLiteral("--force")});
    // Checked in every row: nothing outside out/ was written.
    QCOMPARE(ReadFile(victim), QByteArray("outside"));
    // Also an empty list in the rows that never create elsewhere.
    QCOMPARE(QDir(dir_.filePath(QStringLiteral("elsewhere"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    QCOMPARE(ReadFile(Out() + QStringLiteral("/notes.txt")), QByteArray("mine"));
    if (message.isEmpty()) {
        QCOMPARE(run.exitCode, 0);
        // The changed month page was written again with the entry's text.
        QVERIFY(ReadText(Out() + QStringLiteral("/2021/2021-03.html")).contains(QLatin1String("Red text")));
    } else {
        QCOMPARE(run.exitCode, 1);
        // OUT in the expected message is replaced by the real folder; the message must be the last
        // line.
        QVERIFY2(run.err.endsWith(message.replace(QStringLiteral("OUT"), Out()).toUtf8() + '\n'), run.err.constData());
        if (inTheWay == QLatin1String("own index"))
            QCOMPARE(ReadFile(Out() + QStringLiteral("/index.html")), QByteArray("my own page"));
    }
    // No temporary ".NAME.partial-*" files may stay in the folder's top level; Hidden is needed
    // because their names begin with a dot.
    QCOMPARE(QDir(Out()).entryList({QStringLiteral(".*.partial-*")}, QDir::Files | QDir::Hidden), QStringList());
}

// A disk that fills up while the export writes: the file it was writing is named with the
// system's reason, and no half-written file is left. A small file system of the test's own
// (a mount namespace) stands for the full disk.
void ExportTest::aFullDiskIsNamed_data()
{
    QTest::addColumn<QString>("format");
    QTest::newRow("html") << "html";
    QTest::newRow("markdown") << "markdown";
}

void ExportTest::aFullDiskIsNamed()
{
    QFETCH(QString, format);
    // out/ must exist to serve as the mount point.
    QVERIFY(QDir().mkpath(Out()));
    // Mounts a 16 KiB tmpfs over the folder given as $1 or exits with 99, then shifts that operand
    // off and runs the rest as the tool's command.
    const QString script = QStringLiteral("mount -t tmpfs -o size=16k quillmere-test \"$1\" || exit 99; shift; exec \"$@\"");
    QProcess run;
    // unshare -rm gives the shell a new user namespace, mapped to root, and a mount namespace, so
    // the mount needs no privileges and is not seen outside; the "sh" after the script is its $0.
    run.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script, QStringLiteral("sh"), Out(),
                                          QStringLiteral(QUILLMERE_TOOL), QStringLiteral("export"), SamplesJournal(), Out(),
                                          QStringLiteral("--force"), QStringLiteral("--format"), format});
    // Skipped when the run takes over 60 seconds, when the mount fails (99) or when unshare cannot
    // be started.
    if (!run.waitForFinished(60000) || run.exitCode() == 99 || run.error() == QProcess::FailedToStart)
        QSKIP("no mount namespace to make a small file system in");
    const QByteArray err = run.readAllStandardError();
    QCOMPARE(run.exitCode(), 1);
    // The last line of standard error must name a file under out/ with the system's reason; the
    // folder is escaped because it goes into a pattern.
    QVERIFY2(QRegularExpression(QStringLiteral("\nCannot write %1/\\S+: No space left on device\n$").arg(QRegularExpression::escape(Out())))
                 .match(QString::fromUtf8(err)).hasMatch(),
             err.constData());
}

void ExportTest::failures_data()
{
    // One of "", "file", "file in folder" or "file as year"; failures() makes it before the run.
    QTest::addColumn<QString>("setUp"); // what is in the way
    QTest::addColumn<QStringList>("arguments"); // behind "export", with OUT for the folder
    QTest::addColumn<QString>("message"); // the line on standard error, with OUT for the folder
    QTest::newRow("folder not empty")
        << "file in folder" << QStringList{SamplesJournal(), "OUT"}
        << "Cannot export into OUT: the folder is not empty (--force writes into it, replacing the files of an earlier export)";
    QTest::newRow("a file where the folder goes")
        << "file" << QStringList{SamplesJournal(), "OUT"} << "Cannot export into OUT: it is not a folder";
    // OUT is a plain file here, so creating OUT/export fails with "Not a directory".
    QTest::newRow("folder below a file")
        << "file" << QStringList{SamplesJournal(), "OUT/export"} << "Cannot create the folder OUT/export: Not a directory";
    // A plain file named 2020 where the year's folder goes; --force is needed to get past the
    // check for a folder that is not empty.
    QTest::newRow("a year's folder that is a file")
        << "file as year" << QStringList{SamplesJournal(), "OUT", "--force"} << "Cannot create the folder OUT/2020: Not a directory";
    // dir_ exists once the object is built, so its path can be used in the data function.
    QTest::newRow("no journal") << "" << QStringList{dir_.filePath("none.cds"), "OUT"}
                                << QStringLiteral("No such file: ") + dir_.filePath("none.cds");
    // An empty message: only some error text on standard error is checked.
    QTest::newRow("not a journal") << "" << QStringList{QUILLMERE_SAMPLES_DIR "/rtf/links.rtf", "OUT"} << QString();
}

void ExportTest::failures()
{
    QFETCH(QString, setUp);
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    if (setUp == QLatin1String("file"))
        QVERIFY(WriteFile(Out(), "a file"));
    if (setUp == QLatin1String("file in folder")) {
        QVERIFY(QDir().mkpath(Out()));
        QVERIFY(WriteFile(Out() + QStringLiteral("/keep.txt"), "mine"));
    }
    if (setUp == QLatin1String("file as year")) {
        QVERIFY(QDir().mkpath(Out()));
        QVERIFY(WriteFile(Out() + QStringLiteral("/2020"), "mine"));
    }
    // OUT in the arguments becomes the real folder.
    arguments.replaceInStrings(QStringLiteral("OUT"), Out());
    const ToolRun run = Tool(QStringList{QStringLiteral("export")} + arguments);
    QCOMPARE(run.exitCode, 1);
    // Errors go to standard error only.
    QVERIFY(run.out.isEmpty());
    // With no expected message, any error text will do.
    if (message.isEmpty())
        QVERIFY(!run.err.isEmpty());
    else
        QVERIFY2(run.err.endsWith(message.replace(QStringLiteral("OUT"), Out()).toUtf8() + '\n'), run.err.constData());
    if (setUp == QLatin1String("file in folder")) {
        // A refused export leaves the user's folder exactly as it was.
        QCOMPARE(QDir(Out()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"keep.txt"});
        QCOMPARE(ReadFile(Out() + QStringLiteral("/keep.txt")), QByteArray("mine"));
    }
    // init() removed out/, so a failure on the journal must not create the folder.
    if (setUp.isEmpty())
        QVERIFY(!QFileInfo::exists(Out())); // nothing made for a journal that cannot be read
}

void ExportTest::wrongUse_data()
{
    QTest::addColumn<QStringList>("arguments"); // behind "export"
    QTest::addColumn<QByteArray>("message");
    // The synopsis that ends each usage message.
    const QByteArray expects = "expects JOURNAL DIR [--from DATE] [--to DATE] [--format html|markdown|text|rtf] [--force]";
    QTest::newRow("no folder") << QStringList{SamplesJournal()} << expects;
    QTest::newRow("three operands") << QStringList{SamplesJournal(), "OUT", "more"} << expects;
    QTest::newRow("unknown format") << QStringList{SamplesJournal(), "OUT", "--format", "pdf"}
                                    << QByteArray("not a format (html, markdown, text or rtf): pdf");
    QTest::newRow("no format") << QStringList{SamplesJournal(), "OUT", "--format"} << QByteArray("missing the format after --format");
    QTest::newRow("bad date") << QStringList{SamplesJournal(), "OUT", "--from", "2021-02-30"}
                              << QByteArray("not a date (YYYY-MM-DD): 2021-02-30");
    QTest::newRow("no date") << QStringList{SamplesJournal(), "OUT", "--to"} << QByteArray("missing the date after --to");
    QTest::newRow("unknown option") << QStringList{SamplesJournal(), "OUT", "--since", "2020-01-01"}
                                    << QByteArray("unknown option --since");
}

void ExportTest::wrongUse()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, message);
    arguments.replaceInStrings(QStringLiteral("OUT"), Out());
    const ToolRun run = Tool(QStringList{QStringLiteral("export")} + arguments);
    // Wrong use ends with 2, while failures of the export itself end with 1.
    QCOMPARE(run.exitCode, 2);
    QVERIFY(run.out.isEmpty());
    // The first line names the tool and the message; after a blank line the usage follows.
    QVERIFY2(run.err.startsWith("quillmere-tool export: " + message + "\n\nUsage: quillmere-tool"), run.err.constData());
    QVERIFY(run.err.contains("\n  export JOURNAL DIR [--from DATE] [--to DATE] [--format html|markdown|text|rtf] [--force]\n"));
    // Wrong use creates no folder.
    QVERIFY(!QFileInfo::exists(Out()));
}

// Builds main() to run the private slots in the order they are declared; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ExportTest)
#include "tst_export.moc"
