/*
 * Reads and updates a settings file of bracketed sections and key=value lines, kept in memory as
 * the file's raw bytes. The constructor loads the bytes once. Each read or write scans them line
 * by line with Find, matching section and key names without regard to case. Values are decoded as
 * UTF-8 when the bytes are valid UTF-8, and otherwise through FromAnsi. A write changes a copy of
 * the bytes, saves it with ReplaceFile, and only then takes the copy as the new contents, so a
 * failed write leaves reads unchanged.
 */
#include "platform/inifile.h"

#include "platform/ansi.h"
#include "storage/fileio.h"

#include <QFile>
#include <QStringDecoder>

#include <stdexcept>
#include <vector>

namespace quill {

namespace {

// A line as a half-open byte range whose end stops before the line's terminator.
struct Line {
    qsizetype start; // offset of the line in the file
    qsizetype end;   // offset of its end, before "\r\n" or "\n"
};

// A final "\n" yields no extra empty line, and empty data yields none at all; for example "a\r\nb"
// gives {0,1} and {3,4}.
std::vector<Line> SplitLines(const QByteArray& data)
{
    std::vector<Line> lines;
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype next = data.indexOf('\n', start);
        const qsizetype stop = next < 0 ? data.size() : next;
        qsizetype end = stop;
        // A '\r' is dropped only when it sits directly before the '\n' or at the end of the data;
        // the end > start test keeps empty lines from indexing before their start.
        if (end > start && data[end - 1] == '\r')
            --end;
        lines.push_back({start, end});
        start = next < 0 ? data.size() : next + 1;
    }
    return lines;
}

QByteArray Trimmed(const QByteArray& data, Line line)
{
    return data.mid(line.start, line.end - line.start).trimmed();
}

bool IsUtf8(const QByteArray& bytes)
{
    // The text is decoded and then discarded: hasError is only meaningful once decode has run.
    // Empty bytes count as UTF-8.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes); // the conversion runs here
    return !decoder.hasError();
}

// Files the earlier program wrote are 8-bit windows-1252; ours are UTF-8.
QString Decode(const QByteArray& bytes)
{
    return IsUtf8(bytes) ? QString::fromUtf8(bytes) : FromAnsi(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

// The file's current bytes decide the encoding, so an 8-bit file stays 8-bit while ToAnsi can
// represent the text, and falls back to UTF-8 when it cannot. An empty file is written as UTF-8.
QByteArray Encode(const QString& text, const QByteArray& file)
{
    if (!IsUtf8(file))
        if (const auto ansi = ToAnsi(text))
            return QByteArray(ansi->data(), static_cast<qsizetype>(ansi->size()));
    return text.toUtf8();
}

// Where a key's value lies in the file, and where its section ends.
struct Location {
    bool sectionFound = false;
    qsizetype sectionEnd = -1; // end of the section's last non-blank line
    bool keyFound = false;
    qsizetype valueStart = -1;
    qsizetype valueEnd = -1;
};

Location Find(const QByteArray& data, const QString& section, const QString& key)
{
    Location where;
    bool inSection = false;
    for (const Line& line : SplitLines(data)) {
        const QByteArray text = Trimmed(data, line);
        if (text.startsWith('[')) {
            const qsizetype close = text.indexOf(']');
            // The name is whatever lies between '[' and the first ']', or the rest of the line
            // when there is no ']'; for "[ab]", close is 3 and mid(1, 2) gives "ab".
            const QString name = Decode(text.mid(1, close < 0 ? -1 : close - 1)).trimmed();
            // Every header resets inSection, so a later section with the same name is searched as
            // well.
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            // sectionEnd starts at the header's own end, so a key added to an empty section goes
            // directly under its header.
            if (inSection && !where.sectionFound) {
                where.sectionFound = true;
                where.sectionEnd = line.end;
            }
            continue;
        }
        // Blank lines do not move sectionEnd, so an added key lands after the section's last
        // non-blank line and ahead of any blank lines that follow it. Comment lines do move it.
        if (!inSection || text.isEmpty())
            continue;
        where.sectionEnd = line.end;
        // After the first matching key the loop keeps going, but only to extend sectionEnd.
        if (text.startsWith(';') || where.keyFound)
            continue;
        // The search for '=' runs over the whole data, so a hit past line.end belongs to a later
        // line and means this line has no '='.
        const qsizetype equals = data.indexOf('=', line.start);
        if (equals < 0 || equals >= line.end)
            continue;
        if (Decode(data.mid(line.start, equals - line.start)).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        where.keyFound = true;
        where.valueStart = equals + 1;
        where.valueEnd = line.end;
    }
    return where;
}

} // namespace

// A missing or unreadable file leaves data_ empty, and every read then returns its default.
IniFile::IniFile(QString path) : path_(std::move(path))
{
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly))
        data_ = file.readAll();
}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const Location where = Find(data_, section, key);
    if (!where.keyFound)
        return defaultValue;
    QString value = Decode(data_.mid(where.valueStart, where.valueEnd - where.valueStart)).trimmed();
    // After trimming, one pair of surrounding quotes is removed; a lone '"' is kept as it stands.
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        value = value.mid(1, value.size() - 2);
    return value;
}

// A missing key, an empty value or text that does not parse all give defaultValue. "$1F" and
// "0x1F" are read in hex as unsigned, so both give 31, and "$FFFFFFFF" gives -1.
int IniFile::ReadInteger(const QString& section, const QString& key, int defaultValue) const
{
    const QString text = ReadString(section, key, QString());
    bool ok = false;
    int value = 0;
    if (text.startsWith('$'))
        value = static_cast<int>(text.mid(1).toUInt(&ok, 16));
    else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = static_cast<int>(text.mid(2).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    return ok ? value : defaultValue;
}

void IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    // New line breaks copy the file's style: CRLF when the file already contains one or is empty,
    // LF otherwise.
    const QByteArray newline = data_.contains("\r\n") || data_.isEmpty() ? QByteArray("\r\n") : QByteArray("\n");
    const QByteArray encodedValue = Encode(value, data_);
    QByteArray updated = data_;
    const Location where = Find(data_, section, key);
    if (where.keyFound) {
        updated.replace(where.valueStart, where.valueEnd - where.valueStart, encodedValue);
    } else if (where.sectionFound) {
        // Inserting at sectionEnd puts the break before the new line, and the old line's
        // terminator then closes it.
        updated.insert(where.sectionEnd, newline + Encode(key, data_) + '=' + encodedValue);
    } else {
        // When the section is new it is appended after one blank line; an empty file with newline
        // CRLF becomes "[s]\r\nk=v\r\n".
        if (!updated.isEmpty() && !updated.endsWith('\n'))
            updated += newline;
        if (!updated.isEmpty() && !updated.endsWith(newline + newline) && updated != newline)
            updated += newline;
        updated += '[' + Encode(section, data_) + ']' + newline + Encode(key, data_) + '=' + encodedValue + newline;
    }
    try {
        ReplaceFile(path_.toStdString(), {std::string_view(updated.constData(), static_cast<std::size_t>(updated.size()))});
    } catch (const std::exception& e) {
        // The system's reason (or the disk's room) follows the file's name, after a blank line.
        const std::string failure = e.what();
        // Only the part from the first blank line of the failure text on is kept, behind this
        // file's name.
        const auto reason = failure.find("\n\n");
        throw std::runtime_error("Unable to write to " + path_.toStdString() +
                                 (reason == std::string::npos ? std::string() : failure.substr(reason)));
    }
    // This runs only after ReplaceFile returns, which keeps data_ matching the file on disk.
    data_ = updated;
}

void IniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    // The number is always written in decimal, so a value read from "$1F" is written back as 31.
    WriteString(section, key, QString::number(value));
}

} // namespace quill
