#include "entry_html.h"

#include "utf8_text.h"

#include "platform/richedit/link_detection.h"
#include "platform/richedit/rtf_reader.h"

#include <QUrl>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>

namespace quill::tool {

namespace {

template <std::size_t N>
char* Put(char* out, const char (&text)[N])
{
    return std::copy(text, text + N - 1, out);
}

// The ASCII characters HTML text takes as they are: the tab and the printable ones but those
// of markup.
constexpr auto kAsIs = [] {
    std::array<bool, 0x80> asIs{};
    asIs[u'\t'] = true;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        asIs[c] = c != u'&' && c != u'<' && c != u'>' && c != u'"';
    return asIs;
}();

// Appends text as HTML in UTF-8: the characters of markup as references, a soft line break
// as <br> where `breaks` (in an attribute it is left out), control characters other than the
// tab left out (HTML has no place for them), and a lone surrogate as U+FFFD.
void AppendEscaped(std::string& out, QStringView text, bool breaks)
{
    // Written into room for the longest form of every character ("&quot;"), then cut to size:
    // entries are mostly text, and a character at a time through append() costs more.
    constexpr std::size_t kLongest = 6;
    const std::size_t start = out.size();
    out.resize(start + kLongest * static_cast<std::size_t>(text.size()));
    char* at = out.data() + start;
    const char16_t* const chars = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = chars[i];
        if (c < 0x80 && kAsIs[c]) {
            *at++ = static_cast<char>(c);
            continue;
        }
        switch (c) {
        case u'&': at = Put(at, "&amp;"); continue;
        case u'<': at = Put(at, "&lt;"); continue;
        case u'>': at = Put(at, "&gt;"); continue;
        case u'"': at = Put(at, "&quot;"); continue;
        case QChar::LineSeparator:
            if (breaks)
                at = Put(at, "<br>");
            continue;
        default: break;
        }
        if (c < 0x20 || c == 0x7F)
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(chars[i + 1]))
            c = QChar::surrogateToUcs4(chars[i], chars[i + 1]), ++i;
        else if (QChar::isSurrogate(c))
            c = QChar::ReplacementCharacter;
        at = PutUtf8(at, c);
    }
    out.resize(static_cast<std::size_t>(at - out.data()));
}

void AppendAttribute(std::string& out, QStringView text)
{
    AppendEscaped(out, text, false);
}

void AppendDecimal(std::string& out, long long hundredths)
{
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    out += std::to_string(hundredths / 100);
    const int fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            out += static_cast<char>('0' + fraction % 10);
    }
}

// A font size in half points, as points.
void AppendPoints(std::string& out, int halfPoints)
{
    AppendDecimal(out, halfPoints * 50LL);
    out += "pt";
}

// A length in twips as the editor's pixels (15 twips each), to two decimals.
void AppendPixels(std::string& out, long long twips)
{
    const long long hundredths = (std::abs(twips) * 20 + 1) / 3; // twips * 100 / 15, rounded
    AppendDecimal(out, twips < 0 ? -hundredths : hundredths);
    out += "px";
}

void AppendColor(std::string& out, std::uint32_t bgr)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    out += '#';
    for (const int shift : {0, 8, 16}) {
        const unsigned channel = (bgr >> shift) & 0xFF;
        out += kDigits[channel >> 4];
        out += kDigits[channel & 0xF];
    }
}

// The generic family a browser falls back to where the font is not installed.
const char* GenericFamily(const rtf::Font& font)
{
    switch (font.familyClass) {
    case rtf::FontFamily::Roman: return "serif";
    case rtf::FontFamily::Swiss: return "sans-serif";
    case rtf::FontFamily::Modern: return "monospace";
    case rtf::FontFamily::Script: return "cursive";
    case rtf::FontFamily::Decor: return "fantasy";
    default: break;
    }
    return font.pitch == rtf::Pitch::Fixed ? "monospace" : nullptr;
}

// font-family:'Name', generic; the name as a CSS string inside an attribute.
void AppendFontFamily(std::string& out, const rtf::Font& font)
{
    out += "font-family:'";
    QString name = font.family;
    name.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
    AppendAttribute(out, name);
    out += '\'';
    if (const char* generic = GenericFamily(font)) {
        out += ", ";
        out += generic;
    }
}

// Link targets that would run a script where the page is opened are no links.
bool IsSafeTarget(const QString& target)
{
    const QString scheme = target.trimmed().section(u':', 0, 0).toLower();
    return scheme != QLatin1String("javascript") && scheme != QLatin1String("vbscript") && scheme != QLatin1String("data");
}

bool SameList(const rtf::ParaFormat& a, const rtf::ParaFormat& b)
{
    return a.numbering == b.numbering && a.numberStyle == b.numberStyle && a.listKey == b.listKey;
}

const char* ListStyleType(rtf::NumberStyle style)
{
    switch (style) {
    case rtf::NumberStyle::LowerAlpha: return "lower-alpha";
    case rtf::NumberStyle::UpperAlpha: return "upper-alpha";
    case rtf::NumberStyle::LowerRoman: return "lower-roman";
    case rtf::NumberStyle::UpperRoman: return "upper-roman";
    case rtf::NumberStyle::Decimal: break;
    }
    return nullptr;
}

class HtmlBodySink : public rtf::Sink {
public:
    HtmlBodySink(const rtf::Tables& tables, std::string_view picturesUrl, const std::string& stem, std::size_t room)
        : tables_(tables), picturesUrl_(picturesUrl), stem_(stem)
    {
        result_.html.reserve(room);
    }

    bool WantsPictureData() const override { return true; }

    // A paragraph's pieces wait for its end, which brings its format, and for the addresses
    // its whole text holds.
    void Text(QStringView text, const rtf::CharFormat& format) override
    {
        if (!pieces_.empty() && pieces_.back().picture < 0 && pieces_.back().format == format)
            pieces_.back().length += text.size();
        else
            pieces_.push_back({text_.size(), text.size(), format, -1});
        text_ += text;
    }

    void InsertPicture(rtf::Picture&& picture, const rtf::CharFormat& format) override
    {
        pieces_.push_back({text_.size(), 1, format, static_cast<int>(result_.pictures.size())});
        text_ += QChar::ObjectReplacementCharacter;
        result_.pictures.push_back(MakePictureFile(std::move(picture), stem_, result_.pictures.size() + 1));
    }

    void EndParagraph(const rtf::ParaFormat& format, const rtf::CharFormat& mark) override
    {
        if (!base_)
            OpenBody(pieces_.empty() ? mark : pieces_.front().format);
        OpenBlock(format);
        if (!pieces_.empty())
            WritePieces();
        // A browser shows no line after a paragraph's last line break, the editor shows an
        // empty one: a break of its own keeps it, and an empty paragraph's line.
        if (pieces_.empty() || text_.endsWith(QChar::LineSeparator))
            out() += "<br>";
        out() += format.numbering == rtf::Numbering::None ? "</p>\n" : "</li>\n";
        pieces_.clear();
        text_.truncate(0); // keeps its room for the next paragraph
    }

    EntryHtml Finish()
    {
        if (!pieces_.empty())
            EndParagraph(rtf::ParaFormat{}, rtf::CharFormat{});
        if (!base_)
            OpenBody(rtf::CharFormat{});
        CloseList();
        out() += "</div>";
        return std::move(result_);
    }

private:
    struct Piece {
        qsizetype start = 0;
        qsizetype length = 0;
        rtf::CharFormat format;
        int picture = -1; // index into the pictures, or -1 for text
    };

    // A link a piece of text is in: a field's (its 1-based index) or an address typed as
    // text (minus its 1-based index among the paragraph's), 0 for none.
    using LinkId = int;

    std::string& out() { return result_.html; }

    // The div, with the font the entry begins with, which the runs in it need not repeat.
    void OpenBody(const rtf::CharFormat& first)
    {
        base_ = first;
        out() += "<div class=\"body\" style=\"";
        if (const rtf::Font* font = tables_.FindFont(first.font); font && rtf::HasShownFamily(*font)) {
            baseFont_ = *font;
            AppendFontFamily(out(), *font);
            out() += "; ";
        }
        out() += "font-size:";
        AppendPoints(out(), first.halfPoints);
        out() += "\">\n";
    }

    void OpenBlock(const rtf::ParaFormat& format)
    {
        const bool item = format.numbering != rtf::Numbering::None;
        if (!item) {
            CloseList();
            out() += "<p";
        } else {
            if (!list_ || !SameList(*list_, format)) {
                CloseList();
                const char* type = format.numbering == rtf::Numbering::Bullet ? nullptr : ListStyleType(format.numberStyle);
                out() += format.numbering == rtf::Numbering::Bullet ? "<ul" : "<ol";
                if (type)
                    out() += std::string(" style=\"list-style-type:") + type + '"';
                out() += ">\n";
                list_ = format;
            }
            out() += "<li";
        }
        // Indents as the editor lays them out: a list item's bullet hangs in its left indent.
        std::string style;
        auto add = [&style](const char* property, long long twips) {
            if (!style.empty())
                style += "; ";
            style += property;
            AppendPixels(style, twips);
        };
        switch (format.alignment) {
        case rtf::Alignment::Right: style = "text-align:right"; break;
        case rtf::Alignment::Center: style = "text-align:center"; break;
        case rtf::Alignment::Justify: style = "text-align:justify"; break;
        case rtf::Alignment::Left: break;
        }
        const long long left = std::max(0, format.leftIndent);
        if (left != 0)
            add("margin-left:", left);
        if (format.rightIndent > 0)
            add("margin-right:", format.rightIndent);
        const long long indent = item ? 0 : std::max<long long>(format.firstIndent, -left);
        if (indent != 0)
            add("text-indent:", indent);
        if (!style.empty())
            out() += " style=\"" + style + '"';
        out() += '>';
    }

    void CloseList()
    {
        if (!list_)
            return;
        out() += list_->numbering == rtf::Numbering::Bullet ? "</ul>\n" : "</ol>\n";
        list_.reset();
    }

    void WritePieces()
    {
        // Addresses typed as text, where no link field is.
        std::vector<richtext::LinkRange> addresses = richtext::DetectLinks(text_);
        std::erase_if(addresses, [this](const richtext::LinkRange& address) {
            return std::any_of(pieces_.begin(), pieces_.end(), [&address](const Piece& piece) {
                return piece.format.link > 0 && piece.start < address.start + address.length &&
                       address.start < piece.start + piece.length;
            });
        });

        std::size_t next = 0; // the first address that does not end before the piece
        for (const Piece& piece : pieces_) {
            const LinkId fieldLink = piece.format.link > 0 && IsSafeTarget(tables_.LinkTarget(piece.format.link))
                                         ? piece.format.link
                                         : 0;
            const std::string& style = StyleOf(piece.format);
            for (qsizetype at = piece.start, end = piece.start + piece.length; at < end;) {
                while (next < addresses.size() && addresses[next].start + addresses[next].length <= at)
                    ++next;
                LinkId link = fieldLink;
                qsizetype until = end;
                if (next < addresses.size()) {
                    const richtext::LinkRange& address = addresses[next];
                    if (address.start <= at) {
                        link = -static_cast<LinkId>(next + 1);
                        until = std::min(end, address.start + address.length);
                    } else {
                        until = std::min(end, address.start);
                    }
                }
                SwitchLink(link, addresses);
                if (piece.picture >= 0)
                    WritePicture(result_.pictures[static_cast<std::size_t>(piece.picture)]);
                else
                    WriteText(QStringView(text_).sliced(at, until - at), style);
                at = until;
            }
        }
        CloseSpan();
        SwitchLink(0, addresses);
    }

    void SwitchLink(LinkId link, const std::vector<richtext::LinkRange>& addresses)
    {
        if (link == link_)
            return;
        CloseSpan();
        if (link_ != 0)
            out() += "</a>";
        link_ = link;
        if (link == 0)
            return;
        out() += "<a href=\"";
        if (link > 0) {
            AppendAttribute(out(), tables_.LinkTarget(link));
        } else {
            const richtext::LinkRange& address = addresses[static_cast<std::size_t>(-link - 1)];
            const QString typed = text_.sliced(address.start, address.length);
            AppendAttribute(out(), QUrl::fromUserInput(typed).toString(QUrl::FullyEncoded));
        }
        out() += "\">";
    }

    void WriteText(QStringView text, const std::string& style)
    {
        if (!spanOpen_ || style != spanStyle_) {
            CloseSpan();
            if (!style.empty()) {
                out() += "<span style=\"" + style + "\">";
                spanOpen_ = true;
                spanStyle_ = style;
            }
        }
        AppendEscaped(out(), text, true);
    }

    void CloseSpan()
    {
        if (spanOpen_)
            out() += "</span>";
        spanOpen_ = false;
    }

    void WritePicture(const PictureFile& file)
    {
        CloseSpan();
        out() += "<img src=\"";
        out() += picturesUrl_;
        out() += file.name;
        out() += "\" alt=\"Picture\" width=\"" + std::to_string(file.shown.width()) + "\" height=\"" +
                 std::to_string(file.shown.height()) + "\">";
    }

    // The style of a run on top of the entry's font. Text mostly switches between a few
    // formats: the last ones made are kept.
    const std::string& StyleOf(const rtf::CharFormat& format)
    {
        if (styleFontRevision_ != tables_.fontRevision) {
            styles_.clear();
            styleFontRevision_ = tables_.fontRevision;
        }
        for (const auto& [made, style] : styles_)
            if (made == format)
                return style;
        if (styles_.size() == kKeptStyles)
            styles_.erase(styles_.begin());
        std::string style;
        auto add = [&style](const char* declaration) {
            if (!style.empty())
                style += "; ";
            style += declaration;
        };
        const rtf::Font* font = tables_.FindFont(format.font);
        if (font && rtf::HasShownFamily(*font) && !(baseFont_ && baseFont_->family == font->family))
            AppendFontFamily(style, *font); // the first declaration
        if (format.halfPoints != base_->halfPoints) {
            add("font-size:");
            AppendPoints(style, format.halfPoints);
        }
        if (format.bold)
            add("font-weight:bold");
        if (format.italic)
            add("font-style:italic");
        if (format.underline || format.strike)
            add(format.underline && format.strike ? "text-decoration:underline line-through"
                : format.underline               ? "text-decoration:underline"
                                                 : "text-decoration:line-through");
        if (format.color != rtf::kAutoColor) {
            add("color:");
            AppendColor(style, format.color);
        }
        if (format.background != rtf::kAutoColor) {
            add("background-color:");
            AppendColor(style, format.background);
        }
        styles_.emplace_back(format, std::move(style));
        return styles_.back().second;
    }

    const rtf::Tables& tables_;
    const std::string_view picturesUrl_;
    const std::string& stem_;
    EntryHtml result_;

    std::optional<rtf::CharFormat> base_; // the format the entry begins with, once known
    std::optional<rtf::Font> baseFont_;   // its font, when it names one
    std::optional<rtf::ParaFormat> list_; // the list being written

    QString text_; // the paragraph's text, a picture as U+FFFC
    std::vector<Piece> pieces_;

    LinkId link_ = 0;
    bool spanOpen_ = false;
    std::string spanStyle_;

    static constexpr std::size_t kKeptStyles = 8;
    std::vector<std::pair<rtf::CharFormat, std::string>> styles_;
    int styleFontRevision_ = -1;
};

} // namespace

EntryHtml EntryBodyHtml(std::string_view body, std::string_view picturesUrl, const std::string& stem)
{
    rtf::Tables tables;
    // Formatted text makes about as many bytes of HTML as of RTF; pictures make few.
    constexpr std::size_t kMostRoom = 1 << 16;
    HtmlBodySink writer(tables, picturesUrl, stem, std::min(body.size(), kMostRoom));
    if (!rtf::ReadRtf(body, writer, tables))
        rtf::ReadPlainText(body, rtf::PlainEncoding::Windows1252, writer);
    return writer.Finish();
}

} // namespace quill::tool
