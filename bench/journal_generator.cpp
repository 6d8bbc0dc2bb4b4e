/*
 * Builds repeatable test data for the benchmarks: RTF day bodies of a little over 4.8 kB from a
 * seeded generator, optionally with an embedded noise PNG, long entries joined from several
 * bodies, and journals written through MemTable with one row per day. Photo journals hold a short
 * paragraph and a noise JPEG per day instead. The until-today helpers name each file after today's
 * local date and build it only when it is absent, so one build serves every run on that day.
 * EncryptJournal rewrites such a journal sealed with a key from a password and writes an empty
 * sealed settings table beside it.
 */
#include "journal_generator.h"

#include "storage/sealed.h"

#include "storage/memtable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <array>
#include <ctime>
#include <filesystem>
#include <functional>
#include <cstdio>
#include <random>
#include <string_view>

#include <jpeglib.h>
#include <vector>

namespace quill::bench {

namespace {

const char* const kWords[] = {
    "the", "morning", "walked", "garden", "coffee", "letter", "friend", "rain", "river", "quiet",
    "thought", "about", "evening", "children", "market", "bread", "train", "station", "light", "window",
    "long", "finally", "remember", "summer", "winter", "yesterday", "tomorrow", "work", "meeting", "book",
    "read", "wrote", "call", "mother", "father", "dinner", "music", "piano", "cold", "warm",
    "caf\\'e9", "na\\'efve", "r\\'e9sum\\'e9", "stra\\'dfe", "\\'93quoted\\'94", "don\\rquote t", "and", "with", "from", "into",
};

// CRC-32 of PNG chunks.
std::uint32_t Crc(const unsigned char* data, std::size_t size, std::uint32_t crc = 0)
{
    // The 256-entry lookup table is built once, on the first call, by running each byte value
    // through eight shift-and-xor steps; the loop below then consumes one input byte per lookup.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    // The value is complemented on entry and on exit, so a previous result can be passed back as
    // crc to continue over more data, and the default 0 starts a fresh checksum.
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Appends v as four bytes, most significant first, the byte order PNG uses for lengths and
// checksums.
void Be32(std::string& out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((v >> shift) & 0xFF);
}

// Appends one PNG chunk: the length of data alone, the four-character type, the data, then a
// checksum over type and data together; type must have at least four characters.
void Chunk(std::string& png, const char* type, const std::string& data)
{
    Be32(png, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type, 4) + data;
    png += body;
    Be32(png, Crc(reinterpret_cast<const unsigned char*>(body.data()), body.size()));
}

constexpr int kPictureWidth = 128;

// Each PNG row holds one filter byte plus three bytes per pixel, which is 385 bytes at the fixed
// width; e.g. 100000 bytes gives 259 rows, or 99715 raw bytes. A request below one row still gets
// one row.
int PictureHeight(int approximateBytes)
{
    return std::max(1, approximateBytes / (kPictureWidth * 3 + 1));
}

// A PNG of noise (which does not compress), stored in uncompressed deflate blocks.
std::string NoisePng(std::mt19937_64& rng, int approximateBytes)
{
    const int width = kPictureWidth;
    const int height = PictureHeight(approximateBytes);
    std::string raw;
    for (int y = 0; y < height; ++y) {
        raw += '\0'; // no filter
        for (int x = 0; x < width * 3; ++x)
            raw += static_cast<char>(rng() & 0xFF);
    }
    std::string z = "\x78\x01";
    // The raw rows go into deflate stored blocks of at most 65535 bytes each: a header byte that
    // marks only the last block, the length in little-endian, its ones' complement, then the bytes
    // unchanged.
    for (std::size_t pos = 0; pos < raw.size(); pos += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
        z += static_cast<char>(pos + n == raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xFF);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xFF);
        z += static_cast<char>((~n >> 8) & 0xFF);
        z.append(raw, pos, n);
    }
    // The two running sums over the uncompressed bytes, packed with b high and a low, end the zlib
    // stream as its checksum.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Be32(z, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    Be32(header, width);
    Be32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    return png;
}

std::string Sentence(std::mt19937_64& rng)
{
    // Each sentence has 6 to 18 words from the list; each word gets bold, italic, underline or
    // colour 1 with a chance of 1 in 31 each, and is otherwise plain.
    std::uniform_int_distribution<int> length(6, 18);
    std::uniform_int_distribution<std::size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<int> style(0, 30);
    std::string s;
    const int n = length(rng);
    for (int i = 0; i < n; ++i) {
        std::string w = kWords[word(rng)];
        // Only a lowercase ASCII first letter is capitalized; list words that begin with an RTF
        // escape keep their first character.
        if (i == 0)
            w[0] = static_cast<char>(w[0] >= 'a' && w[0] <= 'z' ? w[0] - 32 : w[0]);
        const int st = style(rng);
        if (st == 0)
            w = "\\b " + w + "\\b0";
        else if (st == 1)
            w = "\\i " + w + "\\i0";
        else if (st == 2)
            w = "\\ul " + w + "\\ulnone";
        else if (st == 3)
            w = "\\cf1 " + w + "\\cf0";
        s += (i ? " " : "") + w;
    }
    return s + ".";
}

} // namespace

// The seed fixes the whole body, so equal arguments give equal text; the picture is drawn from the
// generator after the text, so a body with a picture has the same text as the same seed without
// one.
std::string GenerateBody(std::uint64_t seed, bool withPicture, int pictureBytes)
{
    std::mt19937_64 rng(seed);
    std::string rtf =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
        "{\\f1\\froman\\fcharset0 Times New Roman;}{\\f2\\fnil\\fcharset2 Symbol;}}\r\n"
        "{\\colortbl ;\\red0\\green0\\blue255;\\red255\\green255\\blue0;}\r\n"
        "\\viewkind4\\uc1\\pard\\f0\\fs22 ";
    // Paragraphs are added until the RTF reaches 4800 bytes, so a body ends a little past that.
    // One kind in ten each is a bulleted item, a centred larger line in the second font, or a line
    // with a web address and highlighted text; the other seven in ten are two plain sentences.
    std::uniform_int_distribution<int> kind(0, 9);
    while (rtf.size() < 4800) {
        const int k = kind(rng);
        if (k == 0) {
            rtf += "\\pard{\\pntext\\f2\\'B7\\tab}{\\*\\pn\\pnlvlblt\\pnf2\\pnindent0{\\pntxtb\\'B7}}\\fi-200\\li200 " +
                   Sentence(rng) + "\\par\r\n\\pard ";
        } else if (k == 1) {
            rtf += "\\qc\\f1\\fs28 " + Sentence(rng) + "\\f0\\fs22\\par\r\n\\pard ";
        } else if (k == 2) {
            rtf += "See www.example.org/day" + std::to_string(rng() % 1000) + " and \\highlight2 " + Sentence(rng) +
                   "\\highlight0\\par\r\n";
        } else {
            rtf += Sentence(rng) + " " + Sentence(rng) + "\\par\r\n";
        }
    }
    if (withPicture) {
        const std::string png = NoisePng(rng, pictureBytes);
        static const char hex[] = "0123456789abcdef";
        const int height = PictureHeight(pictureBytes);
        // The size goals are in twips at 15 per pixel, so the picture is shown at its pixel size.
        rtf += "{\\pict\\pngblip\\picw" + std::to_string(kPictureWidth) + "\\pich" + std::to_string(height) +
               "\\picwgoal" + std::to_string(kPictureWidth * 15) + "\\pichgoal" + std::to_string(height * 15) + "\r\n";
        // The PNG is written as lowercase hex, two characters per byte, with a line break after
        // every 64 bytes.
        for (std::size_t i = 0; i < png.size(); ++i) {
            rtf += hex[static_cast<unsigned char>(png[i]) >> 4];
            rtf += hex[static_cast<unsigned char>(png[i]) & 15];
            if (i % 64 == 63)
                rtf += "\r\n";
        }
        rtf += "}\\par\r\n";
    }
    // This closing brace is the last one in the body, which Inner relies on to find where the text
    // ends.
    rtf += "}\r\n";
    return rtf;
}

namespace {

// A journal table made anew at `path` (any file there is removed), open for rows.
struct NewJournal {
    // The two field references are initialized from table, so table must stay declared before
    // them.
    MemTable table{"tblJournal"};
    Field& date = table.AddField("JournalDate", FieldType::DateTime);
    Field& entry = table.AddField("JournalEntry", FieldType::Blob);

    explicit NewJournal(const std::string& path)
    {
        // Any old file is removed first so CreateTable starts an empty journal; remove's result is
        // ignored, so a missing file is no obstacle.
        std::remove(path.c_str());
        table.SetFileName(path);
        table.SetIndexFieldNames("JournalDate");
        table.CreateTable();
        table.Open();
        table.SetLogChanges(false);
    }
};

// A journal of the benchmarks that ends today, kept in `folder` as "journal-KIND-until-DATE.cds"
// and made by `make(path, today)` the first time it is asked for on a day.
std::string JournalUntilToday(const std::string& folder, const char* kind,
                              const std::function<void(const std::string&, const CivilDate&)>& make)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const CivilDate today{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    char name[96];
    // The name carries today's local date, so a journal is made once per day; files from earlier
    // days stay in the folder.
    std::snprintf(name, sizeof name, "/journal-%s-until-%04d-%02d-%02d.cds", kind, today.year, today.month, today.day);
    std::filesystem::create_directories(folder);
    const std::string path = folder + name;
    // An existing file is reused as it is, without any check of its contents.
    if (!std::filesystem::exists(path))
        make(path, today);
    return path;
}

} // namespace

void GenerateJournal(const std::string& path, const JournalShape& shape)
{
    NewJournal journal(path);
    MemTable& table = journal.table;
    Field& date = journal.date;
    Field& entry = journal.entry;

    // Mostly in date order; about one day in ten is written some weeks later.
    std::mt19937_64 rng(shape.seed);
    // Day index d lands days - 1 - d days before lastDay, so the last index falls on lastDay
    // itself; with 7300 days, index 0 is 7299 days earlier.
    const double last = EncodeEntryDate(shape.lastDay);
    std::vector<std::pair<int, int>> order; // (position, day index)
    for (int d = 0; d < shape.days; ++d)
        order.emplace_back(rng() % 10 == 0 ? d + static_cast<int>(rng() % 60) : d, d);
    std::stable_sort(order.begin(), order.end());

    for (const auto& [position, d] : order) {
        (void)position;
        // Pictures go on indices divisible by pictureEvery, counted from the first day; zero or
        // less means no pictures.
        const bool picture = shape.pictureEvery > 0 && d % shape.pictureEvery == 0;
        table.Insert();
        date.SetAsDateTime(last - (shape.days - 1 - d));
        // Each day's seed comes from the journal seed and the day index alone, so a day's text
        // does not depend on the order in which days are inserted.
        entry.LoadFromStream(MemoryStream(GenerateBody(shape.seed * 1000003u + static_cast<std::uint64_t>(d), picture,
                                                       shape.pictureBytes)));
        table.Post();
    }
    table.Close();
}

namespace {

// The text between the header of a generated body and its closing brace, and the header.
constexpr std::string_view kBodyStart = "\\viewkind4\\uc1";

// Keeps what follows the header up to the last closing brace, which drops only the brace that
// closes the document; a picture group inside the body stays whole.
std::string Inner(const std::string& body)
{
    const std::size_t start = body.find(kBodyStart) + kBodyStart.size();
    return body.substr(start, body.rfind('}') - start);
}

// Everything up to and including the marker, font and colour tables among it, which the later
// bodies joined by GenerateEntry share.
std::string Header(const std::string& body)
{
    return body.substr(0, body.find(kBodyStart) + kBodyStart.size());
}

} // namespace

std::string GenerateEntry(std::size_t bytes, int pictureBytes)
{
    std::string entry;
    // Bodies with seeds 1, 2, 3 and on are joined until the text reaches bytes; only the first
    // keeps its header, the rest add their inner text, and one closing brace ends the whole.
    for (std::uint64_t seed = 1; entry.size() < bytes; ++seed) {
        const std::string day = GenerateBody(seed, pictureBytes > 0, pictureBytes);
        entry += entry.empty() ? Header(day) + Inner(day) : Inner(day);
    }
    return entry + "}\r\n";
}

namespace {

// A JPEG of random pixels: noise does not compress, so its size follows its pixel count.
std::string NoiseJpeg(std::mt19937_64& rng, int width, int height)
{
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output buffer itself and sets out and size as compression finishes;
    // the bytes are copied into a string before the buffer is freed.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Smooth noise, as photos are: a walk rather than independent pixels.
        int r = 128, g = 128, b = 128;
        for (std::size_t x = 0; x < row.size(); x += 3) {
            const std::uint64_t v = rng();
            r = std::clamp(r + static_cast<int>(v & 63) - 32, 0, 255);
            g = std::clamp(g + static_cast<int>((v >> 8) & 63) - 32, 0, 255);
            b = std::clamp(b + static_cast<int>((v >> 16) & 63) - 32, 0, 255);
            row[x] = static_cast<unsigned char>(r);
            row[x + 1] = static_cast<unsigned char>(g);
            row[x + 2] = static_cast<unsigned char>(b);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string jpeg(reinterpret_cast<const char*>(out), size);
    std::free(out);
    return jpeg;
}

std::string PhotoBody(std::mt19937_64& rng, int photoBytes)
{
    // About 0.36 bytes a pixel at quality 75 for this noise; 4:3 like a camera's.
    const int width = std::max(64, static_cast<int>(std::sqrt(photoBytes / 0.36 * 4 / 3)));
    // For 1000000 bytes the width is the square root of 1000000 / 0.36 * 4 / 3, i.e. 1924 pixels,
    // and the height 1443; the 480-pixel display width then gives 480 * 1443 / 1924 = 360 pixels
    // of display height, both goals in twips.
    const int height = width * 3 / 4;
    const std::string jpeg = NoiseJpeg(rng, width, height);
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\r\n"
                      "\\viewkind4\\uc1\\pard\\f0\\fs22 " +
                      Sentence(rng) + " " + Sentence(rng) + "\\par\r\n";
    // Shown 480 pixels wide, as a photo that fits the page.
    rtf += "{\\pict\\jpegblip\\picw" + std::to_string(width) + "\\pich" + std::to_string(height) + "\\picwgoal" +
           std::to_string(480 * 15) + "\\pichgoal" + std::to_string(480 * height / width * 15) + "\r\n";
    // Room for two hex characters per byte, a line break pair every 64 bytes and the closing text,
    // so the loop below does not reallocate.
    rtf.reserve(rtf.size() + jpeg.size() * 2 + jpeg.size() / 32 + 16);
    static const char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < jpeg.size(); ++i) {
        rtf += hex[static_cast<unsigned char>(jpeg[i]) >> 4];
        rtf += hex[static_cast<unsigned char>(jpeg[i]) & 15];
        if (i % 64 == 63)
            rtf += "\r\n";
    }
    // Closes the picture group, ends its paragraph and closes the document.
    return rtf + "}\\par\r\n}\r\n";
}

} // namespace

void GeneratePhotoJournal(const std::string& path, int days, const CivilDate& lastDay, int photoBytes,
                          std::uint64_t seed)
{
    NewJournal journal(path);
    MemTable& table = journal.table;
    Field& date = journal.date;
    Field& entry = journal.entry;
    // One generator runs through all days, so each day's photo depends on the days drawn before it
    // and the whole journal on the seed.
    std::mt19937_64 rng(seed);
    const double last = EncodeEntryDate(lastDay);
    for (int d = 0; d < days; ++d) {
        table.Insert();
        date.SetAsDateTime(last - (days - 1 - d));
        entry.LoadFromStream(MemoryStream(PhotoBody(rng, photoBytes)));
        table.Post();
    }
    table.Close();
}

std::string PhotoJournalUntilToday(const std::string& folder)
{
    // 1825 days with a photo each; the call leaves photo size and seed at their defaults.
    return JournalUntilToday(folder, "photos",
                             [](const std::string& path, const CivilDate& today) { GeneratePhotoJournal(path, 1825, today); });
}

std::string TwentyYearJournalUntilToday(const std::string& folder)
{
    return JournalUntilToday(folder, "20y", [](const std::string& path, const CivilDate& today) {
        JournalShape shape;
        // 7300 days with a picture on every tenth, starting with the first; seed and picture size
        // stay at the shape's defaults.
        shape.days = 7300;
        shape.pictureEvery = 10;
        shape.lastDay = today;
        GenerateJournal(path, shape);
    });
}

void EncryptJournal(const std::string& journal, const std::string& settings, const std::string& password)
{
    // One key serves both files written below.
    const std::shared_ptr<const SealKey> key = SealKey::DeriveNew(password);
    // The table is declared with the same two fields GenerateJournal writes, opened from the plain
    // file and written back over the same path sealed with the key.
    MemTable table("tblJournal");
    table.AddField("JournalDate", FieldType::DateTime);
    table.AddField("JournalEntry", FieldType::Blob);
    table.SetFileName(journal);
    table.Open();
    table.SetSealKey(key);
    table.WriteCopy(journal);
    table.Close();
    // The settings table is created with its four fields and no rows, then written sealed with the
    // same key as the journal.
    MemTable empty("tblPassword");
    empty.AddField("Password", FieldType::String, 20);
    empty.AddField("FontName", FieldType::String, 50);
    empty.AddField("FontSize", FieldType::Integer);
    empty.AddField("FontColor", FieldType::Integer);
    empty.SetFileName(settings);
    empty.CreateTable();
    empty.Open();
    empty.SetSealKey(key);
    empty.WriteCopy(settings);
    empty.Close();
}

} // namespace quill::bench
