/*
 * Moves whole documents in and out of the editor, choosing plain or rich text by the ".txt"
 * suffix. Plain text is decoded by its byte-order mark, or as UTF-8 with windows-1252 as fallback.
 * It is given "\n" line ends and handed to the editor as little-endian UTF-16 in Unicode stream
 * mode. Other files pass through in the editor's stream format. Export goes through ReplaceFile.
 */
#include "editor/import_export.h"

#include "platform/richedit/richedit.h"
#include "storage/fileio.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

namespace quill {

namespace {

// encodeName gives the path in the file system's local 8-bit encoding, the form the file functions
// take.
std::string LocalPath(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

bool StartsWith(std::string_view bytes, std::string_view mark)
{
    return bytes.substr(0, mark.size()) == mark;
}

QString Decode(QStringDecoder::Encoding encoding, std::string_view bytes)
{
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

// The text as UTF-16, as the editor reads plain text.
std::string Utf16Bytes(const QString& text)
{
    // Two bytes per UTF-16 code unit; the size counts units, so a surrogate pair takes four bytes.
    std::string bytes(static_cast<std::size_t>(text.size()) * 2, '\0');
    qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

} // namespace

bool IsPlainTextFile(const QString& path)
{
    return QFileInfo(path).suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0;
}

QString DecodeTextFile(std::string_view bytes)
{
    QString text;
    if (StartsWith(bytes, "\xEF\xBB\xBF")) {
        text = Decode(QStringDecoder::Utf8, bytes.substr(3));
    } else if (StartsWith(bytes, "\xFF\xFE")) {
        text = Decode(QStringDecoder::Utf16LE, bytes.substr(2));
    } else if (StartsWith(bytes, "\xFE\xFF")) {
        text = Decode(QStringDecoder::Utf16BE, bytes.substr(2));
    } else {
        // If any byte sequence is invalid UTF-8, the whole file is decoded again as windows-1252
        // rather than keeping replacement characters.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
        if (utf8.hasError())
            text = QStringDecoder("windows-1252").decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }
    // CRLF is replaced first so it becomes one "\n", not two; then lone CRs follow. "a\r\nb\rc"
    // becomes "a\nb\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return text;
}

std::string EncodeTextFile(const QString& text)
{
    return (text + u'\n').toStdString();
}

void ImportDocument(RichEdit& editor, const QString& path)
{
    const Bytes bytes = ReadWholeFile(LocalPath(path));
    if (IsPlainTextFile(path)) {
        // Unicode stream mode is set before ReplaceAll, so the UTF-16 bytes are read in it.
        editor.SetStreamMode(smUnicode);
        editor.ReplaceAll(Utf16Bytes(DecodeTextFile(bytes.view())), sfPlainText);
    } else {
        editor.ReplaceAll(bytes.view(), editor.StreamFormat());
    }
    editor.SetModified(true);
}

void ExportDocument(const RichEdit& editor, const QString& path)
{
    const std::string bytes = IsPlainTextFile(path) ? EncodeTextFile(editor.Text()) : editor.StreamOut(editor.StreamFormat());
    ReplaceFile(LocalPath(path), {bytes});
}

} // namespace quill
