// Encrypted files: the container's exact bytes, every kind of damage refused, the wrong
// password refused, and tables and the recovery log sealed through it.
#include "storage/errors.h"
#include "storage/recovery.h"
#include "storage/sealed.h"

#include "tables.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/prctl.h>

using namespace quill;

namespace {

// The cheapest key derivation there is: the tests are about the container, not its cost.
constexpr KeyParams kCheap{1, 8192};

// Fills the salt with 1, 2, 3 and so on, so every key derived in these tests is the same and the
// known-answer bytes stay fixed.
Salt CountingSalt()
{
    Salt salt;
    for (std::size_t i = 0; i < salt.size(); ++i)
        salt[i] = static_cast<unsigned char>(i + 1);
    return salt;
}

// Nonce bytes count up from 0x20; init installs this nonce, so each Seal in a test writes the same
// bytes until the test clears it.
FileNonce CountingNonce()
{
    FileNonce nonce;
    for (std::size_t i = 0; i < nonce.size(); ++i)
        nonce[i] = static_cast<unsigned char>(0x20 + i);
    return nonce;
}

// Same salt and cheap parameters every time, so only the password tells two keys apart; the
// wrong-key cases pass a second password.
std::shared_ptr<const SealKey> Key(std::string_view password = "correct horse")
{
    return SealKey::Derive(password, CountingSalt(), kCheap);
}

// Wraps a string as the Bytes that OpenSealed takes.
Bytes B(const std::string& s)
{
    return Bytes(s);
}

// Opens the bytes only to learn how that fails and returns the SealError's kind; if they open, it
// throws runtime_error, so a test expecting a failure cannot pass on a success.
SealError::Kind KindOfFailure(const SealKey& key, const std::string& sealed)
{
    try {
        OpenSealed(key, B(sealed));
    } catch (const SealError& e) {
        return e.kind();
    }
    throw std::runtime_error("opened");
}

// Reads a sealed file chunk by chunk, as a table's scan does.
std::string ReadInOrder(std::shared_ptr<const SealKey> key, const std::string& sealed, std::size_t step)
{
    // at counts the bytes already handed to the reader; once it reaches the end the callback
    // returns 0, which ends the input.
    std::size_t at = 0;
    SealedReader reader(std::move(key), [&](char* into, std::size_t size) {
        // Gives the smallest of the reader's request, the step and what is left: with step 1000
        // and 2500 bytes left, a request of 4096 gets 1000.
        const std::size_t n = std::min({size, step, sealed.size() - at});
        std::memcpy(into, sealed.data() + at, n);
        at += n;
        return n;
    });
    std::string plain;
    char buffer[4096];
    // Reads until Read returns 0; a SealError from the reader reaches the caller, which the damage
    // tests rely on.
    for (std::size_t n; (n = reader.Read(buffer, sizeof buffer)) > 0;)
        plain.append(buffer, n);
    return plain;
}

} // namespace

// init fixes the nonce before each test, and cleanup resets the nonce, salt and key-parameter
// overrides after it, whether or not the test changed them.
class TestSealed : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        testing::SetSealNonce(CountingNonce());
    }
    void cleanup()
    {
        testing::SetSealNonce(std::nullopt);
        testing::SetNewSalt(std::nullopt);
        testing::SetKeyParams(std::nullopt);
    }

    // A fixed password, salt and nonce give exactly these bytes: the header, then the one
    // chunk sealed with the header, its index and the last-chunk flag as associated data.
    void knownAnswer()
    {
        // Under the fixed key and nonce, the output is the same on every run and can be compared
        // byte for byte.
        const std::string sealed = Seal(*Key(), "Dear diary");
        QCOMPARE(QByteArray::fromStdString(sealed).toHex(),
                 QByteArray("514d5345414c01000101000000000100010000000000000000200000000000000102030405060708090a0b0c0d0e"
                            "0f10202122232425262728292a2b2c2d2e2f3031323334353637567939f1c9947d7364f11a26c2fc4d532707"
                            "8e4928a20bd0e4a5"));
        // The known bytes open back to the same text.
        QCOMPARE(OpenSealed(*Key(), B(sealed)).str(), std::string("Dear diary"));
        // A second chunk's nonce has its index mixed in.
        const std::string two = Seal(*Key(), std::string(SealHeader::kChunkSize, 'a') + "tail!");
        // Each sealed chunk is 16 bytes longer than its text, so the final 21 bytes are the second
        // chunk: its 5 bytes of text and those 16.
        QCOMPARE(QByteArray::fromStdString(two.substr(two.size() - 21)).toHex(),
                 QByteArray("41061dcdc332d5e61af21cb8fd72a72c4aa4071dab"));
        // SealedSize gives the file size for a plain size; here it is one whole chunk plus 5
        // bytes.
        QCOMPARE(two.size(), std::size_t(SealedSize(SealHeader::kChunkSize + 5)));
    }

    void roundTrips_data()
    {
        QTest::addColumn<int>("size");
        // Sizes chosen around the chunk bound: empty, inside one chunk, exactly one, one byte
        // over, and several with a partial last chunk.
        QTest::newRow("nothing") << 0;
        QTest::newRow("a few bytes") << 7;
        QTest::newRow("one whole chunk") << int(SealHeader::kChunkSize);
        QTest::newRow("a chunk and a byte") << int(SealHeader::kChunkSize) + 1;
        QTest::newRow("several chunks") << int(3 * SealHeader::kChunkSize) + 1234;
    }
    void roundTrips()
    {
        QFETCH(int, size);
        // Clears the fixed nonce so that each Seal draws its own, which the last check needs.
        testing::SetSealNonce(std::nullopt);
        std::string plain(static_cast<std::size_t>(size), '\0');
        for (std::size_t i = 0; i < plain.size(); ++i)
            plain[i] = static_cast<char>(i * 7 + i / 251);
        const auto key = Key();
        // Written from pieces that do not fall on the chunks' bounds.
        std::vector<std::string_view> pieces;
        // substr clips the last piece to what is left, so the pieces cover the text exactly once.
        for (std::size_t at = 0; at < plain.size(); at += 40000)
            pieces.push_back(std::string_view(plain).substr(at, 40000));
        std::string sealed;
        // The sink appends each block and reports success; WriteSealed must then return true.
        QVERIFY(WriteSealed(*key, pieces, [&](std::string_view b) {
            sealed.append(b);
            return true;
        }));
        QCOMPARE(sealed.size(), std::size_t(SealedSize(plain.size())));
        QVERIFY(OpenSealed(*key, B(sealed)).str() == plain);
        // One read of 1000 bytes at a time and one of a whole mebibyte must both give the text,
        // whatever the chunk bounds in the source.
        QVERIFY(ReadInOrder(key, sealed, 1000) == plain);
        QVERIFY(ReadInOrder(key, sealed, 1 << 20) == plain);
        // Each file has a nonce of its own.
        QVERIFY(Seal(*key, plain) != sealed);
    }

    // A small file: every truncation and every flipped bit is refused, never read as
    // something shorter or other.
    void everyCutAndFlipOfASmallFileIsRefused()
    {
        const auto key = Key();
        const std::string sealed = Seal(*key, "Dear diary, a small file.");
        // Every prefix, from empty to one byte short, must throw rather than open as a shorter
        // file.
        for (std::size_t cut = 0; cut < sealed.size(); ++cut)
            QVERIFY_THROWS_EXCEPTION(SealError, OpenSealed(*key, B(sealed.substr(0, cut))));
        for (std::size_t bit = 0; bit < 8 * sealed.size(); ++bit) {
            std::string flipped = sealed;
            // Flips bit bit % 8 of byte bit / 8, so every bit of the file is tried, header
            // included.
            flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
            QVERIFY_THROWS_EXCEPTION(SealError, OpenSealed(*key, B(flipped)));
            // The streaming reader must refuse each flipped file too, not only OpenSealed.
            QVERIFY_THROWS_EXCEPTION(SealError, ReadInOrder(key, flipped, 100));
        }
    }

    // Chunks moved, dropped or added, and a file cut where a chunk ends (its last chunk then
    // lacks the flag): damaged, not a shorter file.
    void chunksMovedCutOrAddedAreRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("kind");
        QTest::newRow("two chunks swapped") << "swap" << int(SealError::Kind::Damaged);
        QTest::newRow("cut after a whole chunk") << "cut" << int(SealError::Kind::Damaged);
        QTest::newRow("a chunk dropped") << "drop" << int(SealError::Kind::Damaged);
        QTest::newRow("a chunk repeated") << "repeat" << int(SealError::Kind::Damaged);
        QTest::newRow("bytes added at the end") << "append" << int(SealError::Kind::Damaged);
        QTest::newRow("the first chunk changed") << "first" << int(SealError::Kind::Damaged);
        QTest::newRow("cut after the first chunk") << "cut first" << int(SealError::Kind::Damaged);
        QTest::newRow("another password") << "password" << int(SealError::Kind::WrongKey);
        QTest::newRow("another file's header") << "header" << int(SealError::Kind::WrongKey);
    }
    void chunksMovedCutOrAddedAreRefused()
    {
        QFETCH(QString, change);
        QFETCH(int, kind);
        const auto key = Key();
        // The length of one sealed chunk on disk; the changes below cut and splice the file at
        // these bounds.
        const std::size_t whole = SealHeader::kChunkSize + 16;
        std::string plain;
        // Three whole chunks of 'a', 'b' and 'c', then "end" as a short fourth chunk, the only one
        // that carries the last-chunk flag.
        for (int chunk = 0; chunk < 3; ++chunk)
            plain += std::string(SealHeader::kChunkSize, char('a' + chunk));
        plain += "end";
        std::string sealed = Seal(*key, plain);
        const std::string header = sealed.substr(0, SealHeader::kSize);
        // The i-th sealed chunk after the header.
        auto chunk = [&](int i) { return sealed.substr(SealHeader::kSize + i * whole, whole); };
        if (change == "swap")
            sealed = header + chunk(1) + chunk(0) + sealed.substr(SealHeader::kSize + 2 * whole);
        if (change == "cut")
            sealed = sealed.substr(0, SealHeader::kSize + 2 * whole);
        if (change == "cut first")
            sealed = sealed.substr(0, SealHeader::kSize + whole);
        if (change == "drop")
            sealed = header + chunk(0) + sealed.substr(SealHeader::kSize + 2 * whole);
        if (change == "repeat")
            sealed = header + chunk(0) + chunk(1) + chunk(1) + sealed.substr(SealHeader::kSize + 2 * whole);
        if (change == "append")
            sealed += std::string(40, 'x');
        if (change == "first")
            sealed[SealHeader::kSize + 5] ^= 1;
        if (change == "header") {
            testing::SetSealNonce(std::nullopt);
            // A fresh nonce gives another header; the old chunks were sealed under the first one,
            // and the test expects that to read as WrongKey rather than Damaged.
            sealed = Seal(*key, plain).substr(0, SealHeader::kSize) + sealed.substr(SealHeader::kSize);
        }
        // The other password differs only in its first letter's case.
        const auto opener = change == "password" ? Key("Correct horse") : key;
        QCOMPARE(int(KindOfFailure(*opener, sealed)), kind);
        QVERIFY_THROWS_EXCEPTION(SealError, ReadInOrder(opener, sealed, 5000));
    }

    void aKeyOfAnotherSaltIsRefused()
    {
        const std::string sealed = Seal(*Key(), "text");
        Salt other = CountingSalt();
        // One bit of the salt changed: the same password then derives another key, which must be
        // refused as WrongKey.
        other[0] ^= 1;
        QCOMPARE(int(KindOfFailure(*SealKey::Derive("correct horse", other, kCheap), sealed)), int(SealError::Kind::WrongKey));
    }

    void aHeaderBeyondReasonIsDamage()
    {
        std::string sealed = Seal(*Key(), "text");
        sealed[16 + 7] = '\x7F'; // passes beyond any reasonable cost
        QVERIFY_THROWS_EXCEPTION(SealError, ReadSealHeader(sealed));
        // The file still counts as sealed by its mark even though its header is refused, while a
        // string of only the mark's first five characters does not.
        QVERIFY(LooksSealed(sealed));
        QVERIFY(!LooksSealed("QMSEA"));
    }

    // While a key lives, the process cannot be dumped.
    void noDumpWhileAKeyLives()
    {
        // The process must be dumpable at the start of the test.
        QCOMPARE(::prctl(PR_GET_DUMPABLE), 1);
        {
            const auto key = Key();
            // While a key exists, the process is not dumpable; once it is destroyed, dumping comes
            // back.
            QCOMPARE(::prctl(PR_GET_DUMPABLE), 0);
        }
        QCOMPARE(::prctl(PR_GET_DUMPABLE), 1);
    }

    // A table with a key writes its file sealed and opens it again only with that key; a
    // scan reads it too.
    void aSealedTable()
    {
        // The table writes its own file, so the fixed nonce is cleared first.
        testing::SetSealNonce(std::nullopt);
        QTemporaryDir dir;
        const QString path = dir.filePath("Journal.cds");
        const auto key = Key();
        {
            JournalTable j(path);
            OpenLikeTheProgram(j.table);
            // The key is set after opening the way the program does and before the inserts, so
            // Close writes the file sealed.
            j.table.SetSealKey(key);
            for (int day = 0; day < 3; ++day) {
                j.table.Insert();
                j.JournalDate.SetAsDateTime(kDay20100908 + day);
                j.JournalEntry.SetAsString("{\\rtf1 secret marker " + std::to_string(day) + "}");
                j.table.Post();
            }
            j.table.Close();
        }
        const QByteArray onDisk = ReadFile(path);
        QVERIFY(onDisk.startsWith("QMSEAL"));
        // The file starts with the seal's mark and holds none of the entries' text.
        QVERIFY(!onDisk.contains("marker"));
        {
            JournalTable j(path);
            j.table.SetFileName(path.toStdString());
            // Without a key, opening the sealed file must throw SealError.
            QVERIFY_THROWS_EXCEPTION(SealError, j.table.Open());
        }
        JournalTable j(path);
        j.table.SetFileName(path.toStdString());
        j.table.SetSealKey(key);
        j.table.Open();
        QVERIFY(j.table.FileSealed());
        QCOMPARE(int(j.table.RecordCount()), 3);
        QVERIFY(j.table.FindKey(kDay20100908 + 1));
        QCOMPARE(j.JournalEntry.AsString(), std::string("{\\rtf1 secret marker 1}"));
        j.table.Close();
        int scanned = 0;
        // Scan runs after Close and reads the sealed file itself, with the key still set.
        j.table.Scan([&] { ++scanned; });
        QCOMPARE(scanned, 3);
        j.table.SetSealKey(Key("wrong"));
        QVERIFY_THROWS_EXCEPTION(SealError, j.table.Open());
    }

    // A log with a key seals each record; without the key its records read as damage, never
    // as text.
    void aSealedRecoveryLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Journal.cds.recovery");
        RecoveryLog log(path.toStdString());
        // Written before any key is set, so this record is stored plain.
        log.Append(1.0, "plain, from before");
        log.SetSealKey(Key());
        log.Append(2.0, "{\\rtf1 secret marker}");
        log.Append(3.0, std::string(100000, 'q'));
        QVERIFY(!ReadFile(path).contains("marker"));
        const RecoveryLog::Contents contents = log.Read();
        // All three come back, the plain record among them, and none counts as damaged.
        QCOMPARE(contents.records.size(), std::size_t(3));
        QCOMPARE(contents.records[1].body, std::string("{\\rtf1 secret marker}"));
        QCOMPARE(contents.records[1].date, 2.0);
        QCOMPARE(contents.damaged, 0);
        log.Compact();
        // After Compact the plain record's text is no longer on disk, while all three records
        // still read back with the key.
        QVERIFY(!ReadFile(path).contains("plain, from before"));
        QCOMPARE(log.Read().records.size(), std::size_t(3));
        RecoveryLog without(path.toStdString());
        // Without the key, or with the wrong one, the log reports itself unreadable.
        QVERIFY(without.Read().unreadable);
        RecoveryLog other(path.toStdString());
        other.SetSealKey(Key("wrong"));
        QVERIFY(other.Read().unreadable);
    }
};

QTEST_GUILESS_MAIN(TestSealed)
#include "tst_sealed.moc"
