// Fuzzes the export's HTML of an entry: whatever the bytes, it is valid UTF-8, its elements
// are closed, and its text (tags taken away, references resolved, each paragraph a line) is
// the plain text the search sees, but for the characters HTML has no place for.
#include "gui_application.h"
#include "entry_html.h"

#include "platform/richedit/plain_text.h"

#include <QRegularExpression>

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The plain text as HTML can hold it: no control characters but the tab and the line end,
// a lone surrogate as U+FFFD.
QString AsHtmlHoldsIt(const QString& text)
{
    QString held;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if ((c.unicode() < 0x20 && c != u'\t' && c != u'\n') || c.unicode() == 0x7F)
            continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            held += c;
            held += text[++i];
        } else {
            held += c.isSurrogate() ? QChar(QChar::ReplacementCharacter) : c;
        }
    }
    return held;
}

QString TextOf(QString html)
{
    html.replace(QLatin1String("<br></p>"), QLatin1String("</p>")).replace(QLatin1String("<br></li>"), QLatin1String("</li>"));
    html.replace(QLatin1String("<br>"), QLatin1String("\n"));
    html.replace(QLatin1String("</p>\n"), QLatin1String("\n")).replace(QLatin1String("</li>\n"), QLatin1String("\n"));
    static const QRegularExpression lists(QStringLiteral("^(<(ul|ol)[^>]*>|</(ul|ol)>|<div [^>]*>|</div>)\\n?"),
                                          QRegularExpression::MultilineOption);
    html.remove(lists);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    html.remove(tags);
    return html.replace(QLatin1String("&lt;"), QLatin1String("<"))
        .replace(QLatin1String("&gt;"), QLatin1String(">"))
        .replace(QLatin1String("&quot;"), QLatin1String("\""))
        .replace(QLatin1String("&amp;"), QLatin1String("&"));
}

bool Closed(const QString& html, const char* open, const char* close)
{
    return html.count(QLatin1String(open)) == html.count(QLatin1String(close));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzApplication();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const quill::tool::EntryHtml entry = quill::tool::EntryBodyHtml(bytes, "../pictures/", "2024-03-05");

    const QByteArray utf8 = QByteArray::fromStdString(entry.html);
    const QString html = QString::fromUtf8(utf8);
    if (html.toUtf8() != utf8)
        std::abort();
    for (const auto& [open, close] : {std::pair{"<p", "</p>"}, {"<li", "</li>"}, {"<span", "</span>"}, {"<a ", "</a>"},
                                      {"<ul", "</ul>"}, {"<ol", "</ol>"}, {"<div", "</div>"}}) {
        if (!Closed(html, open, close))
            std::abort();
    }
    if (TextOf(html) != AsHtmlHoldsIt(quill::BodyPlainLines(bytes)))
        std::abort();
    if (html.count(QLatin1String("<img ")) != static_cast<qsizetype>(entry.pictures.size()))
        std::abort();
    return 0;
}
