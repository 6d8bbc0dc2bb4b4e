/*
 * Turns a QTextDocument into RTF bytes, or into plain text in Windows-1252 or little-endian
 * UTF-16. Writer walks the blocks once, writing paragraph control words and escaped runs into a
 * body buffer through RtfOutput, while collecting the fonts and colours the runs use. Assemble
 * then writes the header with those tables and appends the body, because the tables are only
 * complete once the body is done. The current character attributes are kept in state_, so only
 * changes are written, and a hyperlink becomes a field whose formats are undone when it closes.
 * Blocks marked as continuations join the paragraph before them in both outputs.
 */
#include "rtf_writer.h"

#include "codepages.h"
#include "document_builder.h"
#include "picture_object.h"
#include "text_format.h"

#include "storage/rounding.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <unordered_map>
#include <vector>

namespace quill::richtext {

namespace {

constexpr char kHex[] = "0123456789abcdef";

// One font table row. Two runs share an index only when all five fields match, since FontIndex
// compares with the defaulted ==.
struct FontEntry {
    QString face;
    QString family;
    int charset = 0;
    int pitch = 0;
    int familyClass = 0;
    friend bool operator==(const FontEntry&, const FontEntry&) = default;
};

// The character attributes RTF carries, with fonts and colours as table indices (colour 0
// is automatic).
struct RunFormat {
    // -1 matches no index FontIndex returns, so the first WriteFormat always writes \f.
    int font = -1;
    int halfPoints = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // Colour 0 is automatic; the indices ColorIndex returns start at 1.
    int color = 0;
    int background = 0;
};

// Classes outside 0..7 are clamped, so 9 gives "fbidi" and -1 gives "fnil".
const char* FamilyWord(int familyClass)
{
    static const char* const words[] = {"fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech", "fbidi"};
    return words[std::clamp(familyClass, 0, 7)];
}

const char* NumberStyleWord(rtf::NumberStyle style)
{
    switch (style) {
    case rtf::NumberStyle::LowerAlpha: return "pnlcltr";
    case rtf::NumberStyle::UpperAlpha: return "pnucltr";
    case rtf::NumberStyle::LowerRoman: return "pnlcrm";
    case rtf::NumberStyle::UpperRoman: return "pnucrm";
    case rtf::NumberStyle::Decimal: break;
    }
    return "pndec";
}

// Packs as 0x00BBGGRR, alpha ignored: red 255, green 128, blue 0 gives 0x0080FF. ColorIndex
// compares colours by this number.
std::uint32_t Bgr(const QColor& color)
{
    return static_cast<std::uint32_t>(color.red()) | static_cast<std::uint32_t>(color.green()) << 8 |
           static_cast<std::uint32_t>(color.blue()) << 16;
}

// RTF text with its escapes, written to one output that tracks whether the last control
// word still needs a delimiter before text.
class RtfOutput {
public:
    explicit RtfOutput(std::string& out) : out_(out) {}

    // Raw clears the pending delimiter, so raw text must itself end any control word before it.
    void Raw(std::string_view text)
    {
        out_ += text;
        delimiter_ = false;
    }
    // Sets delimiter_, so a following Text run that starts with a letter, digit, space or hyphen
    // gets a separating space first.
    void Word(std::string_view word)
    {
        out_ += '\\';
        out_ += word;
        delimiter_ = true;
    }
    // The parameter follows the word directly: Word("fs", 24) writes \fs24, and a negative value
    // writes its minus sign.
    void Word(std::string_view word, int param)
    {
        Word(word);
        out_ += std::to_string(param);
    }
    // \' with two lower-case hex digits, so 0xB7 becomes \'b7. The escape needs no delimiter after
    // it.
    void Byte(unsigned char byte)
    {
        out_ += "\\'";
        out_ += kHex[byte >> 4];
        out_ += kHex[byte & 15];
        delimiter_ = false;
    }

    // Splits the text into longest runs of printable ASCII other than backslash and braces, copied
    // byte for byte, and hands each other code unit to Special.
    void Text(QStringView text, rtf::CodePageEncoder& encoder)
    {
        const char16_t* p = text.utf16();
        const char16_t* end = p + text.size();
        while (p < end) {
            // Plain ASCII goes out as it is, in one piece.
            const char16_t* run = p;
            while (p < end && *p >= 0x20 && *p < 0x7F && *p != u'\\' && *p != u'{' && *p != u'}')
                ++p;
            if (p > run) {
                // Letters and digits would extend the word or its parameter, a space would be
                // taken as the delimiter and a hyphen as a parameter's sign; other characters end
                // the word by themselves. So \b then "Hello" gives "\b Hello", while \b then "(x)"
                // gives "\b(x)".
                if (delimiter_) {
                    const char16_t first = *run;
                    if ((first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z') ||
                        (first >= u'0' && first <= u'9') || first == u' ' || first == u'-')
                        out_ += ' ';
                    delimiter_ = false;
                }
                const std::size_t start = out_.size();
                // Resizing once and writing in place avoids growing the string per character; each
                // unit here is below 0x7F and fits one byte.
                out_.resize(start + static_cast<std::size_t>(p - run));
                for (char* dst = out_.data() + start; run < p; ++run)
                    *dst++ = static_cast<char>(*run);
            }
            if (p < end)
                Special(*p++, encoder);
        }
    }

private:
    void Special(char16_t c, rtf::CodePageEncoder& encoder)
    {
        switch (c) {
        case u'\\': Raw("\\\\"); return;
        case u'{': Raw("\\{"); return;
        case u'}': Raw("\\}"); return;
        case u'\t': Word("tab"); return;
        case 0x2028: Word("line"); return;
        case 0x00A0: Raw("\\~"); return;
        case 0x00AD: Raw("\\-"); return;
        case 0x2011: Raw("\\_"); return;
        case 0xFFFC: return;
        default: break;
        }
        // Other C0 controls, CR and LF among them, are dropped; paragraph ends come only from
        // \par.
        if (c < 0x20)
            return;
        // Every byte the code page gives becomes its own \' escape, so a two-byte character gives
        // two.
        const std::string_view bytes = encoder.Encode(c);
        if (!bytes.empty()) {
            for (char b : bytes)
                Byte(static_cast<unsigned char>(b));
            return;
        }
        Word("u", c > 0x7FFF ? static_cast<int>(c) - 0x10000 : static_cast<int>(c));
        Raw("?");
    }

    std::string& out_;
    // True while the last output is a control word that nothing has delimited yet.
    bool delimiter_ = false;
};

// Meant for one Write: the font, colour and format tables and state_ carry over between calls.
class Writer {
public:
    // bodyBytes_ is declared before body_, so the buffer exists when body_ binds to it.
    explicit Writer(const QTextDocument& document) : document_(document), body_(bodyBytes_)
    {
        const QFont font = document.defaultFont();
        defaultFont_.face = defaultFont_.family = font.family().left(31);
        // Half points: 12 pt gives 24. Without a point size, the pixel size is scaled by
        // kTwipsPerUnit / 10.
        defaultHalfPoints_ = font.pointSizeF() > 0 ? RoundToInt(font.pointSizeF() * 2)
                                                   : font.pixelSize() * static_cast<int>(kTwipsPerUnit) / 10;
    }

    std::string Write()
    {
        // A guess of a tenth more bytes than characters, for escapes and control words.
        bodyBytes_.reserve(static_cast<std::size_t>(document_.characterCount()) * 11 / 10 + 64);
        bool first = true;
        rtf::ParaFormat previous;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            // The blocks of a paragraph the editor holds in pieces are written as the one
            // paragraph they are.
            const bool continued = !first && IsContinuation(block.blockFormat());
            // A continuation keeps the previous format, so the next comparison with previous still
            // sees the paragraph's own.
            const rtf::ParaFormat props = continued ? previous : ParaFormatOf(block);
            if (!continued)
                WriteParagraphStart(block, props, first || !(props == previous));
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (fragment.isValid())
                    WriteFragment(fragment);
            }
            // When the next block continues this paragraph, no \par and no link close: its
            // fragments follow directly.
            if (const QTextBlock next = block.next(); next.isValid() && IsContinuation(next.blockFormat())) {
                first = false;
                previous = props;
                continue;
            }
            // A field group must not span a paragraph end, so the link closes before \par.
            CloseLink();
            // Length 1 is only the block separator, so no fragment wrote a format; this gives the
            // paragraph mark the block's format.
            if (block.length() <= 1)
                WriteFormat(block.charFormatIndex(), block.charFormat()); // what is typed into the empty paragraph
            body_.Word("par");
            body_.Raw("\r\n");
            previous = props;
            first = false;
        }
        return Assemble();
    }

private:
    // The \pntext run is written for every listed paragraph; the \pn destination only after \pard,
    // which resets it.
    void WriteParagraphStart(const QTextBlock& block, const rtf::ParaFormat& props, bool changed)
    {
        if (changed)
            body_.Word("pard");
        if (props.numbering == rtf::Numbering::Bullet) {
            const int symbol = FontIndex({"Symbol", "Symbol", 2, 0, 0});
            body_.Raw("{\\pntext\\f" + std::to_string(symbol) + "\\'b7\\tab}");
            if (changed)
                body_.Raw("{\\*\\pn\\pnlvlblt\\pnf" + std::to_string(symbol) + "\\pnindent0{\\pntxtb\\'b7}}");
        } else if (props.numbering == rtf::Numbering::Other) {
            body_.Raw("{\\pntext ");
            // Dereferences textList(), so Numbering::Other must come only with blocks in a list;
            // the item text, such as "3.", goes out in code page 1252.
            body_.Text(block.textList()->itemText(block), Encoder(1252));
            body_.Word("tab");
            body_.Raw("}");
            if (changed)
                body_.Raw(std::string("{\\*\\pn\\pnlvlbody\\pnf0\\pnindent0\\pnstart1\\") + NumberStyleWord(props.numberStyle) +
                          "{\\pntxta.}}");
        }
        // An unchanged paragraph inherits indents and alignment from the one before.
        if (!changed)
            return;
        // Zero indents and left alignment are what \pard resets to, so they are left out.
        if (props.firstIndent != 0)
            body_.Word("fi", props.firstIndent);
        if (props.leftIndent != 0)
            body_.Word("li", props.leftIndent);
        if (props.rightIndent != 0)
            body_.Word("ri", props.rightIndent);
        switch (props.alignment) {
        case rtf::Alignment::Center: body_.Word("qc"); break;
        case rtf::Alignment::Right: body_.Word("qr"); break;
        case rtf::Alignment::Justify: body_.Word("qj"); break;
        case rtf::Alignment::Left: break;
        }
    }

    // The link is handled before the picture test, so a picture inside an anchor lands in the
    // field result.
    void WriteFragment(const QTextFragment& fragment)
    {
        const QTextCharFormat format = fragment.charFormat();
        if (format.isAnchor()) {
            const QString href = format.anchorHref();
            // Neighbouring fragments with the same target stay in one field; a new target closes
            // the old field first.
            if (!inLink_ || href != linkHref_) {
                CloseLink();
                OpenLink(href);
            }
        } else {
            CloseLink();
        }
        if (IsPicture(format)) {
            // A picture fragment of length n holds n placeholder characters with one format; each
            // is written as its own picture.
            for (qsizetype i = 0; i < fragment.length(); ++i)
                WritePicture(fragment.charFormatIndex(), format);
            return;
        }
        WriteFormat(fragment.charFormatIndex(), format);
        // WriteFormat has just set state_.font, so the encoder follows the charset of the font the
        // text is in.
        body_.Text(fragment.text(), Encoder(rtf::CodePageOfCharset(fonts_[static_cast<std::size_t>(state_.font)].charset)));
    }

    void OpenLink(const QString& href)
    {
        // Field arguments escape backslashes and quotes with a backslash; characters beyond
        // ASCII go as \u, whatever font the field stands in.
        QString target = href;
        // Backslashes are doubled before quotes get theirs, so the quote escapes are not doubled
        // again. Then Text escapes for RTF: a"b\c becomes a\"b\\c, written a\\"b\\\\c.
        target.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        body_.Raw("{\\field{\\*\\fldinst{HYPERLINK \"");
        body_.Text(target, asciiOnly_);
        body_.Raw("\"}}{\\fldrslt{");
        // The field result is a brace group, so a reader undoes the formats set inside it at the
        // close; restoring state_ in CloseLink keeps it matching.
        linkSaved_ = state_;
        linkHref_ = href;
        inLink_ = true;
    }

    void CloseLink()
    {
        if (!inLink_)
            return;
        // Closes the inner group, \fldrslt and \field.
        body_.Raw("}}}");
        state_ = linkSaved_;
        inLink_ = false;
    }

    // `index` is the format's in the document: a document has few formats and many runs, so
    // each is turned into what RTF carries once.
    void WriteFormat(int index, const QTextCharFormat& format)
    {
        // Cached by the document's format index, so RunFormatOf runs once per format and the
        // tables fill in order of first use.
        const auto [known, added] = runFormats_.try_emplace(index);
        if (added)
            known->second = RunFormatOf(format);
        const RunFormat run = known->second;
        // Only attributes that differ from state_ are written.
        if (run.font != state_.font)
            body_.Word("f", run.font);
        if (run.halfPoints != state_.halfPoints)
            body_.Word("fs", run.halfPoints);
        if (run.bold != state_.bold)
            run.bold ? body_.Word("b") : body_.Word("b0");
        if (run.italic != state_.italic)
            run.italic ? body_.Word("i") : body_.Word("i0");
        if (run.underline != state_.underline)
            run.underline ? body_.Word("ul") : body_.Word("ulnone");
        if (run.strike != state_.strike)
            run.strike ? body_.Word("strike") : body_.Word("strike0");
        if (run.color != state_.color)
            body_.Word("cf", run.color);
        if (run.background != state_.background)
            body_.Word("highlight", run.background);
        state_ = run;
    }

    void WritePicture(int index, const QTextCharFormat& format)
    {
        // The picture takes the run's formats like text does.
        WriteFormat(index, format);
        const EmbeddedPicture picture = PictureOf(format);
        body_.Raw("{");
        body_.Word("pict");
        switch (picture.kind) {
        case PictureKind::Png: body_.Word("pngblip"); break;
        case PictureKind::Jpeg: body_.Word("jpegblip"); break;
        case PictureKind::Emf: body_.Word("emfblip"); break;
        // A WMF carries its mapping mode as the \wmetafile parameter.
        case PictureKind::Wmf: body_.Word("wmetafile", picture.mapping); break;
        }
        body_.Word("picw", picture.width);
        body_.Word("pich", picture.height);
        // Goal sizes go out as a pair when either is positive; scales as a pair when either is not
        // 100.
        if (picture.goalWidth > 0 || picture.goalHeight > 0) {
            body_.Word("picwgoal", picture.goalWidth);
            body_.Word("pichgoal", picture.goalHeight);
        }
        if (picture.scaleX != 100 || picture.scaleY != 100) {
            body_.Word("picscalex", picture.scaleX);
            body_.Word("picscaley", picture.scaleY);
        }
        std::string hex;
        const qsizetype size = picture.bytes.size();
        // Two hex digits per byte, size / 32 for line breaks (more than the one per 64 bytes
        // needed), plus the first CR LF and the brace.
        hex.reserve(static_cast<std::size_t>(size * 2 + size / 32 + 4));
        hex += "\r\n";
        const auto* bytes = reinterpret_cast<const unsigned char*>(picture.bytes.constData());
        for (qsizetype i = 0; i < size; ++i) {
            hex += kHex[bytes[i] >> 4];
            hex += kHex[bytes[i] & 15];
            // Breaks after every 64 bytes, but not after the last: 130 bytes get breaks after
            // bytes 64 and 128.
            if (i % 64 == 63 && i + 1 < size)
                hex += "\r\n";
        }
        hex += '}';
        body_.Raw(hex);
    }

    RunFormat RunFormatOf(const QTextCharFormat& format)
    {
        // With neither a face nor a family property, the run keeps the document's default font.
        FontEntry font = defaultFont_;
        const QString face = format.property(FaceNameProperty).toString();
        const QStringList families = format.fontFamilies().toStringList();
        const QString family = families.isEmpty() ? QString() : families.first();
        if (!face.isEmpty() || !family.isEmpty()) {
            // Each of face and family falls back to the other; the face is cut to 31 characters.
            font.family = family.isEmpty() ? face : family;
            font.face = (face.isEmpty() ? font.family : face).left(31);
        }
        font.charset = format.hasProperty(CharsetProperty) ? format.intProperty(CharsetProperty) : 0;
        // Without a pitch property, a fixed-pitch font is written as pitch 1.
        font.pitch = format.hasProperty(PitchProperty) ? format.intProperty(PitchProperty)
                                                        : (format.fontFixedPitch() ? 1 : 0);
        font.familyClass = format.intProperty(FontFamilyClassProperty);

        RunFormat run;
        run.font = FontIndex(font);
        if (format.hasProperty(QTextFormat::FontPointSize))
            run.halfPoints = std::clamp(RoundToInt(format.fontPointSize() * 2), 1, 3276);
        else if (format.hasProperty(QTextFormat::FontPixelSize))
            run.halfPoints = std::clamp(format.intProperty(QTextFormat::FontPixelSize) * 3 / 2, 1, 3276);
        else
            run.halfPoints = defaultHalfPoints_;
        // Without a weight of its own, bold follows the document's default font; DemiBold and
        // heavier count as bold.
        run.bold = format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold
                                                               : document_.defaultFont().bold();
        run.italic = format.fontItalic();
        run.underline = format.fontUnderline() || format.underlineStyle() != QTextCharFormat::NoUnderline;
        run.strike = format.fontStrikeOut();
        if (HasBrush(format, QTextFormat::ForegroundBrush))
            run.color = ColorIndex(format.foreground().color());
        if (HasBrush(format, QTextFormat::BackgroundBrush))
            run.background = ColorIndex(format.background().color());
        return run;
    }

    int FontIndex(const FontEntry& font)
    {
        // Linear search; index 0 is the first font a run asked for.
        const auto found = std::find(fonts_.begin(), fonts_.end(), font);
        if (found != fonts_.end())
            return static_cast<int>(found - fonts_.begin());
        fonts_.push_back(font);
        return static_cast<int>(fonts_.size()) - 1;
    }

    // Returns 1-based indices, because entry 0 of the colour table is the automatic one.
    int ColorIndex(const QColor& color)
    {
        const std::uint32_t bgr = Bgr(color);
        const auto found = std::find(colors_.begin(), colors_.end(), bgr);
        if (found != colors_.end())
            return static_cast<int>(found - colors_.begin()) + 1;
        colors_.push_back(bgr);
        return static_cast<int>(colors_.size());
    }

    // Code page 0 is written as 1252. One encoder per code page lives in a std::map, whose nodes
    // do not move, so returned references stay valid.
    rtf::CodePageEncoder& Encoder(int codePage)
    {
        if (codePage == 0)
            codePage = 1252;
        return encoders_.try_emplace(codePage, codePage).first->second;
    }

    std::string Assemble()
    {
        std::string out;
        out.reserve(bodyBytes_.size() + 256);
        RtfOutput header(out);
        // A document with no text runs still needs the font 0 that \deff0 names.
        if (fonts_.empty())
            fonts_.push_back(defaultFont_);
        // Font 0, the default font, is the first one the text uses.
        header.Raw("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            const FontEntry& font = fonts_[i];
            header.Raw("{");
            header.Word("f", static_cast<int>(i));
            header.Word(FamilyWord(font.familyClass));
            header.Word("fcharset", font.charset);
            if (font.pitch != 0)
                header.Word("fprq", font.pitch);
            rtf::CodePageEncoder& encoder = Encoder(rtf::CodePageOfCharset(font.charset));
            // \*\fname is written only when the family differs from the face.
            if (font.family != font.face) {
                header.Raw("{\\*\\fname ");
                header.Text(font.family, encoder);
                header.Raw(";}");
            }
            QString face = font.face;
            // A semicolon ends a font table entry, so semicolons in a face become commas.
            face.replace(u';', u',');
            header.Text(face, encoder);
            header.Raw(";}");
        }
        header.Raw("}\r\n");
        if (!colors_.empty()) {
            // The leading ";" is the empty entry 0, the automatic colour.
            header.Raw("{\\colortbl ;");
            for (std::uint32_t bgr : colors_) {
                header.Word("red", static_cast<int>(bgr & 0xFF));
                header.Word("green", static_cast<int>((bgr >> 8) & 0xFF));
                header.Word("blue", static_cast<int>((bgr >> 16) & 0xFF));
                header.Raw(";");
            }
            header.Raw("}\r\n");
        }
        header.Raw("\\viewkind4\\uc1");
        out += bodyBytes_;
        // Closes the group "{\rtf1" opened.
        out += "}\r\n";
        return out;
    }

    const QTextDocument& document_;
    std::string bodyBytes_;
    RtfOutput body_;
    FontEntry defaultFont_;
    int defaultHalfPoints_ = 24;
    std::vector<FontEntry> fonts_;
    std::vector<std::uint32_t> colors_;
    std::map<int, rtf::CodePageEncoder> encoders_;
    rtf::CodePageEncoder asciiOnly_{rtf::CodePageEncoder::kAsciiOnly};
    std::unordered_map<int, RunFormat> runFormats_;
    RunFormat state_;
    bool inLink_ = false;
    QString linkHref_;
    RunFormat linkSaved_;
};

} // namespace

std::string WriteRtf(const QTextDocument& document)
{
    return Writer(document).Write();
}

std::string WritePlainText(const QTextDocument& document, rtf::PlainEncoding encoding)
{
    // A document with one empty block gives no bytes at all, not a lone line end.
    const QTextBlock first = document.begin();
    if (!first.next().isValid() && first.length() <= 1)
        return {};
    QString text;
    text.reserve(document.characterCount() + document.blockCount());
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        QString line = block.text();
        // Picture placeholders are dropped and soft line breaks become CR LF.
        line.remove(QChar::ObjectReplacementCharacter);
        line.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
        text += line;
        // Every paragraph, the last included, ends with CR LF; continuation blocks join the one
        // before.
        if (const QTextBlock next = block.next(); !next.isValid() || !IsContinuation(next.blockFormat()))
            text += QStringLiteral("\r\n");
    }
    std::string out;
    if (encoding == rtf::PlainEncoding::Utf16) {
        out.resize(static_cast<std::size_t>(text.size()) * 2);
        // Two bytes per UTF-16 unit, low byte first, with no byte-order mark.
        qToLittleEndian<char16_t>(text.utf16(), text.size(), out.data());
        return out;
    }
    rtf::CodePageEncoder encoder(1252);
    out.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Skips the low half, so a surrogate pair yields one character, encoded from its high
        // half.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        const std::string_view bytes = encoder.Encode(c);
        // A character the code page lacks becomes "?".
        if (bytes.empty())
            out += '?';
        else
            out += bytes;
    }
    return out;
}

} // namespace quill::richtext
