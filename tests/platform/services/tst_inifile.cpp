// INI files read and written key by key, as FontSettings.Ini is.
#include "platform/inifile.h"

#include "storage/fileio.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using quill::IniFile;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file compares
// equal to an empty one.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the file with exactly these bytes; a failed open is recorded as a test failure and
// returns from this helper only.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestIniFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so every row starts in a new, empty
    // directory; replacing the pointer removes the previous one.
    void init() { dir_ = std::make_unique<QTemporaryDir>(); }
    // Turns the read-only switch off again even when failedWrite stops partway, so later tests can
    // write.
    void cleanup() { quill::testing::SetReadOnlyFolders(false); }

    // Each row gives the file's bytes and the values expected back for Font/Name (default
    // "Arial"), Font/Charset (default 1) and Settings/Skip (default 0).
    void reading_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("charset");
        QTest::addColumn<int>("skip");
        QTest::newRow("no file") << QByteArray() << "Arial" << 1 << 0;
        QTest::newRow("written by the program") << QByteArray("[Font]\r\nName=Tahoma\r\nCharset=0\r\n\r\n[Settings]\r\nSkip=1\r\n")
                                                << "Tahoma" << 0 << 1;
        // A key that is present with an empty value yields "", not the default.
        QTest::newRow("empty name is a name") << QByteArray("[Font]\nName=\n") << "" << 1 << 0;
        // Section and key names match regardless of case; $CC reads as 0xCC = 204.
        QTest::newRow("hexadecimal with $") << QByteArray("[font]\nCHARSET=$CC\n[SETTINGS]\nskip=$1\n") << "Arial" << 204 << 1;
        // 0xa1 = 161.
        QTest::newRow("hexadecimal with 0x") << QByteArray("[Font]\nCharset=0xa1\n[Settings]\nSkip=0x1\n") << "Arial" << 161 << 1;
        // Values that do not parse as integers give the default, not 0.
        QTest::newRow("not integers") << QByteArray("[Font]\nCharset=one\n[Settings]\nSkip=yes\n") << "Arial" << 1 << 0;
        // Spaces around section names, keys and values are dropped; the spaces inside the value
        // stay.
        QTest::newRow("spaces around") << QByteArray("[ Font ]\n Name = Times New Roman \n[Settings]\nSkip = 7 \n") << "Times New Roman" << 1 << 7;
        // The byte E9 on its own is not valid UTF-8, so the line is read as Windows-1252, giving
        // é.
        QTest::newRow("windows-1252 face") << QByteArray("[Font]\nName=Caf\xe9 Sans\n") << QString::fromUtf8("Café Sans") << 1 << 0;
        QTest::newRow("UTF-8 face") << QByteArray("[Font]\nName=Caf\xc3\xa9 Sans\n") << QString::fromUtf8("Café Sans") << 1 << 0;
        // A key only counts in its own section.
        QTest::newRow("key of another section") << QByteArray("[Other]\nName=X\nSkip=1\n") << "Arial" << 1 << 0;
    }
    void reading()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QFETCH(int, charset);
        QFETCH(int, skip);
        const QString path = dir_->filePath("FontSettings.Ini");
        // For the "no file" row nothing is written, so the path does not exist rather than being
        // empty.
        if (!file.isEmpty())
            Write(path, file);
        const IniFile ini(path);
        QCOMPARE(ini.ReadString("Font", "Name", "Arial"), name);
        QCOMPARE(ini.ReadInteger("Font", "Charset", 1), charset);
        QCOMPARE(ini.ReadInteger("Settings", "Skip", 0), skip);
    }

    // A write to a missing path creates the file in the layout the program uses: CRLF line ends, a
    // blank line before each later section, and keys in the order they were written.
    void writingCreatesTheFile()
    {
        const QString path = dir_->filePath("FontSettings.Ini");
        IniFile ini(path);
        ini.WriteString("Font", "Name", "Arial");
        ini.WriteInteger("Font", "Charset", 1);
        ini.WriteString("Settings", "Skip", "0");
        QCOMPARE(Read(path), QByteArray("[Font]\r\nName=Arial\r\nCharset=1\r\n\r\n[Settings]\r\nSkip=0\r\n"));
        // A new IniFile reads back the value, so it reached the disk and is not just held in the
        // first object.
        QCOMPARE(IniFile(path).ReadString("Font", "Name", "x"), QString("Arial"));
    }

    // Writing replaces only the key's value: comments, unknown keys and sections, line ends
    // and the layout stay as they were.
    void writingKeepsEverythingElse_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // The matched line keeps its own key spelling and the spaces before '='; everything after
        // '=' is replaced, including the space before Old.
        QTest::newRow("replace in place") << QByteArray("; mine\n[Font]\nname = Old\nSize=12\n\n[Other]\nA=1\n")
                                          << QByteArray("; mine\n[Font]\nname =Georgia\nSize=12\n\n[Other]\nA=1\n");
        // A missing key goes after the last key of its section, before the blank line, and uses
        // the file's CRLF ends.
        QTest::newRow("add to its section") << QByteArray("[Font]\r\nCharset=1\r\n\r\n[Settings]\r\nSkip=0\r\n")
                                            << QByteArray("[Font]\r\nCharset=1\r\nName=Georgia\r\n\r\n[Settings]\r\nSkip=0\r\n");
        // A missing section goes at the end; the unterminated last line first gets a newline, then
        // a blank line, then the section with LF ends.
        QTest::newRow("add the section") << QByteArray("[Other]\nA=1")
                                         << QByteArray("[Other]\nA=1\n\n[Font]\nName=Georgia\n");
        QTest::newRow("keep 8-bit bytes elsewhere") << QByteArray("[Font]\r\nName=Old\r\n[Notes]\r\nN=d\xe9j\xe0\r\n")
                                                    << QByteArray("[Font]\r\nName=Georgia\r\n[Notes]\r\nN=d\xe9j\xe0\r\n");
    }
    void writingKeepsEverythingElse()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString path = dir_->filePath("FontSettings.Ini");
        Write(path, before);
        IniFile(path).WriteString("Font", "Name", "Georgia");
        QCOMPARE(Read(path), after);
    }

    // The non-ASCII value written into a file that already holds 8-bit text is stored as the
    // single byte E9, so the file stays in one encoding and still reads back as é.
    void nonAsciiValueInAn8BitFile()
    {
        const QString path = dir_->filePath("FontSettings.Ini");
        Write(path, "[Notes]\nN=d\xe9j\xe0\n");
        IniFile(path).WriteString("Font", "Name", QString::fromUtf8("Café"));
        QCOMPARE(Read(path), QByteArray("[Notes]\nN=d\xe9j\xe0\n\n[Font]\nName=Caf\xe9\n"));
        QCOMPARE(IniFile(path).ReadString("Font", "Name", ""), QString::fromUtf8("Café"));
    }

    // When the write fails, the exception carries the path and the system's reason, and neither
    // the file nor what the same object reads has changed.
    void failedWrite()
    {
        const QString path = dir_->filePath("FontSettings.Ini");
        Write(path, "[Font]\nName=Old\n");
        quill::testing::SetReadOnlyFolders(true);
        IniFile ini(path);
        try {
            ini.WriteString("Font", "Name", "New");
            QFAIL("written");
        } catch (const std::exception& e) {
            QCOMPARE(QString(e.what()), "Unable to write to " + path + "\n\nPermission denied.");
        }
        QCOMPARE(Read(path), QByteArray("[Font]\nName=Old\n"));
        // The same object still reads the old value, so a failed write leaves no change pending in
        // memory.
        QCOMPARE(ini.ReadString("Font", "Name", ""), QString("Old"));
    }

private:
    // Held by pointer so init can swap in a new directory for every test.
    std::unique_ptr<QTemporaryDir> dir_;
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
