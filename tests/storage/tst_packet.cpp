// The table packet, byte for byte: what the program writes, what it reads, and what it
// refuses.
#include "tables.h"

#include "storage/blob.h"
#include "storage/errors.h"
#include "storage/fileio.h"
#include "storage/packet.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

using namespace quill;

namespace {

// Bytes in a buffer of exactly their size, so that a read past the end is caught.
Bytes Exact(const QByteArray& data)
{
    // The buffer holds at least one byte even for empty input, so there is always a real
    // allocation; only data.size() bytes count, so any read at or past the end lands outside them.
    auto buffer = std::shared_ptr<char[]>(new char[static_cast<std::size_t>(std::max<qsizetype>(data.size(), 1))]);
    std::memcpy(buffer.get(), data.constData(), static_cast<std::size_t>(data.size()));
    const char* p = buffer.get();
    // The aliasing constructor makes the Bytes share ownership of the whole buffer while pointing
    // at its first byte, so the data lives as long as any Bytes made from it.
    return Bytes(std::shared_ptr<const void>(buffer, buffer.get()), p, static_cast<std::size_t>(data.size()));
}

// Only visible rows are written by default, the way the table saves. allRows keeps deleted rows
// too, so every stored row can be compared. The pointers point into packet.rows and are used
// before packet can go away.
QByteArray Written(const Packet& packet, bool allRows = false)
{
    std::vector<const Row*> rows;
    for (const Row& row : packet.rows)
        if (allRows || row.visible())
            rows.push_back(&row);
    const std::string bytes = WritePacket(packet.columns, packet.tableAttributes, rows).str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Builds packets by hand, little-endian.
struct PacketBuilder {
    QByteArray bytes;
    PacketBuilder& u8(int v) { bytes.append(static_cast<char>(v)); return *this; }
    PacketBuilder& u16(int v) { return u8(v & 0xFF).u8((v >> 8) & 0xFF); }
    // The low half goes first, then the high half, so u32(0x00010004) appends 04 00 01 00.
    PacketBuilder& u32(quint32 v) { return u16(static_cast<int>(v & 0xFFFF)).u16(static_cast<int>(v >> 16)); }
    PacketBuilder& raw(const QByteArray& b) { bytes.append(b); return *this; }
    // The length is a single byte, so names must be under 256 bytes for the builder to stay
    // faithful.
    PacketBuilder& name(const QByteArray& n) { return u8(static_cast<int>(n.size())).raw(n); }
    PacketBuilder& header(int columns, quint32 rows, quint32 flags = 1)
    {
        // The layout is magic, two version words at offsets 4 and 6, a word at 8, the column count
        // at 12, the row count at 14, flags at 18 and a two-byte word at 22: 24 bytes in all. The
        // tests below patch bytes at these offsets.
        return u32(0xBDE01996).u16(1).u16(0).u32(24).u16(columns).u32(rows).u32(flags).u16(0);
    }
};

// data is taken by value, so the caller's array is left unchanged and each test row gets its own
// patched copy.
QByteArray WithByte(QByteArray data, int offset, char value)
{
    data[offset] = value;
    return data;
}

// Copies a row so that it outlives the window it was read from.
Row Owned(const Row& row)
{
    Row copy;
    copy.status = row.status;
    for (const Value& v : row.values)
        copy.values.push_back(Value{v.nullBits, Bytes(v.bytes.str()), nullptr});
    return copy;
}

// Reads a packet file row by row, as a one-pass reader does, into a whole packet.
Packet Streamed(const QString& path)
{
    PacketStream stream(path.toStdString());
    Packet packet;
    packet.columns = stream.columns();
    packet.tableAttributes = stream.tableAttributes();
    // One Row is filled again on each call to Next, so each one is copied with Owned before the
    // next read.
    Row row;
    while (stream.Next(row))
        packet.rows.push_back(Owned(row));
    return packet;
}

// The status the row-by-row reader fails with on `data` in a file; 0 when it reads it.
quint16 StreamStatus(const QByteArray& data, const QString& path)
{
    // 0xFFFF stands apart from 0 and from every status the tests expect, so a failed write can
    // never pass as a reader's result.
    if (!WriteFile(path, data))
        return 0xFFFF;
    try {
        // Only the exception matters here; the packet that was read is thrown away.
        Streamed(path);
    } catch (const PacketError& e) {
        return static_cast<quint16>(e.status());
    }
    return 0;
}

// Reads a packet file as the table opens it: every value from its first byte left in the
// file, to be read when asked for.
Packet Lazily(const QString& path)
{
    return ReadPacketLazily(OpenByteSource(path.toStdString(), nullptr), 1);
}

// The status the lazy reader fails with on `data` in a file; 0 when it reads it.
quint16 LazyStatus(const QByteArray& data, const QString& path)
{
    if (!WriteFile(path, data))
        return 0xFFFF;
    try {
        Lazily(path);
    } catch (const PacketError& e) {
        return static_cast<quint16>(e.status());
    }
    return 0;
}

quint16 Status(const QByteArray& data)
{
    try {
        ReadPacket(Exact(data));
    } catch (const PacketError& e) {
        return static_cast<quint16>(e.status());
    }
    return 0;
}

} // namespace

class TestPacket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // init runs before every test function, but dir_ is made once for the object, so files written
    // by earlier tests are still in the same directory.
    void init() { QVERIFY(dir_.isValid()); }

    // The metadata of both tables never changes: every file starts with these bytes.
    void emptyTablesAreTheKnownBytes_data()
    {
        QTest::addColumn<bool>("settings");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("Settings.cds, 119 bytes")
            << true
            << Hex("96 19 E0 BD 01 00 00 00 18 00 00 00 04 00 00 00 00 00 03 00 00 00 77 00"
                   "08 50 61 73 73 77 6F 72 64 01 00 49 00 00 00 01 00 05 57 49 44 54 48 02 00 02 00 14 00"
                   "08 46 6F 6E 74 4E 61 6D 65 01 00 49 00 00 00 01 00 05 57 49 44 54 48 02 00 02 00 32 00"
                   "08 46 6F 6E 74 53 69 7A 65 04 00 01 00 00 00 00 00"
                   "09 46 6F 6E 74 43 6F 6C 6F 72 04 00 01 00 00 00 00 00"
                   "00 00");
        QTest::newRow("Journal.cds, 88 bytes")
            << false
            << Hex("96 19 E0 BD 01 00 00 00 18 00 00 00 02 00 00 00 00 00 03 00 00 00 58 00"
                   "0B 4A 6F 75 72 6E 61 6C 44 61 74 65 08 00 08 00 00 00 00 00"
                   "0C 4A 6F 75 72 6E 61 6C 45 6E 74 72 79 04 00 4B 00 00 00 01 00"
                   "07 53 55 42 54 59 50 45 02 00 49 00 07 00 42 69 6E 61 72 79 00"
                   "00 00");
    }
    void emptyTablesAreTheKnownBytes()
    {
        QFETCH(bool, settings);
        QFETCH(QByteArray, expected);
        const QString path = dir_.filePath("t.cds");
        // Only one of the two owners is filled. table points into it and stays valid until the end
        // of the function.
        std::unique_ptr<SettingsTable> s;
        std::unique_ptr<JournalTable> j;
        MemTable* table;
        if (settings) {
            s = std::make_unique<SettingsTable>(path);
            table = &s->table;
        } else {
            j = std::make_unique<JournalTable>(path);
            table = &j->table;
        }
        table->CreateTable();
        // The packet is written with no table attributes and no rows, so only the column metadata
        // is compared.
        const std::string bytes = WritePacket(table->Columns(), {}, {}).str();
        QCOMPARE(QByteArray::fromStdString(bytes), expected);
        // Checking the sample file too keeps the sample files in line with what the program
        // writes.
        QCOMPARE(expected, Sample(settings ? "cds/settings-empty.cds" : "cds/journal-empty.cds"));
    }

    // The settings row the settings window posts: an untouched password stays unassigned,
    // an empty one typed in is stored as an empty text.
    void settingsRowBytes_data()
    {
        QTest::addColumn<bool>("assignEmptyPassword");
        QTest::addColumn<QByteArray>("row");
        QTest::newRow("password unassigned, 135 bytes") << false << Hex("00 02 05 41 72 69 61 6C 0B 00 00 00 00 00 00 00");
        // Each row's byte count is the 119-byte empty file plus the row: 16 row bytes give 135 and
        // 18 give 137. An assigned empty password costs two more bytes than an unassigned one.
        QTest::newRow("empty password, 137 bytes") << true << Hex("00 00 01 00 05 41 72 69 61 6C 0B 00 00 00 00 00 00 00");
    }
    void settingsRowBytes()
    {
        QFETCH(bool, assignEmptyPassword);
        QFETCH(QByteArray, row);
        const QString path = dir_.filePath(QString("Settings-%1.cds").arg(assignEmptyPassword));
        {
            SettingsTable s(path);
            OpenLikeTheProgram(s.table);
            s.table.Insert();
            if (assignEmptyPassword)
                s.Password.SetAsString("");
            s.FontName.SetAsString("Arial");
            s.FontSize.SetAsInteger(11);
            s.FontColor.SetAsInteger(0);
            s.table.Post();
            s.table.Close();
        }
        // Offset 14 is the low byte of the row count in the header, so the expected file is the
        // empty file with one row announced, followed by the row bytes.
        QByteArray expected = WithByte(Sample("cds/settings-empty.cds"), 14, 1) + row;
        QCOMPARE(ReadFile(path), expected);
        // Only the unassigned case has a sample file of its own.
        if (!assignEmptyPassword)
            QCOMPARE(ReadFile(path), Sample("cds/settings-arial-11.cds"));

        SettingsTable again(path);
        OpenLikeTheProgram(again.table);
        // An unassigned password and an empty one both read back as an empty string, so only the
        // bytes on disk tell them apart.
        QCOMPARE(again.Password.AsString(), std::string());
        QCOMPARE(again.FontName.AsString(), std::string("Arial"));
        QCOMPARE(again.FontSize.AsInteger(), 11);
    }

    void oneJournalEntryIsTheKnownBytes()
    {
        const QString path = dir_.filePath("Journal.cds");
        {
            JournalTable j(path);
            OpenLikeTheProgram(j.table);
            j.table.Insert();
            j.JournalDate.SetAsDateTime(kDay20100908);
            j.JournalEntry.LoadFromStream(MemoryStream("{\\rtf1}"));
            j.table.Post();
            j.table.Close();
        }
        // The row bytes are followed by the seven characters of the text loaded into the body
        // field.
        const QByteArray expected = WithByte(Sample("cds/journal-empty.cds"), 14, 1) +
                                    Hex("00 00 00 00 C2 FB 02 D7 CC 42 07 00 00 00") + "{\\rtf1}";
        QCOMPARE(ReadFile(path), expected);
        QCOMPARE(expected, Sample("cds/journal-one-entry.cds"));
    }

    // Files written by the earlier program come back byte for byte when nothing is left out.
    void samplesRoundTrip_data()
    {
        QTest::addColumn<QString>("file");
        for (const char* f : {"journal-empty.cds", "journal-one-entry.cds", "settings-arial-11.cds", "settings-empty.cds"})
            QTest::newRow(f) << QString::fromLatin1(f);
    }
    void samplesRoundTrip()
    {
        QFETCH(QString, file);
        const QByteArray data = Sample("cds/" + file);
        // Written leaves out invisible rows. The comparison can only hold because none of these
        // samples has a deleted row.
        QCOMPARE(Written(ReadPacket(Exact(data))), data);
    }

    // A deleted row (status 0x02) is stored but not visible, and left out when the table is
    // written again; the other rows keep their order and bytes.
    void invisibleRowsAreLeftOutWhenWritten()
    {
        const QByteArray data = Sample("cds/journal-samples.cds");
        const Packet packet = ReadPacket(Exact(data));
        // Of the nine stored rows, the check just below expects exactly one to be invisible.
        QCOMPARE(packet.rows.size(), std::size_t(9));
        const auto invisible = std::count_if(packet.rows.begin(), packet.rows.end(), [](const Row& r) { return !r.visible(); });
        QCOMPARE(invisible, 1);
        // Its body was stored with length 0, which reads as a cleared value.
        QCOMPARE(packet.rows[4].status, std::uint8_t(kStatusDeleted));
        QCOMPARE(packet.rows[4].values[1].nullBits, std::uint8_t(kCleared));

        // Writing drops the deleted row, so reading the result again gives eight rows.
        const Packet again = ReadPacket(Exact(Written(packet)));
        QCOMPARE(again.rows.size(), std::size_t(8));
        std::vector<Row> visible;
        std::copy_if(packet.rows.begin(), packet.rows.end(), std::back_inserter(visible), [](const Row& r) { return r.visible(); });
        // Values are compared in order, so the visible rows must keep their relative order after
        // the rewrite.
        for (std::size_t i = 0; i < visible.size(); ++i)
            QVERIFY(again.rows[i].values == visible[i].values);
    }

    void rejectedPackets_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("status");
        const QByteArray journal = Sample("cds/journal-empty.cds");
        QTest::newRow("text") << QByteArray("Dear diary") << 0x4005;
        QTest::newRow("XML form") << QByteArray("  \r\n<?xml version=\"1.0\"?><DATAPACKET Version=\"2.0\"/>") << 0x4005;
        // Each case below patches one or two bytes of the empty journal sample, or builds a header
        // by hand. Offsets 4 and 6 are the two version words in the header layout used by
        // PacketBuilder.
        QTest::newRow("version word 1 is 4") << WithByte(journal, 4, 4) << 0x4005;
        QTest::newRow("version word 2 is 4") << WithByte(journal, 6, 4) << 0x4005;
        // Offset 18 is the low byte of the flags word.
        QTest::newRow("no column descriptors") << WithByte(journal, 18, 2) << 0x4003;
        // A header that announces zero columns, followed by a zero count of table attributes.
        QTest::newRow("no column") << PacketBuilder().header(0, 0).u16(0).bytes << 0x4005;
        QTest::newRow("array column") << WithByte(journal, 38, 0x88) << 0x2710;
        QTest::newRow("composite column") << WithByte(journal, 38, 0x0C) << 0x2710;
        QTest::newRow("unknown base type") << WithByte(journal, 38, 0x30) << 0x2710;
        QTest::newRow("composite flag") << WithByte(journal, 39, 0x01) << 0x2710;
        // The low byte of the row count is set to 1, but the file ends right after its metadata.
        QTest::newRow("rows announced, none there") << WithByte(journal, 14, 1) << 0x4005;
        // Bytes 14 and 17 become FF, so the row count is FF 00 00 FF, which is 0xFF0000FF
        // (4,278,190,335 rows) in an 88-byte file.
        QTest::newRow("four billion rows in a short file") << WithByte(WithByte(journal, 17, '\xFF'), 14, '\xFF') << 0x4005;
        // The word at offset 8 goes from 24 to 24 + 0x4000 = 16,408, far past the end of the
        // 88-byte file.
        QTest::newRow("header offset past the end") << WithByte(journal, 9, 0x40) << 0x4005;
    }
    void rejectedPackets()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, status);
        // All three readers must fail with the same status, so none of them may be more lenient
        // than the others.
        QCOMPARE(Status(data), status);
        QCOMPARE(StreamStatus(data, path("packet.cds")), status);
        QCOMPARE(LazyStatus(data, path("lazy.cds")), status);
    }

    void statusCodeIsShownInTheText()
    {
        try {
            // The string literal becomes a QByteArray here. Its bytes match no valid packet
            // header.
            ReadPacket(Exact("not a packet"));
            QFAIL("accepted");
        } catch (const PacketError& e) {
            // Reading "not a packet" gives status 0x4005, and the message text includes that
            // status in hexadecimal.
            QCOMPARE(QString(e.what()), QString("Invalid data packet (0x4005)"));
        }
    }

    // Every packet cut short fails: none is read past its end (the sanitizers watch).
    void truncatedPacketsFail()
    {
        for (const char* file : {"cds/journal-samples.cds", "cds/settings-arial-11.cds", "cds/journal-one-entry.cds"}) {
            const QByteArray data = Sample(file);
            // Every prefix from zero bytes up to one byte short of the full file is tried, so each
            // field boundary gets cut at least once.
            for (qsizetype length = 0; length < data.size(); ++length) {
                const quint16 status = Status(data.left(length));
                // The same cut.cds file is overwritten for each length and each reader.
                const quint16 streamed = StreamStatus(data.left(length), path("cut.cds"));
                const quint16 lazily = LazyStatus(data.left(length), path("cut.cds"));
                if (status != 0x4005 || streamed != 0x4005 || lazily != 0x4005)
                    QFAIL(qPrintable(QString("%1 cut at %2 gave %3, read row by row %4, lazily %5")
                                         .arg(file).arg(length).arg(status, 0, 16).arg(streamed, 0, 16).arg(lazily, 0, 16)));
            }
        }
    }

    // Read row by row from its file, a packet gives what reading it whole gives, also when
    // its header or a row is longer than the reader's window.
    void rowByRowReadsWhatTheWholeReadReads_data()
    {
        QTest::addColumn<QByteArray>("data");
        for (const char* f : {"journal-empty.cds", "journal-one-entry.cds", "journal-samples.cds", "settings-arial-11.cds"})
            QTest::newRow(f) << Sample(QString("cds/") + f);

        Packet large = ReadPacket(Exact(Sample("cds/journal-samples.cds")));
        std::vector<Row> rows = large.rows;
        // Each added row is a copy of the second sample row with its second value replaced by a
        // run of one letter. For example, 300,000 % 26 is 12, so that run is 300,000 'm's, and 7
        // gives seven 'h's.
        for (const std::size_t size : {std::size_t(300'000), std::size_t(7), std::size_t(1'500'000), std::size_t(40'000)}) {
            Row row = rows[1];
            row.values[1] = Value{kNotNull, Bytes(std::string(size, static_cast<char>('a' + size % 26))), nullptr};
            rows.push_back(row);
        }
        large.rows = rows;
        // There are 9 sample rows plus 4 large ones, which makes 13. Forty more copies are
        // appended, for 13 × 41 = 533 rows in all, with the large values spread through the file.
        for (int copy = 0; copy < 40; ++copy)
            large.rows.insert(large.rows.end(), rows.begin(), rows.end());
        QTest::newRow("rows longer than the window") << Written(large, true);

        Packet header = ReadPacket(Exact(Sample("cds/journal-samples.cds")));
        // A single table attribute of over 300,000 bytes makes the metadata alone larger than the
        // reader's window.
        header.tableAttributes.push_back(Attribute{"NOTE", 0x00490004, Bytes(std::string("\xE0\x93\x04\x00", 4) + std::string(300'000, 'n'))});
        QTest::newRow("header longer than the window") << Written(header, true);
    }
    void rowByRowReadsWhatTheWholeReadReads()
    {
        QFETCH(QByteArray, data);
        QVERIFY(WriteFile(path("packet.cds"), data));
        // The packet is compared after rewriting, not against the raw input, so each reader is
        // held to what a whole read gives.
        const QByteArray whole = Written(ReadPacket(Exact(data)), true);
        QCOMPARE(Written(Streamed(path("packet.cds")), true), whole);
        QCOMPARE(Written(Lazily(path("packet.cds")), true), whole);
    }

    // A file that fails to read as a packet leaves no file descriptor open.
    void rowByRowReadOfABadFileClosesIt()
    {
        QVERIFY(WriteFile(path("bad.cds"), "not a packet"));
        // The /proc/self/fd directory lists this process's open descriptors. The counts before and
        // after must match, so the failed read must close its file.
        const auto openFiles = [] { return QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size(); };
        const qsizetype before = openFiles();
        QCOMPARE(StreamStatus("not a packet", path("bad.cds")), quint16(0x4005));
        QCOMPARE(openFiles(), before);
    }

    void rowByRowReadOfAMissingFile()
    {
        try {
            Streamed(path("none.cds"));
            QFAIL("read");
        } catch (const TableError& e) {
            // A missing file fails with a TableError naming the path, not with a packet status.
            QCOMPARE(QString(e.what()), "Cannot open file " + path("none.cds"));
        }
    }

    void alternativeMagicSkipsTheVersionCheck()
    {
        QByteArray data = Sample("cds/journal-empty.cds");
        // The magic is replaced with different bytes and the first version word is set to 9. That
        // value would be rejected under the usual magic, but here the read succeeds.
        data.replace(0, 4, Hex("CD AB 00 00"));
        data[4] = 9;
        QCOMPARE(Status(data), quint16(0));
    }

    // Attributes the program does not know are carried; table attributes are written in
    // their fixed order, column attributes after the known ones.
    void carriedAttributesAreWrittenBackInOrder()
    {
        PacketBuilder in;
        in.header(1, 1);
        // The column is declared with two attributes: MINVALUE, followed by WIDTH.
        in.name("Note").u32(0x00490001).u16(0).u16(2);
        in.name("MINVALUE").u32(0x00010004).u32(7);
        in.name("WIDTH").u32(0x00020002).u16(10);
        // Three table attributes follow, deliberately out of the order in which they are written.
        in.u16(3);
        in.name("LCID").u32(0x00010004).u32(1033);
        in.name("CHANGE_LOG").u32(0x00820004).u32(0);
        in.name("DEFAULT_ORDER").u32(0x00820002).u32(1).u16(1);
        // The single row is two zero bytes and then a one-byte length with the text "hi".
        in.u8(0).u8(0).u8(2).raw("hi");

        const Packet packet = ReadPacket(Exact(in.bytes));
        // WIDTH is taken into the column's width field, so only MINVALUE is left among its carried
        // attributes.
        QCOMPARE(packet.columns[0].width, std::uint16_t(10));
        QCOMPARE(packet.columns[0].attributes.size(), std::size_t(1));

        PacketBuilder out;
        // The flags are written as 3 here, while the input header had 1.
        out.header(1, 1, 3);
        out.name("Note").u32(0x00490001).u16(0).u16(2);
        // On output, WIDTH comes before the carried MINVALUE.
        out.name("WIDTH").u32(0x00020002).u16(10);
        out.name("MINVALUE").u32(0x00010004).u32(7);
        out.u16(3);
        // The table attributes are written in a fixed order: DEFAULT_ORDER, then CHANGE_LOG, then
        // LCID.
        out.name("DEFAULT_ORDER").u32(0x00820002).u32(1).u16(1);
        out.name("CHANGE_LOG").u32(0x00820004).u32(0);
        out.name("LCID").u32(0x00010004).u32(1033);
        const int rowOffset = static_cast<int>(out.bytes.size());
        // The rows start at 24 + 13 (column) + 12 (WIDTH) + 17 (MINVALUE) + 2 (count) + 24 + 19 +
        // 13 (table attributes) = 124. That is under 256, so setting only the low byte of the word
        // at offset 22 is enough.
        out.bytes[22] = static_cast<char>(rowOffset);
        out.u8(0).u8(0).u8(2).raw("hi");
        QCOMPARE(Written(packet, true), out.bytes);
    }

    // Text longer than its column reads cut to the width; a width of 254 or more takes a
    // two-byte length prefix; an empty text is one zero byte; a blob of length 0 is null.
    void valueEncodings()
    {
        PacketBuilder in;
        in.header(2, 2);
        in.name("Short").u32(0x00490001).u16(0).u16(1).name("WIDTH").u32(0x00020002).u16(3);
        in.name("Body").u32(0x004B0004).u16(0).u16(0);
        in.u16(0);
        // The first row holds six characters in a column three wide, and then a body whose length
        // is 0.
        in.u8(0).u8(0).u8(6).raw("abcdef").u32(0);
        // The second row holds a text of length 1 whose only byte is zero, and then a two-byte
        // body.
        in.u8(0).u8(0).u8(1).u8(0).u32(2).raw("xy");
        const Packet packet = ReadPacket(Exact(in.bytes));
        // The text is cut to the column width of 3 when it is read.
        QCOMPARE(packet.rows[0].values[0].bytes.str(), std::string("abc"));
        QCOMPARE(packet.rows[0].values[1].nullBits, std::uint8_t(kCleared));
        // The single zero byte reads as an empty string that is not null.
        QCOMPARE(packet.rows[1].values[0].bytes.str(), std::string());
        QCOMPARE(packet.rows[1].values[0].nullBits, std::uint8_t(kNotNull));

        const QString path = dir_.filePath("wide.cds");
        MemTable table("tblWide");
        // A width of 300 is over 254, so the text takes a two-byte length prefix.
        Field& text = table.AddField("Text", FieldType::String, 300);
        table.SetFileName(path.toStdString());
        table.CreateTable();
        table.Insert();
        text.SetAsString(std::string(280, 'w') + "  ");
        table.Post();
        table.Close();
        const QByteArray data = ReadFile(path);
        // Offset 29 is after the 24-byte header, the one-byte name length and "Text", which puts
        // it at the column's type field.
        QCOMPARE(data.mid(24 + 5, 4), Hex("02 00 49 00"));
        // The file ends with the row's two leading bytes, a two-byte length of 0x0118 (280) and
        // the 280 letters, so the two trailing spaces are not stored.
        QVERIFY(data.endsWith(Hex("00 00 18 01") + QByteArray(280, 'w')));
    }

    // With a change log, every stored row is written back in record order with its status,
    // and the log itself unchanged; an edit replaces the row's values in place.
    void changeLogIsCarried()
    {
        PacketBuilder in;
        in.header(1, 3);
        in.name("Note").u32(0x00490001).u16(0).u16(0);
        in.u16(1);
        // CHANGE_LOG holds a count of 6 followed by six numbers. The expected output below keeps
        // them as they are.
        in.name("CHANGE_LOG").u32(0x00820004).u32(6).u32(3).u32(2).u32(8).u32(1).u32(0).u32(4);
        // The three rows carry three different status bytes.
        in.u8(0x04).u8(0).u8(3).raw("new");
        in.u8(0x01).u8(0).u8(3).raw("old");
        in.u8(0x08).u8(0).u8(3).raw("mod");
        const QString path = dir_.filePath("log.cds");
        QVERIFY(WriteFile(path, in.bytes));

        MemTable table("tblLog");
        Field& note = table.DeclareField("Note", FieldType::String, 10);
        table.SetFileName(path.toStdString());
        table.Open();
        // Only two of the three stored rows count as records, and the table starts on the row
        // whose text is "new".
        QCOMPARE(table.RecordCount(), std::size_t(2));
        QCOMPARE(note.AsString(), std::string("new"));
        table.Edit();
        note.SetAsString("NEW");
        table.Post();
        table.Close();

        QByteArray expected = in.bytes;
        // The writer fills in the row offset, which is the position of the first row. Here it is
        // small enough to fit in the low byte.
        expected[22] = static_cast<char>(expected.indexOf(QByteArray("\x04\x00\x03new", 6)));
        // The flags come out as 3 in place of the 1 written by header().
        expected[18] = 3;
        // Only that row's text changes. Its status, its position and the other two rows are
        // written back unchanged.
        expected.replace("new", "NEW");
        QCOMPARE(ReadFile(path), expected);
    }

    void metadataBeyond64KiBLeavesTheRowOffsetOut()
    {
        PacketBuilder in;
        in.header(1, 0);
        // The TABLENAME attribute carries 70,000 bytes, so the metadata grows well past what the
        // two-byte word at offset 22 can hold.
        in.name("Big").u32(0x00490001).u16(0).u16(1).name("TABLENAME").u32(0x00490004).u32(70000).raw(QByteArray(70000, 'n'));
        in.u16(0);
        const QByteArray out = Written(ReadPacket(Exact(in.bytes)));
        // The flags and the word at 22 are checked together. The word is left at zero, not set to
        // a truncated offset.
        QCOMPARE(out.mid(18, 6), Hex("01 00 00 00 00 00"));
        // Everything after the header is written back byte for byte.
        QCOMPARE(out.mid(24), in.bytes.mid(24));
    }

    void versionTwoForStructuredTypes()
    {
        Column c;
        c.name = "Stamp";
        c.type = 0x00110010; // SQL date-time record, 16 bytes
        const std::string out = WritePacket(std::vector<Column>{c}, {}, {}).str();
        // Byte 4 is the first version word. Having a column of this type raises it to 2, where the
        // empty journal sample has 1.
        QCOMPARE(out[4], '\x02');
    }

    void rowStateColumnCannotBeWritten()
    {
        Column c;
        c.name = "RowState";
        c.type = typecode::kInt32;
        try {
            // A column with this name and an integer type is refused when the packet is written,
            // not when it is read.
            WritePacket(std::vector<Column>{c}, {}, {});
            QFAIL("written");
        } catch (const PacketError& e) {
            QCOMPARE(int(e.status()), 0x2A04);
        }
    }

private:
    // Every file a test writes goes into the same temporary directory, which is removed when the
    // test object is destroyed.
    QString path(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;
};

// The tests need no application object, so the appless main is used.
QTEST_APPLESS_MAIN(TestPacket)
#include "tst_packet.moc"
