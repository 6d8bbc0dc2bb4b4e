#include "entry_markdown.h"

#include "utf8_text.h"

#include "platform/richedit/rtf_reader.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace quill::tool {

namespace {

// The formats Markdown keeps, as bits, and a mark for a picture's character.
constexpr std::uint8_t kBold = 1;
constexpr std::uint8_t kItalic = 2;
constexpr std::uint8_t kStrike = 4;
constexpr std::uint8_t kFormats = kBold | kItalic | kStrike;
constexpr std::uint8_t kPicture = 8;

std::uint8_t FormatBits(const rtf::CharFormat& format)
{
    return (format.bold ? kBold : 0) | (format.italic ? kItalic : 0) | (format.strike ? kStrike : 0);
}

// Emphasis is written with runs of "*" and "~". Whether a run opens or closes depends on
// the characters on its two sides (CommonMark's flanking rules): what a character is to
// that decision.
enum class Kind : std::uint8_t {
    Space,       // a space, a tab, or the line's start or end
    Punctuation, // punctuation, which includes an escaped character and a picture's markup
    Other,       // letters, digits and the rest that is neither for certain
    Unsure,      // symbols and the spaces that are control characters or line ends, which
                 // Markdown readers class differently
};

Kind KindOf(char32_t c)
{
    if (c < 0x80) {
        if (c == u' ' || c == u'\t')
            return Kind::Space;
        const bool alphanumeric = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        return alphanumeric ? Kind::Other : Kind::Punctuation;
    }
    if (QChar::isPunct(c))
        return Kind::Punctuation;
    if (QChar::category(c) == QChar::Separator_Space)
        return Kind::Space;
    return QChar::isSpace(c) || QChar::isSymbol(c) ? Kind::Unsure : Kind::Other;
}

// The spaces a Markdown reader drops at the start and end of a line.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool IsSpace(char16_t c)
{
    return c < 0x80 ? c == u' ' || c == u'\t' : QChar::isSpace(c);
}

// A line end would end the Markdown line; the other control characters have no place in a
// text file meant to be read.
bool IsControl(QChar c)
{
    return (c.unicode() < 0x20 && c != u'\t') || c.unicode() == 0x7F;
}

bool IsAsciiAlphanumeric(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

const char* Marker(std::uint8_t format)
{
    return format == kBold ? "**" : format == kItalic ? "*" : "~~";
}

// Markdown's kind of block, for telling lists next to each other apart.
enum class Block : std::uint8_t { None, Paragraph, Bullets, Numbers };

bool SameList(const rtf::ParaFormat& a, const rtf::ParaFormat& b)
{
    return a.numbering == b.numbering && a.numberStyle == b.numberStyle && a.listKey == b.listKey;
}

// An empty HTML comment, which Markdown readers show as nothing.
constexpr std::string_view kSeparator = "<!---->";

class MarkdownBodySink : public rtf::Sink {
public:
    MarkdownBodySink(std::string_view picturesUrl, const std::string& stem, std::size_t room)
        : picturesUrl_(picturesUrl), stem_(stem)
    {
        result_.markdown.reserve(room);
    }

    bool WantsPictureData() const override { return true; }

    // A paragraph's text waits for its end, which brings its format.
    void Text(QStringView text, const rtf::CharFormat& format) override
    {
        const qsizetype start = text_.size();
        text_ += text;
        if (std::any_of(text.begin(), text.end(), IsControl)) {
            QChar* chars = text_.data();
            qsizetype kept = start;
            for (qsizetype i = start; i < text_.size(); ++i)
                if (!IsControl(chars[i]))
                    chars[kept++] = chars[i];
            text_.truncate(kept);
        }
        bits_.resize(static_cast<std::size_t>(text_.size()), FormatBits(format));
    }

    void InsertPicture(rtf::Picture&& picture, const rtf::CharFormat& format) override
    {
        result_.pictures.push_back(MakePictureFile(std::move(picture), stem_, result_.pictures.size() + 1));
        text_ += QChar::ObjectReplacementCharacter;
        bits_.push_back(FormatBits(format) | kPicture);
    }

    void EndParagraph(const rtf::ParaFormat& format, const rtf::CharFormat&) override
    {
        WriteParagraph(format);
        text_.truncate(0); // keeps its room for the next paragraph
        bits_.clear();
    }

    EntryMarkdown Finish()
    {
        if (!text_.isEmpty())
            EndParagraph(rtf::ParaFormat{}, rtf::CharFormat{});
        return std::move(result_);
    }

private:
    struct Line {
        qsizetype from;
        qsizetype to;
    };

    std::string& out() { return result_.markdown; }
    const char16_t* Chars() const { return reinterpret_cast<const char16_t*>(text_.constData()); }

    // A paragraph is a Markdown paragraph or list item, its soft line breaks hard ones.
    // Markdown has no empty paragraph or item: an empty one is left out, but it still ends
    // a list or belongs to one, as in the editor.
    void WriteParagraph(const rtf::ParaFormat& format)
    {
        SplitLines();
        if (format.numbering == rtf::Numbering::None) {
            list_.reset();
            if (lines_.empty())
                return;
            StartBlock();
            last_ = Block::Paragraph;
            WriteLines(0);
            return;
        }
        if (!list_ || !SameList(*list_, format)) {
            list_ = format;
            items_ = 0;
        }
        if (lines_.empty())
            return;
        const Block kind = format.numbering == rtf::Numbering::Bullet ? Block::Bullets : Block::Numbers;
        if (items_ == 0) {
            // A list right after another of its kind is told apart by the other marker.
            otherMarker_ = last_ == kind && !otherMarker_;
            StartBlock();
        }
        ++items_;
        last_ = kind;
        const std::size_t start = out().size();
        if (kind == Block::Bullets) {
            out() += otherMarker_ ? '*' : '-';
        } else {
            out() += std::to_string(items_);
            out() += otherMarker_ ? ')' : '.';
        }
        // The lines after the first are indented as far as the first's text, to stay in the item.
        const std::size_t indent = out().size() - start + 1;
        out() += ' ';
        WriteLines(indent);
    }

    // A blank line between blocks.
    void StartBlock()
    {
        if (!out().empty())
            out() += '\n';
    }

    // The paragraph's lines without the spaces and tabs around them, which a Markdown reader
    // drops (and four of which would begin a code block); without the empty lines at its end.
    void SplitLines()
    {
        lines_.clear();
        const QStringView text(text_);
        for (qsizetype from = 0;;) {
            const qsizetype at = text.indexOf(QChar::LineSeparator, from);
            Line line{from, at < 0 ? text.size() : at};
            while (line.from < line.to && IsBlank(text[line.from]))
                ++line.from;
            while (line.to > line.from && IsBlank(text[line.to - 1]))
                --line.to;
            lines_.push_back(line);
            if (at < 0)
                break;
            from = at + 1;
        }
        while (!lines_.empty() && lines_.back().from == lines_.back().to)
            lines_.pop_back();
    }

    void WriteLines(std::size_t indent)
    {
        for (std::size_t k = 0; k < lines_.size(); ++k) {
            if (k > 0) {
                out() += "\\\n";
                out().append(indent, ' ');
            }
            WriteLine(lines_[k].from, lines_[k].to);
        }
        out() += '\n';
    }

    void WriteLine(qsizetype from, qsizetype to)
    {
        const char16_t* const chars = Chars();
        const std::uint8_t* const bits = bits_.data();
        if (std::any_of(bits + from, bits + to, [](std::uint8_t b) { return b & kFormats; })) {
            UnformatEdgeSpaces(from, to);
            UnformatEdgePunctuation(kBold, from, to);
            UnformatEdgePunctuation(kItalic, from, to);
        }
        const qsizetype escapeAtStart = (bits[from] & (kFormats | kPicture)) != 0 ? -1 : EscapeAtLineStart(from, to);

        depth_ = 0;
        open_ = 0;
        Kind before = Kind::Space;
        qsizetype word = from; // the first character after the spaces being written
        bool inAddress = false; // whether the word so far could be read as a link
        for (qsizetype i = from; i < to;) {
            if (const qsizetype end = PlainRunEnd(i, to); end > i) {
                const std::size_t size = out().size();
                out().resize(size + static_cast<std::size_t>(end - i));
                char* at = out().data() + size;
                for (; i < end; ++i) {
                    *at++ = static_cast<char>(chars[i]);
                    inAddress = inAddress && chars[i] != u' ';
                }
                before = Kind::Other;
                continue;
            }
            const char32_t c = CodePointAt(i, to);
            const qsizetype length = c > 0xFFFF ? 2 : 1;
            const bool picture = (bits[i] & kPicture) != 0;
            const bool escaped = !picture && Escaped(c, i, from, to, escapeAtStart);
            const Kind kind = picture || escaped ? Kind::Punctuation : KindOf(c);
            std::uint8_t formats = bits[i] & kFormats;
            if (IsSpace(chars[i])) {
                // A space opens nothing, and keeps only what stays open at the next word: a
                // format closed there, or to be opened again, closes before the space.
                while (word < to && (word <= i || IsSpace(chars[word])))
                    ++word;
                formats = KeptOpen(formats) & KeptOpen(word < to ? bits[word] & kFormats : 0);
            }
            if (formats != open_)
                SwitchFormats(formats, before, kind, i, to, inAddress && !IsBlank(chars[i]));
            if (picture) {
                WritePicture(result_.pictures[static_cast<std::size_t>(picturesWritten_++)]);
            } else {
                if (escaped)
                    out() += '\\';
                AppendUtf8(out(), c);
            }
            before = kind;
            inAddress = !IsBlank(chars[i]) && (inAddress || EndsAddressStart(i));
            i += length;
        }
        SwitchFormats(0, before, Kind::Space, to, to, false);
    }

    // The end of the ASCII letters, digits and spaces from `at` that are written as they are,
    // most of an entry's text: in the formats open, none of them escaped, and a space only
    // before a letter or digit in those formats, so that no marker goes between them.
    qsizetype PlainRunEnd(qsizetype at, qsizetype to) const
    {
        const char16_t* const chars = Chars();
        const std::uint8_t* const bits = bits_.data();
        qsizetype end = at;
        for (; end < to && bits[end] == open_; ++end) {
            if (IsAsciiAlphanumeric(chars[end]))
                continue;
            if (chars[end] != u' ' || end + 1 == to || bits[end + 1] != open_ || !IsAsciiAlphanumeric(chars[end + 1]))
                break;
        }
        return end;
    }

    // Whether the character at `at` ends what makes a Markdown reader take a word as a link
    // ("www.", "://", or the "@" of an address): from there the link goes on over markers, up
    // to a space or tab.
    bool EndsAddressStart(qsizetype at) const
    {
        const char16_t* const chars = Chars();
        const auto is = [&](qsizetype k, char16_t c) { return k >= 0 && (chars[k] | 0x20) == c; };
        switch (chars[at]) {
        case u'@': return true;
        case u'/': return is(at - 1, u'/') && at >= 2 && chars[at - 2] == u':';
        case u'.': return is(at - 1, u'w') && is(at - 2, u'w') && is(at - 3, u'w');
        default: return false;
        }
    }

    // The character at `at`: a pair of halves as one, a lone half as U+FFFD.
    char32_t CodePointAt(qsizetype at, qsizetype to) const
    {
        const char16_t* const chars = Chars();
        const char16_t c = chars[at];
        if (QChar::isHighSurrogate(c) && at + 1 < to && QChar::isLowSurrogate(chars[at + 1]))
            return QChar::surrogateToUcs4(c, chars[at + 1]);
        return QChar::isSurrogate(c) ? char32_t(QChar::ReplacementCharacter) : char32_t(c);
    }

    // Emphasis cannot begin or end with a space: spaces keep only the formats of the text on
    // both sides of them that all of them have, and so the markers go next to the text. A
    // character made of two halves takes the formats of its first.
    void UnformatEdgeSpaces(qsizetype from, qsizetype to)
    {
        const char16_t* const chars = Chars();
        std::uint8_t* const bits = bits_.data();
        for (qsizetype i = from; i < to;) {
            if (QChar::isLowSurrogate(chars[i]) && i > from && QChar::isHighSurrogate(chars[i - 1])) {
                bits[i] = bits[i - 1];
                ++i;
                continue;
            }
            if (!IsSpace(chars[i])) {
                ++i;
                continue;
            }
            qsizetype end = i;
            std::uint8_t kept = (i > from ? bits[i - 1] : 0) & kFormats;
            while (end < to && IsSpace(chars[end]))
                kept &= bits[end++];
            if (end < to)
                kept &= bits[end];
            else
                kept = 0;
            std::fill(bits + i, bits + end, kept);
            i = end;
        }
    }

    // A run of "*" opens only before a character that is no punctuation or after a space or
    // tab, and closes only after a character that is no punctuation or before a space or
    // tab, where readers agree on what it does. A bold or italic run that begins or ends
    // otherwise with punctuation (a picture's markup included) loses the format there, and
    // so does a run made of nothing else. Other spaces do not count: an address may go on
    // over them, and the empty comment that ends it (see SwitchFormats) would stand between
    // the space and the run.
    void UnformatEdgePunctuation(std::uint8_t format, qsizetype from, qsizetype to)
    {
        const char16_t* const chars = Chars();
        std::uint8_t* const bits = bits_.data();
        const auto punctuation = [&](qsizetype at) {
            const Kind kind = (bits[at] & kPicture) != 0 ? Kind::Punctuation : KindOf(CodePointAt(at, to));
            return kind == Kind::Punctuation || kind == Kind::Unsure;
        };
        const auto loses = [&](qsizetype at, bool blankOutside) {
            return IsSpace(chars[at]) || (!blankOutside && punctuation(at));
        };
        for (qsizetype i = from; i < to;) {
            if (!(bits[i] & format)) {
                ++i;
                continue;
            }
            qsizetype start = i;
            qsizetype end = i;
            while (end < to && (bits[end] & format))
                ++end;
            i = end;
            while (start < end && loses(start, start == from || IsBlank(chars[start - 1]))) {
                const qsizetype next = start + (CodePointAt(start, to) > 0xFFFF ? 2 : 1);
                for (; start < next; ++start)
                    bits[start] &= ~format;
            }
            while (end > start) {
                const qsizetype last =
                    end - start >= 2 && QChar::isLowSurrogate(chars[end - 1]) && QChar::isHighSurrogate(chars[end - 2]) ? end - 2 : end - 1;
                if (!loses(last, end == to || IsBlank(chars[end])))
                    break;
                for (qsizetype k = last; k < end; ++k)
                    bits[k] &= ~format;
                end = last;
            }
        }
    }

    // Whether a character is written escaped, so that it stays text.
    bool Escaped(char32_t c, qsizetype at, qsizetype from, qsizetype to, qsizetype escapeAtStart) const
    {
        if (c >= 0x80)
            return false;
        switch (c) {
        case u'\\': return !BeforeText(at, to);
        case u'`':
        case u'*':
        case u'[':
        case u'<':
        case u'|':
        case u'~': return true;
        case u'_': return !InsideWord(at, from, to);
        case u'&': return BeginsReference(at + 1, to);
        default: return at == escapeAtStart;
        }
    }

    // A backslash is taken as it is before a character that is no ASCII punctuation, in the
    // same format: before a marker, a line break or the paragraph's end it would mean more.
    // A space may have markers before it where formats are open.
    bool BeforeText(qsizetype at, qsizetype to) const
    {
        if (at + 1 == to)
            return false;
        const char16_t next = Chars()[at + 1];
        const std::uint8_t formats = bits_[static_cast<std::size_t>(at)];
        if (bits_[static_cast<std::size_t>(at) + 1] != formats)
            return false;
        if (IsSpace(next))
            return formats == 0;
        return next >= 0x80 || KindOf(next) == Kind::Other;
    }

    // An underscore between two letters or digits of one format neither opens nor closes.
    bool InsideWord(qsizetype at, qsizetype from, qsizetype to) const
    {
        if (at == from || at + 1 == to)
            return false;
        const std::size_t i = static_cast<std::size_t>(at);
        return QChar::isLetterOrNumber(Chars()[at - 1]) && QChar::isLetterOrNumber(Chars()[at + 1]) &&
               bits_[i - 1] == bits_[i] && bits_[i + 1] == bits_[i];
    }

    // Whether an "&" at `at` - 1 would begin a character reference: "&amp;", "&#38;", "&#x26;".
    bool BeginsReference(qsizetype at, qsizetype to) const
    {
        const char16_t* const chars = Chars();
        if (at < to && chars[at] == u'#') {
            ++at;
            if (at < to && (chars[at] == u'x' || chars[at] == u'X'))
                ++at;
        }
        qsizetype end = at;
        while (end < to && end - at < 32 && IsAsciiAlphanumeric(chars[end]))
            ++end;
        return end > at && end < to && chars[end] == u';';
    }

    // The character that would make the line a block of its own (a heading, a quote, a
    // list item, a rule or a heading's underline) when it begins the line, or -1.
    qsizetype EscapeAtLineStart(qsizetype from, qsizetype to) const
    {
        const char16_t* const chars = Chars();
        const auto blankOrEnd = [&](qsizetype at) { return at >= to || IsBlank(chars[at]); };
        const auto onlyThis = [&](char16_t c) {
            return std::all_of(chars + from, chars + to, [c](char16_t d) { return d == c || IsBlank(d); });
        };
        const char16_t first = chars[from];
        switch (first) {
        case u'#': {
            qsizetype end = from;
            while (end < to && chars[end] == u'#')
                ++end;
            return end - from <= 6 && blankOrEnd(end) ? from : -1;
        }
        case u'>': return from;
        case u'+': return blankOrEnd(from + 1) ? from : -1;
        case u'-': return blankOrEnd(from + 1) || onlyThis(u'-') ? from : -1;
        case u'=': return onlyThis(u'=') ? from : -1;
        default: break;
        }
        qsizetype end = from;
        while (end < to && chars[end] >= u'0' && chars[end] <= u'9')
            ++end;
        if (end > from && end - from <= 9 && end < to && (chars[end] == u'.' || chars[end] == u')') && blankOrEnd(end + 1))
            return end;
        return -1;
    }

    // Of the formats open, those that stay open when `formats` are wanted without opening
    // any: a format that ends closes every one opened after it, and strike-out is opened
    // before the others (see SwitchFormats).
    std::uint8_t KeptOpen(std::uint8_t formats) const
    {
        if ((formats & kStrike) && !(open_ & kStrike))
            return 0;
        std::uint8_t kept = 0;
        for (int k = 0; k < depth_ && (formats & stack_[k]); ++k)
            kept |= stack_[k];
        return kept;
    }

    // Closes and opens emphasis between the characters before and at `at`, to `formats`.
    // Markdown's emphasis nests: a format that ends closes every one opened after it, and
    // those that go on are opened again. Of bold and italic beginning together, the one that
    // goes on longest is opened first, so that it holds the other. Strike-out holds both: a
    // run of "~" opens and closes beside anything but a space, so that the runs of "*" stay
    // next to the text, where the rules for them are kept (UnformatEdgePunctuation).
    void SwitchFormats(std::uint8_t formats, Kind before, Kind after, qsizetype at, qsizetype to, bool inAddress)
    {
        const std::uint8_t kept = KeptOpen(formats);
        std::string closers; // of bold and italic
        bool strikeCloses = false;
        while (depth_ > 0 && (kept & stack_[depth_ - 1]) == 0) {
            const std::uint8_t format = stack_[--depth_];
            if (format == kStrike)
                strikeCloses = true;
            else
                closers += Marker(format);
        }
        open_ = kept;
        const bool strikeOpens = (formats & kStrike) && !(open_ & kStrike);
        if (strikeOpens)
            Push(kStrike);
        std::string openers;
        const std::uint8_t opening = formats & ~open_ & (kBold | kItalic);
        if (opening == (kBold | kItalic) && RunEnd(kItalic, at, to) > RunEnd(kBold, at, to)) {
            Push(kItalic);
            Push(kBold);
            openers = "***";
        } else {
            for (const std::uint8_t format : {kBold, kItalic}) {
                if (opening & format) {
                    Push(format);
                    openers += Marker(format);
                }
            }
        }

        // A closing run after a letter next to another letter, or right before an opening
        // one, would both close and open; an opening run likewise. An empty HTML comment goes
        // between: no text, but a character on each side. It also ends a link that a reader
        // would make of an address, which would take the markers after it for its own.
        bool separate = inAddress;
        if (!separate && !strikeCloses && !strikeOpens) {
            const auto word = [](Kind kind) { return kind == Kind::Other || kind == Kind::Unsure; };
            if (!closers.empty() && !openers.empty())
                separate = true;
            else if (!closers.empty())
                separate = before == Kind::Other && word(after);
            else if (!openers.empty())
                separate = after == Kind::Other && word(before);
        }
        out() += closers;
        if (strikeCloses)
            out() += Marker(kStrike);
        if (separate)
            out() += kSeparator;
        if (strikeOpens)
            out() += Marker(kStrike);
        out() += openers;
    }

    void Push(std::uint8_t format)
    {
        stack_[depth_++] = format;
        open_ |= format;
    }

    qsizetype RunEnd(std::uint8_t format, qsizetype at, qsizetype to) const
    {
        while (at < to && (bits_[static_cast<std::size_t>(at)] & format))
            ++at;
        return at;
    }

    void WritePicture(const PictureFile& file)
    {
        out() += "![Picture](";
        out() += picturesUrl_;
        out() += file.name;
        out() += ')';
    }

    const std::string_view picturesUrl_;
    const std::string& stem_;
    EntryMarkdown result_;

    QString text_;                   // the paragraph's text, a picture as U+FFFC
    std::vector<std::uint8_t> bits_; // the formats of each of its UTF-16 units
    std::vector<Line> lines_;
    int picturesWritten_ = 0;

    std::optional<rtf::ParaFormat> list_; // the list the last paragraph was in
    int items_ = 0;                       // its items written
    Block last_ = Block::None;            // the last block written
    bool otherMarker_ = false;            // whether the last list written has "*" or ")"

    std::uint8_t stack_[3] = {};          // the formats open on the line, outermost first
    int depth_ = 0;
    std::uint8_t open_ = 0;
};

} // namespace

EntryMarkdown EntryBodyMarkdown(std::string_view body, std::string_view picturesUrl, const std::string& stem)
{
    // Markdown takes fewer bytes than the RTF it comes from.
    constexpr std::size_t kMostRoom = 1 << 16;
    MarkdownBodySink writer(picturesUrl, stem, std::min(body.size() / 2, kMostRoom));
    rtf::Tables tables;
    if (!rtf::ReadRtf(body, writer, tables))
        rtf::ReadPlainText(body, rtf::PlainEncoding::Windows1252, writer);
    return writer.Finish();
}

} // namespace quill::tool
