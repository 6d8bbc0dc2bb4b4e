// The table engine: states, positioning, posting, failures, data binding, and the file
// that Close leaves behind.
#include "tables.h"

#include "storage/datetime.h"
#include "storage/errors.h"
#include "storage/fileio.h"
#include "storage/packet.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <unistd.h>

using namespace quill;

namespace {

// Runs action and returns the message of the std::exception it throws, or "(no failure)". A test
// can then compare the message as text, and a missing failure shows as a plain mismatch.
QString Failure(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("(no failure)");
}

// The bytes of a blob field, saved into a fresh stream.
std::string Body(Field& blob)
{
    MemoryStream s;
    blob.SaveToStream(s);
    return s.bytes();
}

// Inserts one row with the given date and body, and posts it.
void AddEntry(JournalTable& j, double date, const std::string& body)
{
    j.table.Insert();
    j.JournalDate.SetAsDateTime(date);
    j.JournalEntry.LoadFromStream(MemoryStream(body));
    j.table.Post();
}

// Reads from First until Eof. Next from the last row sets Eof and stays on that row, so the loop
// ends only after the last body is read.
std::vector<std::string> BodiesInOrder(JournalTable& j)
{
    std::vector<std::string> bodies;
    for (j.table.First(); !j.table.Eof(); j.table.Next())
        bodies.push_back(Body(j.JournalEntry));
    return bodies;
}

// A body as a picture makes it: RTF around a long run of hexadecimal digits.
std::string PictureBody(int seed, std::size_t hexDigits, const std::string& text = "A day.")
{
    std::string hex;
    hex.reserve(hexDigits + hexDigits / 64);
    // The seed sets the starting value, so each seed gives its own digits and the same seed gives
    // the same body again.
    std::uint32_t x = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
    for (std::size_t i = 0; i < hexDigits; ++i) {
        // Each step multiplies and adds in 32 bits, wrapping; bits 16 to 19 of the result pick the
        // next digit.
        x = x * 1103515245u + 12345u;
        hex += "0123456789abcdef"[(x >> 16) & 15];
        // A CRLF follows every 64 digits.
        if (i % 64 == 63)
            hex += "\r\n";
    }
    return "{\\rtf1 " + text + "{\\pict\\jpegblip " + hex + "}\\par}";
}

// The file the whole packet of `file` gives when written with every value in memory, with
// the body `from` replaced by `to`: what a close wrote before large bodies stayed on disk.
QByteArray WrittenWhole(const QByteArray& file, const std::string& from = {}, const std::string& to = {})
{
    Packet packet = ReadPacket(Bytes(file.toStdString()));
    std::vector<const Row*> rows;
    for (Row& row : packet.rows) {
        // Column 1 holds the body. A row whose body equals from gets to in its place; with from
        // empty, nothing is replaced.
        if (!from.empty() && row.values[1].bytes.view() == from)
            row.values[1] = Value{kNotNull, Bytes(to), nullptr};
        // Only visible rows are written, so stored rows that are not visible drop out, as they do
        // on a close.
        if (row.visible())
            rows.push_back(&row);
    }
    const std::string bytes = WritePacket(packet.columns, packet.tableAttributes, rows).str();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Records what the table asks of a bound editor.
struct RecordingLink : DataLink {
    std::vector<std::string> calls;
    // Lets a test act as an editor that stores its text when the table asks for an update.
    std::function<void()> onUpdate;
    void UpdateRecord() override
    {
        calls.push_back("update");
        if (onUpdate)
            onUpdate();
    }
    void RecordChanged() override { calls.push_back("changed"); }
};

} // namespace

class TestMemTable : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A file changed by another program while the table wrote its new one: the new file goes
    // and the write starts again, its preparing step first; a file that keeps changing ends
    // the write with a failure, the file as the other program left it.
    void aFileChangedDuringTheWriteIsWrittenAgain_data()
    {
        QTest::addColumn<int>("changes"); // how many attempts find the file changed
        QTest::addColumn<bool>("written");
        QTest::newRow("unchanged") << 0 << true;
        QTest::newRow("changed once") << 1 << true;
        // 99 is more attempts than the table makes, so every attempt finds the file changed.
        QTest::newRow("changed at every attempt") << 99 << false;
    }
    void aFileChangedDuringTheWriteIsWrittenAgain()
    {
        QFETCH(int, changes);
        QFETCH(bool, written);
        QTemporaryDir dir;
        const QString path = dir.filePath("Journal.cds");
        JournalTable j(path);
        OpenLikeTheProgram(j.table);
        j.table.Insert();
        j.JournalDate.SetAsDateTime(kDay20100908);
        j.table.Post();
        // The first save runs before the guard is set, so before is the file the guarded writes
        // start from.
        j.table.Save();
        const QByteArray before = ReadFile(path);
        int prepared = 0, asked = 0, done = 0;
        // The guard has a step before each attempt, a check that answers whether the file is
        // unchanged, and a step when the write is done. asked > changes makes the first changes
        // checks report a change; with changes 1, the second attempt succeeds and prepared ends at
        // 2.
        j.table.SetWriteGuard({[&] { ++prepared; }, [&] { return ++asked > changes; }, [&] { ++done; }});
        j.table.Edit();
        j.JournalEntry.SetAsString("{\\rtf1 changed}");
        j.table.Post();
        if (written) {
            j.table.Save();
            QCOMPARE(prepared, changes + 1);
            QCOMPARE(done, 1);
            QVERIFY(ReadFile(path).contains("changed"));
        } else {
            try {
                j.table.Save();
                QFAIL("written");
            } catch (const quill::TableError& e) {
                QVERIFY(QString(e.what()).contains("Another program wrote it 4 times while Quillmere was writing it."));
            }
            // Every attempt ran its preparing step.
            QCOMPARE(prepared, quill::MemTable::kWriteAttempts);
            QCOMPARE(done, 0);
            // The file and the folder are as before: no new file of the attempts is left.
            QCOMPARE(ReadFile(path), before);
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Journal.cds"});
        }
        // Clears the guard before the counters it refers to go out of scope; they were declared
        // after j, so they would go first.
        j.table.SetWriteGuard({});
    }

    void init()
    {
        // Each test gets a folder of its own, and the previous one goes with the old pointer.
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // The fault seams are reset here too, so no setting made earlier can reach this test.
        cleanup();
    }
    void cleanup()
    {
        // cleanup runs after each test even when it failed, so no seam stays set.
        testing::SetWriteLimit(std::nullopt);
        testing::SetReadOnlyFolders(false);
        testing::SetCorruptWrites(false);
        testing::SetFreeSpace(std::nullopt);
    }

    void createdTableWithoutPostLeavesNoFile()
    {
        {
            // Inside a block, so j is destroyed before the file is checked.
            JournalTable j(path("Journal.cds"));
            OpenLikeTheProgram(j.table);
            QVERIFY(j.table.IsEmpty());
            QVERIFY(j.table.Bof() && j.table.Eof());
            j.table.Close();
        }
        QVERIFY(!QFile::exists(path("Journal.cds")));
    }

    // Opening and closing, or posting an edit that stores the same values, writes nothing;
    // loading the same bytes into a blob does.
    void closeWritesOnlyAfterAStoredChange()
    {
        QVERIFY(WriteFile(path("Journal.cds"), Sample("cds/journal-samples.cds")));
        // With a write limit of 0, a close that wrote anything would fail.
        testing::SetWriteLimit(0); // any write would now fail
        {
            JournalTable j(path("Journal.cds"));
            OpenLikeTheProgram(j.table);
            QVERIFY(j.table.FindKey(EncodeEntryDate({2021, 3, 14})));
            j.table.Edit();
            j.JournalDate.SetAsDateTime(EncodeEntryDate({2021, 3, 14}));
            j.table.Post();
            // Posting the date the row already had stores no change.
            QCOMPARE(j.table.ChangeCount(), 0u);
            j.table.Close();
        }
        testing::SetWriteLimit(std::nullopt);
        QCOMPARE(ReadFile(path("Journal.cds")), Sample("cds/journal-samples.cds"));

        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        QVERIFY(j.table.FindKey(EncodeEntryDate({2021, 3, 14})));
        const std::string same = Body(j.JournalEntry);
        j.table.Edit();
        // Loading the same bytes counts as a change, although no value differs.
        j.JournalEntry.LoadFromStream(MemoryStream(same));
        j.table.Post();
        QCOMPARE(j.table.ChangeCount(), 1u);
        j.table.Close();
        // The rewrite leaves out the deleted row, so the file is now shorter.
        QVERIFY(ReadFile(path("Journal.cds")).size() < Sample("cds/journal-samples.cds").size());
    }

    // Large bodies stay in the file until they are used, and a close writes the bytes that
    // writing every value from memory writes: for the samples, and for a journal of pictures
    // with one day changed, its picture kept (the changed body refers to the stored one).
    void closeWritesWhatTheWholePacketWrites_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("changedDay"); // -1: the same body stored again
        QTest::newRow("samples") << Sample("cds/journal-samples.cds") << -1;
        {
            QVERIFY(WriteFile(path("pictures.cds"), QByteArray()));
            QFile::remove(path("pictures.cds"));
            JournalTable j(path("pictures.cds"));
            OpenLikeTheProgram(j.table);
            // Twelve days: days 0, 3, 6 and 9 get a short body, and the others a picture of 5000 +
            // 3000 × day digits, from 8000 on day 1 to 38000 on day 11.
            for (int day = 0; day < 12; ++day)
                AddEntry(j, kDay20100908 + day, day % 3 ? PictureBody(day, 5000 + day * 3000)
                                                 : "{\\rtf1 short " + std::to_string(day) + "\\par}");
            j.table.Close();
        }
        const QByteArray pictures = ReadFile(path("pictures.cds"));
        QTest::newRow("pictures, same body") << pictures << -1;
        // Day 4 is a picture day, so its stored picture stays while text is added after it.
        QTest::newRow("pictures, text added to a picture day") << pictures << 4;
        // Day 3 has a short body.
        QTest::newRow("pictures, short day changed") << pictures << 3;
    }
    void closeWritesWhatTheWholePacketWrites()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, changedDay);
        QVERIFY(WriteFile(path("Journal.cds"), file));
        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        // With -1, the first row's body is stored again unchanged.
        if (changedDay < 0)
            j.table.First();
        else
            QVERIFY(j.table.FindKey(kDay20100908 + changedDay));
        const std::string before = Body(j.JournalEntry);
        // The changed body is the old one followed by a second RTF group.
        const std::string after = changedDay < 0 ? before : before + "{\\rtf1 And more.\\par}";
        j.table.Edit();
        j.JournalEntry.LoadFromStream(MemoryStream(after));
        j.table.Post();
        QCOMPARE(Body(j.JournalEntry), after);
        j.table.Close();
        // The close has to give the same bytes as writing the whole packet with this one body
        // replaced. For -1, before equals after, so the packet is written as read, without rows
        // that are not visible.
        QCOMPARE(ReadFile(path("Journal.cds")), WrittenWhole(file, before, after));
    }

    // A file cut short under the open table: the bodies past its new end fail when they are
    // read, with a message that says so, the others read as before, and a close that needs
    // what is gone fails and leaves the file as it is.
    void aFileCutUnderTheTable()
    {
        {
            JournalTable j(path("Journal.cds"));
            OpenLikeTheProgram(j.table);
            // Four bodies of 20000 hex digits plus line breaks, written in day order.
            for (int day = 0; day < 4; ++day)
                AddEntry(j, kDay20100908 + day, PictureBody(day, 20000));
            j.table.Close();
        }
        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        const QByteArray whole = ReadFile(path("Journal.cds"));
        // Cutting 30000 bytes from the end takes at least the whole of the last body, while the
        // table stays open.
        QVERIFY(::truncate(qPrintable(path("Journal.cds")), whole.size() - 30000) == 0);
        QVERIFY(j.table.FindKey(kDay20100908));
        // Day 0 lies before the cut and reads as written.
        QCOMPARE(Body(j.JournalEntry), PictureBody(0, 20000));
        QVERIFY(j.table.FindKey(kDay20100908 + 3));
        const QString cut = path("Journal.cds") + " was cut short or changed by another program while Quillmere had it open.";
        QCOMPARE(Failure([&] { Body(j.JournalEntry); }), cut);
        QVERIFY(j.table.FindKey(kDay20100908 + 1));
        QCOMPARE(Body(j.JournalEntry), PictureBody(1, 20000));
        j.table.Edit();
        j.JournalEntry.LoadFromStream(MemoryStream(std::string("{\\rtf1 new\\par}")));
        j.table.Post();
        // The rewrite needs the lost bytes, so the close fails with the same message, the file
        // stays cut and no new file is left.
        QVERIFY(Failure([&] { j.table.Close(); }).contains(cut));
        QCOMPARE(ReadFile(path("Journal.cds")), whole.left(whole.size() - 30000));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Journal.cds"});
    }

    // A scan visits the rows an open shows, with the fields reading each, and leaves the
    // table closed.
    void scanVisitsTheVisibleRows()
    {
        QVERIFY(WriteFile(path("Journal.cds"), Sample("cds/journal-samples.cds")));
        // The list file holds one "date\tsize" line per visible row.
        QStringList expected = QString::fromLatin1(Sample("cds/journal-samples.list")).split('\n', Qt::SkipEmptyParts);
        JournalTable j(path("Journal.cds"));
        QStringList scanned;
        // Scan opens the table, calls the function on each visible row, then closes the table.
        j.table.Scan([&] {
            scanned << QString("%1\t%2").arg(QString::fromStdString(j.JournalDate.AsString())).arg(j.JournalEntry.BlobView().size());
            QCOMPARE(j.JournalEntry.BlobView().size(), j.JournalEntry.DataSize());
        });
        // Both lists are sorted, so the visiting order does not matter.
        scanned.sort();
        expected.sort();
        QCOMPARE(scanned, expected);
        QVERIFY(!j.table.Active());
        QVERIFY(!j.JournalDate.IsBound());
        OpenLikeTheProgram(j.table); // and it opens as before
        QCOMPARE(j.table.RecordCount(), std::size_t(expected.size()));
        j.table.Close();
    }

    void closingInEditOrInsertDropsThePendingRow()
    {
        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        j.table.Insert();
        j.JournalDate.SetAsDateTime(kDay20100908);
        j.table.Close();
        // Close leaves the table Inactive even with a row pending; the pending row was dropped, so
        // nothing is written.
        QCOMPARE(j.table.State(), TableState::Inactive);
        QVERIFY(!QFile::exists(path("Journal.cds")));
    }

    void editOnAnEmptyTableStartsAnInsert()
    {
        SettingsTable s(path("Settings.cds"));
        OpenLikeTheProgram(s.table);
        // With no row to edit, Edit starts an insert, and the pending row makes the table
        // non-empty until Cancel.
        s.table.Edit();
        QCOMPARE(s.table.State(), TableState::Insert);
        QVERIFY(!s.table.IsEmpty());
        s.table.Cancel();
        QVERIFY(s.table.IsEmpty());
    }

    void positioning()
    {
        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        j.table.First();
        // An empty table is at both ends at once.
        QVERIFY(j.table.Eof() && j.table.Bof());

        // The rows are posted out of date order, and the view sorts them by date.
        AddEntry(j, 3, "c");
        AddEntry(j, 1, "a");
        AddEntry(j, 2, "b");
        j.table.First();
        QVERIFY(j.table.Bof() && !j.table.Eof());
        QCOMPARE(Body(j.JournalEntry), std::string("a"));
        j.table.Last();
        // Last sets Eof at once while standing on the last row, and Next there keeps that row.
        QVERIFY(j.table.Eof());
        QCOMPARE(Body(j.JournalEntry), std::string("c"));
        j.table.Next();
        QVERIFY(j.table.Eof());
        QCOMPARE(Body(j.JournalEntry), std::string("c"));

        j.table.First();
        j.table.Next();
        j.table.Next();
        QVERIFY(!j.table.Eof());
        j.table.Next(); // on the last row: EOF, the row stays current
        QVERIFY(j.table.Eof());
        QCOMPARE(Body(j.JournalEntry), std::string("c"));
    }

    // Rows are ordered by date, equal dates in the order they were posted; the file keeps the
    // order in which rows were read and then inserted.
    void viewOrderAndFileOrder()
    {
        QVERIFY(WriteFile(path("Journal.cds"), Sample("cds/journal-samples.cds")));
        {
            JournalTable j(path("Journal.cds"));
            OpenLikeTheProgram(j.table);
            // The sample stores nine rows, eight of them visible.
            QCOMPARE(j.table.RecordCount(), std::size_t(8));
            QCOMPARE(j.table.StoredRowCount(), std::size_t(9));
            double previous = -1e9;
            for (j.table.First(); !j.table.Eof(); j.table.Next()) {
                QVERIFY(j.JournalDate.AsDateTime() >= previous);
                previous = j.JournalDate.AsDateTime();
            }
            AddEntry(j, EncodeEntryDate({2019, 12, 31}), "second of the day");
            AddEntry(j, EncodeEntryDate({2019, 12, 31}), "third of the day");
            AddEntry(j, EncodeEntryDate({2000, 1, 1}), "earliest");
            // FindKey lands on the sample's own row for that date, and the two added rows follow
            // in the order they were posted.
            QVERIFY(j.table.FindKey(EncodeEntryDate({2019, 12, 31})));
            j.table.Next();
            QCOMPARE(Body(j.JournalEntry), std::string("second of the day"));
            j.table.Next();
            QCOMPARE(Body(j.JournalEntry), std::string("third of the day"));
            j.table.First();
            QCOMPARE(Body(j.JournalEntry), std::string("earliest"));
            j.table.Close();
        }
        const Packet packet = ReadPacket(Bytes(ReadFile(path("Journal.cds")).toStdString()));
        // Eight rows read plus three inserted; the stored row that was not visible is not written
        // again.
        QCOMPARE(packet.rows.size(), std::size_t(11));
        QCOMPARE(packet.rows[0].values[0].bytes, ReadPacket(Bytes(Sample("cds/journal-samples.cds").toStdString())).rows[0].values[0].bytes);
        // Index 8 is the first inserted row, right after the eight read; "earliest" is last in the
        // file although it comes first in the view.
        QCOMPARE(packet.rows[8].values[1].bytes.str(), std::string("second of the day"));
        QCOMPARE(packet.rows[10].values[1].bytes.str(), std::string("earliest"));
    }

    void findKeyIsExact()
    {
        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        AddEntry(j, kDay20100908 + 0.5, "noon");
        AddEntry(j, kDay20100908 + 1, "next day");
        j.table.First();
        // The key must match exactly: the whole day does not find the row at noon of it, and a
        // failed search keeps the position.
        QVERIFY(!j.table.FindKey(kDay20100908));
        QCOMPARE(Body(j.JournalEntry), std::string("noon")); // unchanged position
        QVERIFY(j.table.FindKey(kDay20100908 + 0.5));
        QVERIFY(j.table.FindKey(kDay20100908 + 1));
        QCOMPARE(Body(j.JournalEntry), std::string("next day"));
        QVERIFY(!j.table.Bof() && !j.table.Eof());
    }

    // An edit that changes the key moves the row; Cancel returns to the row that was current.
    void editMovesRowAndCancelRestoresPosition()
    {
        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        AddEntry(j, 1, "a");
        AddEntry(j, 2, "b");
        AddEntry(j, 3, "c");
        QVERIFY(j.table.FindKey(1));
        j.table.Edit();
        // Moving the date from 1 to 5 puts "a" after "c".
        j.JournalDate.SetAsDateTime(5);
        j.table.Post();
        QCOMPARE(BodiesInOrder(j), (std::vector<std::string>{"b", "c", "a"}));

        QVERIFY(j.table.FindKey(3));
        j.table.Insert();
        j.JournalDate.SetAsDateTime(9);
        // Cancel drops the insert and returns to "c", and the count stays at 3.
        j.table.Cancel();
        QCOMPARE(Body(j.JournalEntry), std::string("c"));
        QCOMPARE(j.table.RecordCount(), std::size_t(3));
    }

    // Moving on while a row is pending stores it when it was modified, drops it otherwise.
    void settleStepPostsOrCancels()
    {
        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        j.table.Insert();
        j.JournalDate.SetAsDateTime(1);
        // This insert has a date set, so moving to First posts it.
        j.table.First();
        QCOMPARE(j.table.RecordCount(), std::size_t(1));
        QCOMPARE(j.table.State(), TableState::Browse);
        j.table.Insert();
        // This insert has no value set, so Last drops it and the count stays at 1.
        j.table.Last();
        QCOMPARE(j.table.RecordCount(), std::size_t(1));
    }

    void values()
    {
        SettingsTable s(path("Settings.cds"));
        OpenLikeTheProgram(s.table);
        s.table.Insert();
        QVERIFY(s.Password.IsNull());
        s.Password.SetAsString("abc  ");
        // Trailing spaces are not kept.
        QCOMPARE(s.Password.AsString(), std::string("abc"));
        s.Password.SetAsString("abcdefghijklmnopqrstuvwxy");
        // A longer value is cut to its first 20 characters.
        QCOMPARE(s.Password.AsString(), std::string("abcdefghijklmnopqrst"));
        s.FontSize.SetAsInteger(-12);
        QCOMPARE(s.FontSize.AsInteger(), -12);
        // A field never set reads as 0 here.
        QCOMPARE(s.FontColor.AsInteger(), 0);
        s.table.Post();

        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        j.table.Insert();
        j.JournalDate.SetAsDateTime(1);
        j.JournalEntry.LoadFromStream(MemoryStream("x"));
        MemoryStream empty;
        // Loading an empty stream makes the blob null.
        j.JournalEntry.LoadFromStream(empty);
        QVERIFY(j.JournalEntry.IsNull());
        MemoryStream out("kept");
        out.seek(4);
        // A null blob writes nothing, so the stream keeps its four bytes.
        j.JournalEntry.SaveToStream(out);
        QCOMPARE(out.bytes(), std::string("kept"));
        // A stream is loaded whole, whatever its position.
        MemoryStream body("{\\rtf1}");
        body.seek(3);
        j.JournalEntry.LoadFromStream(body);
        QCOMPARE(Body(j.JournalEntry), std::string("{\\rtf1}"));
    }

    void dateTimeConversion_data()
    {
        QTest::addColumn<double>("date");
        QTest::addColumn<double>("stored");
        QTest::newRow("2010-09-08") << kDay20100908 << 63419587200000.0;
        // Day 0 is 693594 days of 86400000 ms each, so the rows follow stored = (date + 693594) ×
        // 86400000.
        QTest::newRow("1899-12-30") << 0.0 << 59926521600000.0;
        // 1/2048 of a day is 42187.5 ms, which rounds to the even 42188.
        QTest::newRow("half a millisecond rounds to even, up") << 1.0 / 2048 << 59926521600000.0 + 42188;
        // 3/2048 of a day is 126562.5 ms, which rounds to the even 126562.
        QTest::newRow("half a millisecond rounds to even, down") << 3.0 / 2048 << 59926521600000.0 + 126562;
        // The first day of year 1 is stored as one day, 86400000 ms.
        QTest::newRow("0001-01-01") << -693593.0 << 86400000.0;
    }
    void dateTimeConversion()
    {
        QFETCH(double, date);
        QFETCH(double, stored);
        QCOMPARE(DateTimeToStoredMs(date), stored);
        // Converting back gives the date to the whole millisecond, with nearbyint rounding halves
        // as the stored value does.
        QCOMPARE(StoredMsToDateTime(DateTimeToStoredMs(date)) * 86400000, std::nearbyint(date * 86400000));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<std::function<void(JournalTable&)>>("action");
        using Action = std::function<void(JournalTable&)>;
        QTest::newRow("create on an open table") << "tblJournal: Cannot perform this operation on an open dataset"
                                                 << Action([](JournalTable& j) { j.table.CreateTable(); });
        QTest::newRow("post in browse") << "tblJournal: Dataset not in edit or insert mode"
                                        << Action([](JournalTable& j) { j.table.Post(); });
        QTest::newRow("set in browse") << "tblJournal: Dataset not in edit or insert mode"
                                       << Action([](JournalTable& j) { j.JournalDate.SetAsDateTime(1); });
        QTest::newRow("no index") << "tblJournal: No index currently active" << Action([](JournalTable& j) {
            // With no index field names there is no index for FindKey.
            j.table.SetIndexFieldNames("");
            j.table.FindKey(1);
        });
        QTest::newRow("date before year 1") << "'0.0' is not a valid timestamp" << Action([](JournalTable& j) {
            j.table.Insert();
            j.JournalDate.SetAsDateTime(-693594);
        });
        // Half a day is 43200000 ms, the part shown after the point.
        QTest::newRow("date before year 1 with a time") << "'0.43200000' is not a valid timestamp" << Action([](JournalTable& j) {
            j.table.Insert();
            j.JournalDate.SetAsDateTime(-693594.5);
        });
        QTest::newRow("first on a closed table") << "tblJournal: Cannot perform this operation on a closed dataset"
                                                 << Action([](JournalTable& j) {
                                                        j.table.Close();
                                                        j.table.First();
                                                    });
    }
    void failures()
    {
        QFETCH(QString, expected);
        QFETCH(std::function<void(JournalTable&)>, action);
        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        QCOMPARE(Failure([&] { action(j); }), expected);
    }

    void definitionFailures()
    {
        MemTable none("tblNone");
        QCOMPARE(Failure([&] { none.CreateTable(); }), QString("No fields defined.  Cannot create dataset"));
        MemTable longName("tblLong");
        // 32 characters, one over the limit the message names.
        longName.AddField(std::string(32, 'n'), FieldType::Integer);
        QCOMPARE(Failure([&] { longName.CreateTable(); }), "Fieldname " + QString(32, 'n') + " exceeds 31 chars");
        // 86400000 ms reads back as the first day of year 1; 0 and -1 fall before it and fail.
        QCOMPARE(StoredMsToDateTime(86400000.0), -693593.0);
        QCOMPARE(Failure([] { StoredMsToDateTime(0); }), QString("'0.0' is not a valid timestamp"));
        QCOMPARE(Failure([] { StoredMsToDateTime(-1); }), QString("'0.-1' is not a valid timestamp"));
    }

    void openFailures_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("expected");
        const QByteArray settings = Sample("cds/settings-empty.cds");
        QTest::newRow("empty file") << QByteArray() << "tblJournal: Missing data provider or data packet";
        QTest::newRow("not a packet") << QByteArray("{\\rtf1}") << "Invalid data packet (0x4005)";
        QTest::newRow("a settings file") << settings << "tblJournal: Field 'JournalDate' not found";
        QByteArray wrongType = Sample("cds/journal-empty.cds");
        wrongType[38] = 0x09; // JournalDate as a 8-byte fixed string
        QTest::newRow("wrong column type") << wrongType
                                           << "tblJournal: Type mismatch for field 'JournalDate', expecting: DateTime actual: FixedChar";
    }
    // A failed open leaves the table closed and the file as it was.
    void openFailures()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, expected);
        QVERIFY(WriteFile(path("Journal.cds"), file));
        {
            JournalTable j(path("Journal.cds"));
            // Open and Scan fail with the same message.
            QCOMPARE(Failure([&] { j.table.Open(); }), expected);
            QCOMPARE(Failure([&] { j.table.Scan([] {}); }), expected);
            QVERIFY(j.table.IsEmpty());
            QVERIFY(!j.table.Active());
            // A failed open leaves the table closed, so positioning fails as it does on any closed
            // table.
            QCOMPARE(Failure([&] { j.table.First(); }), QString("tblJournal: Cannot perform this operation on a closed dataset"));
            j.table.Close();
        }
        QCOMPARE(ReadFile(path("Journal.cds")), file);
    }

    void missingFile()
    {
        JournalTable j(path("Journal.cds"));
        QCOMPARE(Failure([&] { j.table.Open(); }), QString("tblJournal: Missing data provider or data packet"));
        QCOMPARE(Failure([&] { j.table.Scan([] {}); }), QString("tblJournal: Missing data provider or data packet"));
        // A failed open creates no file.
        QVERIFY(!QFile::exists(path("Journal.cds")));
    }

    void unreadableFile()
    {
        if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QVERIFY(WriteFile(path("Journal.cds"), Sample("cds/journal-one-entry.cds")));
        // The owner may write the file but not read it.
        QFile::setPermissions(path("Journal.cds"), QFileDevice::WriteOwner);
        JournalTable j(path("Journal.cds"));
        QCOMPARE(Failure([&] { j.table.Open(); }), "Cannot open file " + path("Journal.cds"));
    }

    // A write that fails leaves the old file whole and no stray file behind; the failure
    // reaches the caller of Close and the table is closed.
    void failedWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("reason"); // after the failure and a blank line
        QTest::newRow("full disk") << 0 << "No space left on device.";
        QTest::newRow("read-only folder") << 1 << "Permission denied.";
        QTest::newRow("read-only file") << 2 << "Permission denied.";
        // Row 9 is the added row: the eight visible sample rows come first in the file, then the
        // inserted one.
        QTest::newRow("a byte stored wrong") << 3
            << "Row 9 of the new file read back differently from what was written. The old file is kept as it was.";
        QTest::newRow("too little free space") << 4
            << "The disk has 300 kB free and writing needs 2.6 MB: the new file of 2.3 MB and 262 kB to spare. The old "
               "file stays on the disk while the new one is written (a journal's is then kept as the day's backup), so "
               "its room does not count. The old file is kept as it was.";
    }
    void failedWriteKeepsTheOldFile()
    {
        QFETCH(int, fault);
        QFETCH(QString, reason);
        const QByteArray original = Sample("cds/journal-samples.cds");
        QVERIFY(WriteFile(path("Journal.cds"), original));
        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        // 2300000 bytes give the sizes in the free-space message: a new file of 2.3 MB plus 262 kB
        // to spare, about 2.6 MB against 300 kB free. The case of a byte stored wrong uses a
        // smaller body.
        const std::size_t bodySize = fault == 3 ? 100000 : 2300000;
        AddEntry(j, EncodeEntryDate({2024, 2, 29}), std::string(bodySize, 'x'));
        bool backupAsked = false;
        // The step before the replacement must not run when the write fails.
        j.table.SetBeforeReplace([&](const std::string&) { backupAsked = true; });
        if (fault == 0)
            testing::SetWriteLimit(50000);
        else if (fault == 1)
            testing::SetReadOnlyFolders(true);
        else if (fault == 3)
            testing::SetCorruptWrites(true);
        else if (fault == 4)
            testing::SetFreeSpace(300000);
        else if (::geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        else
            QFile::setPermissions(path("Journal.cds"), QFileDevice::ReadOwner);
        const QString failure = "Cannot create file " + path("Journal.cds");
        // Each failure names the file, then a blank line and the reason.
        QCOMPARE(Failure([&] { j.table.Close(); }), failure + "\n\n" + reason);
        QVERIFY(!j.table.Active());
        QVERIFY(!backupAsked);
        QCOMPARE(ReadFile(path("Journal.cds")), original);
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Journal.cds"});
    }

    // A close reads its new file back before it takes the old one's place, and only then
    // runs the step before the replacement, on the old file.
    void closeChecksTheNewFileThenRunsTheStepBeforeReplacing()
    {
        QVERIFY(WriteFile(path("Journal.cds"), Sample("cds/journal-samples.cds")));
        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        AddEntry(j, EncodeEntryDate({2024, 2, 29}), "new");
        QByteArray seen;
        j.table.SetBeforeReplace([&](const std::string& oldFile) {
            // The step gets the old file's path, and that file still holds the sample.
            QCOMPARE(QString::fromStdString(oldFile), path("Journal.cds"));
            seen = ReadFile(path("Journal.cds"));
            // The new file is whole beside it by now.
            QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
        });
        j.table.Close();
        QCOMPARE(seen, Sample("cds/journal-samples.cds"));
        QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Journal.cds"});
    }

    void realReadOnlyFolder()
    {
        if (::geteuid() == 0)
            QSKIP("folder permissions do not bind the superuser; the fault seam covers it");
        QVERIFY(WriteFile(path("Journal.cds"), Sample("cds/journal-one-entry.cds")));
        JournalTable j(path("Journal.cds"));
        OpenLikeTheProgram(j.table);
        AddEntry(j, 1, "x");
        // The folder can be read and entered but cannot take a new file.
        QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString failure = Failure([&] { j.table.Close(); });
        // Write permission comes back before any comparison, so a failed comparison cannot leave
        // behind a folder that the temporary directory cannot remove.
        QFile::setPermissions(dir_->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(failure, "Cannot create file " + path("Journal.cds") + "\n\nPermission denied.");
        QCOMPARE(ReadFile(path("Journal.cds")), Sample("cds/journal-one-entry.cds"));
    }

    // The bound editor stores its text before a post and before the settle step, and reads
    // again when the row, the state or a value changes.
    void dataBinding()
    {
        SettingsTable s(path("Settings.cds"));
        OpenLikeTheProgram(s.table);
        RecordingLink link;
        s.table.AttachDataLink(&link);
        // Acts as an editor holding typed text: on an update during an insert, it fills the empty
        // password.
        link.onUpdate = [&] {
            if (s.table.State() == TableState::Insert && s.Password.IsNull())
                s.Password.SetAsString("typed");
        };
        s.table.Insert();
        // Insert only asks the editor to read again.
        QCOMPARE(link.calls, std::vector<std::string>{"changed"});
        link.calls.clear();
        s.table.First(); // settle: the editor stores its text, which makes the row modified
        QCOMPARE(link.calls.front(), std::string("update"));
        QCOMPARE(s.table.RecordCount(), std::size_t(1));
        QCOMPARE(s.Password.AsString(), std::string("typed"));

        link.calls.clear();
        s.table.Edit();
        s.FontSize.SetAsInteger(12);
        s.table.Post();
        // Edit, setting the value and Post each ask the editor to read again, and the update
        // before storing comes before Post's own call.
        QCOMPARE(link.calls, (std::vector<std::string>{"changed", "changed", "update", "changed"}));
        s.table.DetachDataLink(&link);
    }

private:
    QString path(const QString& name) const { return dir_->filePath(name); }
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_APPLESS_MAIN(TestMemTable)
#include "tst_memtable.moc"
