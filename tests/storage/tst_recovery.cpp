// The recovery log's records, exact to the byte, read back through crashes and damage;
// the journal lock; the daily backups; the files a killed replacement leaves.
#include "storage/recovery.h"

#include "storage/blob.h"
#include "storage/errors.h"
#include "storage/fileio.h"

#include "tables.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace quill;

namespace {

// An entry as a picture makes it: text around a long run of hexadecimal digits.
std::string PictureEntry(int seed, const std::string& text)
{
    // Builds 30000 pseudo-random hexadecimal digits, far more than the 200 bytes a record may use
    // in the picture test; the run sits right after "\pngblip ", where that test finds it.
    std::string hex;
    // The seed fixes the sequence, so the same seed always gives the same digits, and seeds 1 and
    // 2 give different pictures.
    std::uint32_t x = static_cast<std::uint32_t>(seed) + 7;
    for (int i = 0; i < 30000; ++i) {
        // A linear congruential step in unsigned 32-bit arithmetic, which wraps on overflow by
        // definition; bits 16 to 19 of each state pick the digit.
        x = x * 1103515245u + 12345u;
        hex += "0123456789abcdef"[(x >> 16) & 15];
    }
    return "{\\rtf1 " + text + "{\\pict\\pngblip " + hex + "}\\par}";
}

// Writes a journal from scratch with the given dates and bodies, in the given order, so where a
// body lies in the file depends on the entries written before it.
void WriteEntries(const QString& path, const std::vector<std::pair<double, std::string>>& entries)
{
    // Removing the file first makes the table start empty instead of adding to an older journal at
    // the same path.
    QFile::remove(path);
    JournalTable j(path);
    OpenLikeTheProgram(j.table);
    for (const auto& [date, body] : entries) {
        // Each entry goes in by Insert, the field settings and Post; Close finishes the file
        // before the caller opens it again.
        j.table.Insert();
        j.JournalDate.SetAsDateTime(date);
        j.JournalEntry.LoadFromStream(MemoryStream(body));
        j.table.Post();
    }
    j.table.Close();
}

// Returns the file's inode number, or 0 when stat fails; the backup test compares two of these to
// tell a second name of one file from a copy.
ino_t InodeOf(const QString& path)
{
    struct stat st{};
    return ::stat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
}

} // namespace

// Runs each private slot as a Qt test, one after another; a slot ending in _data supplies the rows
// that QFETCH and QTEST read in the slot of the same name without the suffix.
class TestRecovery : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void crcIsTheZipOne()
    {
        // 0xCBF43926 is the standard check value of the CRC-32 used by zip for these nine digits;
        // an empty input leaves the CRC at zero.
        QCOMPARE(Crc32("123456789"), 0xCBF43926u);
        QCOMPARE(Crc32(""), 0u);
        // The second argument carries on from an earlier CRC, so "1234" and then "56789" give the
        // same value as all nine digits at once.
        QCOMPARE(Crc32("56789", Crc32("1234")), 0xCBF43926u);
    }

    // A record is the marker "QRL1", the date as a little-endian eight-byte double, the body's
    // length as a little-endian 32-bit count, the body, then a 32-bit CRC; the header is 16 bytes
    // and a record is 20 bytes longer than its body.
    void aRecordExactly()
    {
        // 2010-09-08 is day 40429; the CRC covers date, length and body.
        const std::string record = RecoveryLog::EncodeRecord(40429.0, "{\\rtf1}");
        // 40429.0 as an IEEE double is 0x40E3BDA000000000, written least significant byte first;
        // the body "{\rtf1}" has 7 bytes, hence 07000000.
        const QByteArray expected = QByteArray("QRL1") + QByteArray::fromHex("00000000a0bde340") +
                                    QByteArray::fromHex("07000000") + QByteArray("{\\rtf1}");
        QCOMPARE(QByteArray::fromStdString(record).left(expected.size()), expected);
        // The CRC starts after the marker, at offset 4, and covers 19 bytes: 8 of date, 4 of
        // length and 7 of body.
        const std::uint32_t crc = Crc32(std::string_view(record).substr(4, 8 + 4 + 7));
        QByteArray crcBytes(4, 0);
        // The CRC is stored least significant byte first, like the length.
        for (int i = 0; i < 4; ++i)
            crcBytes[i] = char((crc >> (8 * i)) & 0xFF);
        QCOMPARE(QByteArray::fromStdString(record).mid(expected.size()), crcBytes);
    }

    void appendedRecordsReadBack()
    {
        QTemporaryDir dir;
        RecoveryLog log(dir.filePath("Journal.cds.recovery").toStdString());
        // Reading a log that does not exist gives no records rather than an error.
        QVERIFY(!log.Exists());
        QVERIFY(log.Read().records.empty());
        log.Append(1.0, "one");
        // A body of 100000 bytes checks that lengths well past one byte's range read back.
        log.Append(2.0, std::string(100000, 'x'));
        // Two records for the same day both stay in the log, and an empty body is a valid record.
        log.Append(1.0, "");
        const RecoveryLog::Contents contents = log.Read();
        QCOMPARE(contents.records.size(), std::size_t(3));
        QVERIFY(contents.records[0] == (RecoveryLog::Record{1.0, "one"}));
        QCOMPARE(contents.records[1].body.size(), std::size_t(100000));
        QVERIFY(contents.records[2] == (RecoveryLog::Record{1.0, ""}));
        // damaged counts stretches passed over, tornTail marks an incomplete last record, and
        // unreadable marks a file with no intact record; here all stay clear.
        QCOMPARE(contents.damaged, 0);
        QVERIFY(!contents.tornTail);
        QVERIFY(!contents.unreadable);
        log.Remove();
        QVERIFY(!log.Exists());
    }

    // Compaction keeps the last record of each day, in the order of their last appending.
    void compactionKeepsTheLastRecordOfEachDay()
    {
        QTemporaryDir dir;
        RecoveryLog log(dir.filePath("Journal.cds.recovery").toStdString());
        log.Append(1.0, "one, first");
        log.Append(2.0, std::string(100000, 'x'));
        log.Append(1.0, "one, last");
        log.Append(3.0, "three");
        log.Append(2.0, "two, last");
        // Compact rewrites the log and returns its new size, which must match what Size reports
        // afterwards.
        const std::uint64_t size = log.Compact();
        QCOMPARE(size, log.Size());
        // Day 1's last record was the third appended, day 3's the fourth and day 2's the fifth, so
        // the kept order is days 1, 3, 2, not date order.
        const std::vector<RecoveryLog::Record> expected{{1.0, "one, last"}, {3.0, "three"}, {2.0, "two, last"}};
        QVERIFY(log.Read().records == expected);
        std::string bytes;
        for (const RecoveryLog::Record& r : expected)
            bytes += RecoveryLog::EncodeRecord(r.date, r.body);
        QFile file(dir.filePath("Journal.cds.recovery"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The compacted file is exactly the three kept records encoded one after another, with
        // nothing between or after them.
        QCOMPARE(file.readAll(), QByteArray::fromStdString(bytes));
    }

    // Three records, damaged as crashes and disks damage them: damage is passed over to the
    // next intact record, so that nothing appended after it is lost.
    void damage_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QList<int>>("records"); // which of the three records read back
        QTest::addColumn<int>("damaged");
        QTest::addColumn<bool>("tornTail");
        QTest::addColumn<bool>("unreadable");
        // Each row names a damage applied to the three encoded records, the indexes of the records
        // that must read back, and the expected damaged count and flags.
        QTest::newRow("intact") << "none" << QList<int>{0, 1, 2} << 0 << false << false;
        // Three bytes off the end leave the third record without its whole CRC; a damaged end
        // counts as a torn tail, not as damage.
        QTest::newRow("last record torn by a crash") << "cut 3" << QList<int>{0, 1} << 0 << true << false;
        // The chop leaves exactly the 16-byte header of the third record, with neither body nor
        // CRC.
        QTest::newRow("only the last header written") << "cut 20" << QList<int>{0, 1} << 0 << true << false;
        // The third record's bytes are all zero at full length; this too reads as a torn tail.
        QTest::newRow("last record zeroed by a power cut") << "zero last" << QList<int>{0, 1} << 0 << true << false;
        // XOR with 0x20 changes the case of the second body's third byte, so its CRC no longer
        // matches; the intact third record after it still reads.
        QTest::newRow("a body byte damaged") << "flip second" << QList<int>{0, 2} << 1 << false << false;
        // The second record keeps only its header and four body bytes, and the third record
        // follows at once, inside the length the second one claims.
        QTest::newRow("a torn record, then later appends") << "tear second" << QList<int>{0, 2} << 1 << false << false;
        // Setting the length's second byte to 0x7F turns the second record's length of 10 into
        // 0x7F0A, 32522 bytes, more than the file holds; the third record must still be found.
        QTest::newRow("a torn length, then later appends") << "length second" << QList<int>{0, 2} << 1 << false << false;
        // Eight bytes before the first marker count as one damaged stretch, and all three records
        // still read.
        QTest::newRow("garbage before the records") << "prefix" << QList<int>{0, 1, 2} << 1 << false << false;
        // With no whole record anywhere, the file is unreadable rather than torn.
        QTest::newRow("a torn first record") << "first only, cut" << QList<int>{} << 0 << false << true;
        QTest::newRow("zeros only") << "zeros" << QList<int>{} << 0 << false << true;
        // Zeros and text without a record are unreadable too, with nothing counted as damaged.
        QTest::newRow("not a log at all") << "garbage" << QList<int>{} << 0 << false << true;
    }
    // A changed entry's record refers to the picture the journal's file holds instead of
    // holding it again, and is taken back exactly: from the place it names, from wherever
    // the day's picture lies in a journal written since, or without the picture, counted,
    // when the journal no longer has it.
    void recordsReferToPicturesInTheJournal_data()
    {
        QTest::addColumn<int>("journalSince"); // 0 as it was, 1 rewritten with a day before, 2 the picture gone
        QTest::addColumn<int>("missing");
        QTest::newRow("as it was") << 0 << 0;
        QTest::newRow("written again, the picture elsewhere") << 1 << 0;
        // The rewritten day has no picture, so the record's one reference has nothing to point at
        // and is counted missing.
        QTest::newRow("the picture gone") << 2 << 1;
    }
    void recordsReferToPicturesInTheJournal()
    {
        QFETCH(int, journalSince);
        QFETCH(int, missing);
        QTemporaryDir dir;
        const QString path = dir.filePath("Journal.cds");
        const double day = kDay20100908;
        // The stored entry holds the 30000-digit picture run, placed after the short earlier day
        // in the file.
        const std::string stored = PictureEntry(1, "Before.");
        WriteEntries(path, {{day - 1, "{\\rtf1 a short day\\par}"}, {day, stored}});

        RecoveryLog log(dir.filePath("log").toStdString());
        // Dropping the last five characters, "\par}", and adding text leaves the picture run
        // unchanged, so only the text after it differs.
        const std::string edited = stored.substr(0, stored.size() - 5) + " And after.\\par}";
        {
            JournalTable j(path);
            OpenLikeTheProgram(j.table);
            QVERIFY(j.table.FindKey(day));
            // Interning the edited bytes against the stored blob lets the record refer to the
            // unchanged picture run in the journal's file instead of copying it.
            const std::shared_ptr<const Blob> blob = Blob::Interned(Bytes(edited), *j.JournalEntry.BlobValue());
            const RecoveryLog::Record record = RecordOf(day, *blob);
            QCOMPARE(record.references.size(), std::size_t(1));
            log.Append(record);
            // Under 200 bytes shows the record holds a reference, not the 30000 digits.
            QVERIFY(log.Size() < 200);
            j.table.Close();
        }
        // Adding an earlier day with a different picture moves the day's picture to another
        // offset; the other rewrite removes the picture altogether.
        if (journalSince == 1)
            WriteEntries(path, {{day - 2, PictureEntry(2, "Another.")}, {day - 1, "{\\rtf1 a short day\\par}"}, {day, stored}});
        else if (journalSince == 2)
            WriteEntries(path, {{day, "{\\rtf1 no picture\\par}"}});

        JournalTable j(path);
        OpenLikeTheProgram(j.table);
        // Starting at -1 shows that ReplayRecords sets the count even when nothing is missing.
        int notFound = -1;
        // One record is replayed into the journal whatever became of the picture.
        QCOMPARE(ReplayRecords(j.table, j.JournalDate, j.JournalEntry, log.Read(), &notFound), 1);
        QCOMPARE(notFound, missing);
        QVERIFY(j.table.FindKey(day));
        MemoryStream body;
        j.JournalEntry.SaveToStream(body);
        // run is the index of the picture's first digit, nine characters after the start of
        // "\pngblip "; edited shares that prefix with stored.
        const std::size_t run = stored.find("\\pngblip ") + 9;
        // When the picture cannot be found, exactly its 30000 digits are left out and the rest of
        // the edited entry, "\pngblip " included, is kept.
        QCOMPARE(body.bytes(), missing ? edited.substr(0, run) + edited.substr(run + 30000) : edited);
    }

    void damage()
    {
        QFETCH(QString, damage);
        QFETCH(QList<int>, records);
        const std::vector<RecoveryLog::Record> written{{3.0, "first"}, {4.0, "second day"}, {5.0, "third {\\b day}"}};
        std::vector<QByteArray> encoded;
        for (const RecoveryLog::Record& r : written)
            encoded.push_back(QByteArray::fromStdString(RecoveryLog::EncodeRecord(r.date, r.body)));
        QByteArray bytes = encoded[0] + encoded[1] + encoded[2];
        // Offset of the second record in the file, used by the rows that change single bytes in
        // it.
        const int second = int(encoded[0].size());
        if (damage == "cut 3")
            bytes.chop(3);
        else if (damage == "cut 20")
            bytes.chop(int(encoded[2].size()) - 16);
        else if (damage == "zero last")
            bytes = encoded[0] + encoded[1] + QByteArray(encoded[2].size(), '\0');
        else if (damage == "flip second")
            bytes[second + 18] = char(bytes[second + 18] ^ 0x20);
        else if (damage == "tear second")
            bytes = encoded[0] + encoded[1].left(20) + encoded[2];
        else if (damage == "length second")
            bytes[second + 13] = char(0x7F); // claims far more than the file holds
        else if (damage == "prefix")
            bytes.prepend("garbage!");
        else if (damage == "first only, cut")
            bytes = encoded[0].left(encoded[0].size() - 2);
        else if (damage == "zeros")
            bytes = QByteArray(100, '\0');
        else if (damage == "garbage")
            bytes = "not a log, and no record in it";
        QTemporaryDir dir;
        const QString path = dir.filePath("log");
        QVERIFY(WriteFile(path, bytes));
        const RecoveryLog::Contents contents = RecoveryLog(path.toStdString()).Read();
        std::vector<RecoveryLog::Record> expected;
        for (int i : records)
            expected.push_back(written[i]);
        // The records read must be exactly the listed ones, in the order they were written.
        QVERIFY(contents.records == expected);
        QTEST(contents.damaged, "damaged");
        QTEST(contents.tornTail, "tornTail");
        QTEST(contents.unreadable, "unreadable");
    }

    // After damage is cut off, a record appended follows the last intact one, and the log
    // reads whole again.
    void cutBackBeforeAppending_data()
    {
        QTest::addColumn<int>("tail"); // bytes of a fourth record left torn
        QTest::addColumn<bool>("zeroed");
        QTest::newRow("nothing to cut") << 0 << false;
        // 25 bytes of the 120-byte second record are its 16-byte header and nine body bytes.
        QTest::newRow("a torn append") << 25 << false;
        // The same 25 bytes written as zeros instead of a record's start.
        QTest::newRow("a zeroed append") << 25 << true;
    }
    void cutBackBeforeAppending()
    {
        QFETCH(int, tail);
        QFETCH(bool, zeroed);
        QTemporaryDir dir;
        const QString path = dir.filePath("Journal.cds.recovery");
        const QByteArray intact = QByteArray::fromStdString(RecoveryLog::EncodeRecord(1.0, "one"));
        const QByteArray torn = zeroed ? QByteArray(tail, '\0')
                                       : QByteArray::fromStdString(RecoveryLog::EncodeRecord(2.0, std::string(100, 't'))).left(tail);
        QVERIFY(WriteFile(path, intact + torn));
        RecoveryLog log(path.toStdString());
        // CutBack truncates the file after its last intact record, here the 23-byte record of
        // "one"; with nothing torn the file stays as it is.
        log.CutBack();
        QCOMPARE(ReadFile(path), intact);
        // The append after the cut starts right where the intact record ends, with no torn bytes
        // between them.
        log.Append(3.0, "three");
        QCOMPARE(ReadFile(path), intact + QByteArray::fromStdString(RecoveryLog::EncodeRecord(3.0, "three")));
    }

    // An append cut short by a full disk says why and leaves nothing of itself behind; once
    // there is room, the next one follows the last whole record.
    void aFailedAppendIsCutOff()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Journal.cds.recovery");
        RecoveryLog log(path.toStdString());
        log.Append(1.0, "one");
        const QByteArray before = ReadFile(path);
        // A write limit of 10 bytes makes the append of a 39-byte record fail, as a full disk
        // would.
        testing::SetWriteLimit(10);
        // The guard lifts the limit even if a check below fails and leaves the function early, so
        // later tests are not held to it.
        const auto lift = qScopeGuard([] { testing::SetWriteLimit(std::nullopt); });
        try {
            log.Append(2.0, "two, on a full disk");
            QFAIL("the append did not fail");
        } catch (const std::exception& e) {
            // The message names the file and gives the system's reason after a blank line.
            QCOMPARE(QString::fromUtf8(e.what()), "Cannot write to file " + path + "\n\nNo space left on device.");
        }
        // The partial bytes are cut off, so the file is exactly as it was before the failed
        // append.
        QCOMPARE(ReadFile(path), before);
        testing::SetWriteLimit(std::nullopt);
        log.Append(3.0, "three");
        const std::vector<RecoveryLog::Record> expected{{1.0, "one"}, {3.0, "three"}};
        QVERIFY(log.Read().records == expected);
    }

    // A file that cannot be cut back is left as it is, damage and all, and the records
    // after it go to a continuation file, which is read after it, compacted into one file
    // and removed with it.
    void aLogThatCannotBeCutBackContinuesInANewFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Journal.cds.recovery");
        RecoveryLog log(path.toStdString());
        log.Append(1.0, "one");
        // With the write limit and with cuts made to fail, the 120-byte record tears and its torn
        // bytes cannot be cut away.
        testing::SetWriteLimit(30);
        testing::SetCutsFail(true);
        QVERIFY_THROWS_EXCEPTION(TableError, log.Append(2.0, std::string(100, 'x')));
        testing::SetWriteLimit(std::nullopt);
        testing::SetCutsFail(false);
        QVERIFY(std::size_t(ReadFile(path).size()) > RecoveryLog::EncodeRecord(1.0, "one").size()); // the torn record stayed
        // Appends now go to a continuation file named by adding ".2" to the path, leaving the
        // damaged file as it is.
        log.Append(3.0, "three");
        log.Append(1.0, "one again");
        QCOMPARE(ReadFile(path + ".2"), QByteArray::fromStdString(RecoveryLog::EncodeRecord(3.0, "three") +
                                                                   RecoveryLog::EncodeRecord(1.0, "one again")));
        // Reading takes the main file, then the continuation; the torn record counts as one
        // damaged stretch, not a torn tail, because intact records follow it.
        RecoveryLog::Contents contents = log.Read();
        const std::vector<RecoveryLog::Record> expected{{1.0, "one"}, {3.0, "three"}, {1.0, "one again"}};
        QVERIFY(contents.records == expected);
        QCOMPARE(contents.damaged, 1);
        QVERIFY(!contents.tornTail);
        // Size covers both files.
        QCOMPARE(log.Size(), std::uint64_t(ReadFile(path).size() + ReadFile(path + ".2").size()));
        log.Compact();
        QVERIFY(!QFile::exists(path + ".2"));
        // Day 1's last record, "one again", was appended after "three", so compaction puts day 3
        // first.
        const std::vector<RecoveryLog::Record> compacted{{3.0, "three"}, {1.0, "one again"}};
        QVERIFY(log.Read().records == compacted);
        log.Append(4.0, "four");
        // With the damage compacted away, appends go to the main file again.
        QVERIFY(!QFile::exists(path + ".2"));
        testing::SetWriteLimit(30);
        testing::SetCutsFail(true);
        QVERIFY_THROWS_EXCEPTION(TableError, log.Append(5.0, std::string(100, 'x')));
        testing::SetWriteLimit(std::nullopt);
        testing::SetCutsFail(false);
        log.Append(6.0, "six");
        // A second tear that cannot be cut back starts a continuation file once more.
        QVERIFY(QFile::exists(path + ".2"));
        log.Remove();
        QVERIFY(!log.Exists());
        // Remove deletes the continuation along with the main file, leaving the folder empty.
        QVERIFY(QDir(dir.path()).isEmpty());
    }

    // A log is created for the user alone, whatever the umask says.
    void aNewLogIsPrivate()
    {
        QTemporaryDir dir;
        // With a umask of 0 nothing is masked, so a mode of 0600 can only come from how the log
        // creates its file.
        const mode_t old = ::umask(0);
        RecoveryLog log(dir.filePath("Journal.cds.recovery").toStdString());
        log.Append(1.0, "one");
        ::umask(old);
        struct stat st{};
        QCOMPARE(::stat(dir.filePath("Journal.cds.recovery").toLocal8Bit().constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    void anUnreadableLogIsSetAsideNotDeleted()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Journal.cds.recovery");
        QVERIFY(WriteFile(path, "not a log"));
        const RecoveryLog log(path.toStdString());
        // SetAside renames the file by adding a hyphen and the given text to its name and returns
        // the new path; the contents are kept.
        const std::string aside = log.SetAside("2026-12-11");
        QCOMPARE(QString::fromStdString(aside), path + "-2026-12-11");
        QVERIFY(!log.Exists());
        QCOMPARE(ReadFile(QString::fromStdString(aside)), QByteArray("not a log"));
        QVERIFY(WriteFile(path, "again"));
        // When that name is taken, "-2" is added to it instead of overwriting the earlier file.
        QCOMPARE(QString::fromStdString(log.SetAside("2026-12-11")), path + "-2026-12-11-2");
    }

    void oneLockPerJournal()
    {
        QTemporaryDir dir;
        const std::string journal = dir.filePath("Journal.cds").toStdString();
        // HeldElsewhere checks the journal without a lock object of its own.
        QVERIFY(!JournalLock::HeldElsewhere(journal));
        {
            const JournalLock first(journal);
            QVERIFY(first.Held());
            // A second lock on the same journal, even in the same process, is not granted and
            // reports that another holds it.
            const JournalLock second(journal);
            QVERIFY(!second.Held());
            QVERIFY(second.HeldByAnother());
            QVERIFY(JournalLock::HeldElsewhere(journal));
        }
        // Leaving the block destroys the first lock and releases it, so a new one is granted.
        const JournalLock again(journal);
        QVERIFY(again.Held());
    }

    // The first backup of a day is a second name of the old file; later ones that day keep
    // it; the fourteen newest days stay; other files in the folder are left alone.
    void dailyBackups()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("Journal.cds");
        const DailyBackups backups(dir.filePath("Backups").toStdString());
        QVERIFY(WriteFile(journal, "monday"));
        // An empty string means success; the backup takes the journal's name with the given day
        // before the extension.
        QCOMPARE(backups.Keep(journal.toStdString(), "2026-12-07"), std::string());
        const QString kept = dir.filePath("Backups/Journal-2026-12-07.cds");
        // The same inode shows that the day's first backup is a hard link, not a copy.
        QCOMPARE(InodeOf(kept), InodeOf(journal));
        QVERIFY(WriteFile(journal + ".new", "monday, later"));
        // Writing a new file and renaming it over the journal gives the journal a new inode,
        // leaving the backup on the old one.
        QVERIFY(QFile::remove(journal) && QFile::rename(journal + ".new", journal));
        // A second Keep on the same day leaves the existing backup, so it still holds the day's
        // first contents.
        QCOMPARE(backups.Keep(journal.toStdString(), "2026-12-07"), std::string());
        QCOMPARE(ReadFile(kept), QByteArray("monday"));

        // Names that do not follow the journal's name and day, or belong to another file, must
        // survive pruning.
        QVERIFY(WriteFile(dir.filePath("Backups/Journal-notes.cds"), "mine"));
        QVERIFY(WriteFile(dir.filePath("Backups/Settings-2026-01-01.cds"), "settings"));
        // Twenty more days, one Keep each; pruning drops the oldest, including the backup made
        // above.
        for (int day = 1; day <= 20; ++day) {
            const QString name = QString("2027-01-%1").arg(day, 2, 10, QChar('0'));
            QCOMPARE(backups.Keep(journal.toStdString(), name.toStdString()), std::string());
        }
        const std::vector<std::string> left = backups.List(journal.toStdString());
        // List returns the kept backups oldest first; days 7 to 20 are the newest of the twenty.
        QCOMPARE(left.size(), std::size_t(DailyBackups::kKept));
        QCOMPARE(QString::fromStdString(left.front()), QString("Journal-2027-01-07.cds"));
        QCOMPARE(QString::fromStdString(left.back()), QString("Journal-2027-01-20.cds"));
        QVERIFY(QFile::exists(dir.filePath("Backups/Journal-notes.cds")));
        QVERIFY(QFile::exists(dir.filePath("Backups/Settings-2026-01-01.cds")));
    }

    // Where the backups folder is on another file system a name cannot be shared: a copy.
    void aBackupAcrossFileSystemsIsACopy()
    {
        QTemporaryDir here;
        // /dev/shm is usually a memory file system apart from the temporary folder; the process id
        // keeps parallel runs apart.
        const QString elsewhere = "/dev/shm/quillmere-backups-" + QString::number(QCoreApplication::applicationPid());
        QDir().mkpath(elsewhere);
        const auto removeElsewhere = qScopeGuard([&] { QDir(elsewhere).removeRecursively(); });
        // When both folders share a device number a hard link would work, so the copy would not be
        // exercised and the test is skipped.
        struct stat a{}, b{};
        if (::stat(here.path().toLocal8Bit().constData(), &a) != 0 ||
            ::stat(elsewhere.toLocal8Bit().constData(), &b) != 0 || a.st_dev == b.st_dev)
            QSKIP("no second file system to copy to");
        const QString journal = here.filePath("Journal.cds");
        QVERIFY(WriteFile(journal, QByteArray(200000, 'j')));
        const DailyBackups backups((elsewhere + "/Backups").toStdString());
        QCOMPARE(backups.Keep(journal.toStdString(), "2026-12-11"), std::string());
        QCOMPARE(ReadFile(elsewhere + "/Backups/Journal-2026-12-11.cds"), QByteArray(200000, 'j'));
        // Only the backup is in the folder, so the copy leaves no temporary file behind.
        QCOMPARE(QDir(elsewhere + "/Backups").entryList(QDir::Files | QDir::Hidden).size(), 1);
    }

    void aBackupThatCannotBeMadeSaysWhy()
    {
        QTemporaryDir dir;
        // A plain file named Backups keeps the folder from being created.
        QVERIFY(WriteFile(dir.filePath("Backups"), "a file where the folder should be"));
        QVERIFY(WriteFile(dir.filePath("Journal.cds"), "j"));
        const DailyBackups backups(dir.filePath("Backups").toStdString());
        // Keep returns the failure as a message instead of throwing.
        const std::string failure = backups.Keep(dir.filePath("Journal.cds").toStdString(), "2026-12-11");
        QVERIFY2(QString::fromStdString(failure).startsWith("Cannot create file " + dir.filePath("Backups/")),
                 failure.c_str());
    }

    // Only those whose process is gone; a name that is taken never makes a replacement fail.
    void unfinishedReplacements()
    {
        QTemporaryDir dir;
        const QString journal = dir.filePath("Journal.cds");
        QVERIFY(WriteFile(journal, "j"));
        QProcess gone;
        // A process that has already exited gives a pid with no running process behind it.
        gone.start("true");
        QVERIFY(gone.waitForStarted());
        const qint64 gonePid = gone.processId();
        QVERIFY(gone.waitForFinished());
        const QString goneFile = QString(".Journal.cds.new-%1-0").arg(gonePid);
        // The test's parent process is still running, so its file must stay.
        const QString runningFile = QString(".Journal.cds.new-%1-0").arg(::getppid());
        // A leftover belonging to another file is left alone, whatever its pid.
        for (const QString& name : {goneFile, runningFile, QString(".Settings.cds.new-4242-0")})
            QVERIFY(WriteFile(dir.filePath(name), "half"));
        // Names for this process numbered 0 to 199 are all taken, so ReplaceFile must find a name
        // not taken rather than fail.
        for (int n = 0; n < 200; ++n)
            QVERIFY(WriteFile(dir.filePath(QString(".Journal.cds.new-%1-%2").arg(::getpid()).arg(n)), "earlier run"));
        ReplaceFile(journal.toStdString(), {"new"});
        QCOMPARE(ReadFile(journal), QByteArray("new"));
        // The expected listing shows the exited process's file and this process's earlier files
        // removed, the running parent's file and the other file's leftover kept, and no temporary
        // file from ReplaceFile.
        RemoveUnfinishedReplacements(journal.toStdString());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{runningFile, ".Settings.cds.new-4242-0", "Journal.cds"}));
    }

    // A journal that is a symbolic link: its target is replaced, in the target's folder, the
    // link stays, and the backup holds the old target (not a second link to the live file).
    void aLinkedFileIsReplacedWhereItPoints()
    {
        QTemporaryDir here, synced;
        const QString target = synced.filePath("Journal.cds");
        QVERIFY(WriteFile(target, "old"));
        const QString link = here.filePath("Journal.cds");
        // The link is relative: "../" climbs from here to its parent folder and the rest leads
        // from there to the target in the other folder.
        QVERIFY(QFile::link("../" + QDir(here.path() + "/..").relativeFilePath(target), link));
        QCOMPARE(ReadFile(link), QByteArray("old"));
        const DailyBackups backups(here.filePath("Backups").toStdString());
        ReplaceSteps steps;
        // beforeReplace runs before the new contents take the old file's place; the backup made
        // there must hold the old contents and not be a link.
        steps.beforeReplace = [&](const std::string& oldFile) { backups.Keep(oldFile, "2026-12-11"); };
        ReplaceFile(link.toStdString(), {"new"}, steps);
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(ReadFile(target), QByteArray("new"));
        QCOMPARE(ReadFile(here.filePath("Backups/Journal-2026-12-11.cds")), QByteArray("old"));
        QVERIFY(!QFileInfo(here.filePath("Backups/Journal-2026-12-11.cds")).isSymLink());
        // Here only the link is listed, so no temporary file was made or left beside it.
        QCOMPARE(QDir(here.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{"Journal.cds"});
        // The target's folder holds only the new journal, so the replacement's temporary file was
        // renamed into place there.
        QCOMPARE(QDir(synced.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Journal.cds"});
    }

    void folderWritable()
    {
        QTemporaryDir dir;
        // An empty string means the folder can be written, and the check leaves no file behind.
        QCOMPARE(FolderWritable(dir.path().toStdString()), std::string());
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // Failures come back as the system's error text, here for a missing folder.
        QCOMPARE(FolderWritable(dir.filePath("missing").toStdString()), std::string(std::strerror(ENOENT)));
        // The hook makes folders report as read-only, giving the permission error's text; it is
        // switched off again before the test ends.
        testing::SetReadOnlyFolders(true);
        QCOMPARE(FolderWritable(dir.path().toStdString()), std::string(std::strerror(EACCES)));
        testing::SetReadOnlyFolders(false);
    }
};

// Runs the tests without a GUI application; including the moc output is needed for a Q_OBJECT
// class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestRecovery)
#include "tst_recovery.moc"
