// Import and Export through the toolbar: formats by extension, text files as Linux has them,
// an import that Undo takes back, the dialogs' options, and failures that leave the editor
// and the files as they were.
#include "editor_fixture.h"

#include "storage/fileio.h"
#include "support/entry_shapes.h"

#include <QtTest>

using namespace quill;
using namespace quill::testing;

class TestImportExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        run_ = std::make_unique<ProgramRun>();
        run_->start();
    }
    void cleanup()
    {
        quill::testing::SetReadOnlyFolders(false);
        quill::testing::SetWriteLimit(std::nullopt);
        run_->finish();
        run_.reset();
    }

    void importDialogOptions()
    {
        run_->dialogs().openAnswers.push_back(QString()); // cancelled
        Load(Rtf("kept {\\b text}"));
        Click(ToolButton("btnNoteBookOpen"));
        // The request is read from the first file dialog the run recorded; its first of three
        // filters offers both .rtf and .txt.
        const FileDialogOptions& asked = run_->dialogs().fileRequests.at(0);
        QCOMPARE(asked.title, QString("Import Document"));
        QCOMPARE(asked.filters.size(), 3);
        QCOMPARE(asked.filters[0].patterns, (QStringList{"*.rtf", "*.txt"}));
        QCOMPARE(asked.defaultSuffix, QString("rtf"));
        QVERIFY(asked.mustExist);
        // Cancelling leaves the entry's text and its unmodified state alone; Text() drops the RTF
        // markup, so "kept {\b text}" reads "kept text".
        QCOMPARE(Editor()->Text(), QString("kept text"));
        QVERIFY(!Editor()->Modified());
    }

    void import_data()
    {
        // Each row gives a file name, its raw bytes, the text Text() must show after import, and
        // whether the first character is bold; the extension decides how the bytes are read.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold"); // the first character
        QTest::newRow("rtf") << "a.rtf" << QByteArray("{\\rtf1\\ansi {\\b Bold} words\\par}") << "Bold words" << true;
        // Only the name decides: .TXT in capitals is read as plain text, so the RTF header shows
        // as literal characters.
        QTest::newRow(".TXT is plain text") << "A.TXT" << QByteArray("{\\rtf1 \\b no}") << "{\\rtf1 \\b no}" << false;
        // A .doc is tried as rich text first; when its bytes are no RTF, as in c.doc, they are
        // read again as a text file.
        QTest::newRow(".doc holding rich text") << "b.doc" << QByteArray("{\\rtf1\\ansi {\\b x}y}") << "xy" << true;
        QTest::newRow(".doc holding plain text is read again as text")
            << "c.doc" << QByteArray("just words") << "just words" << false;
        QTest::newRow("UTF-8") << "d.txt" << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << "caf\u00e9 \u20ac" << false;
        QTest::newRow("UTF-8 with its byte-order mark")
            << "d.txt" << QByteArray("\xef\xbb\xbf" "caf\xc3\xa9 \xe2\x82\xac") << "caf\u00e9 \u20ac" << false;
        // The length 14 is passed because the bytes hold zeros, which would end a char* literal
        // early: 2 bytes of byte-order mark plus 6 characters of 2 bytes each.
        QTest::newRow("UTF-16 with its byte-order mark")
            << "d.txt" << QByteArray("\xff\xfe" "c\0a\0f\0\xe9\0 \0\xac\x20", 14) << "caf\u00e9 \u20ac" << false;
        QTest::newRow("UTF-16, big end first")
            << "d.txt" << QByteArray("\xfe\xff" "\0c\0a\0f\0\xe9\0 \x20\xac", 14) << "caf\u00e9 \u20ac" << false;
        // These bytes are not valid UTF-8, so the import falls back to windows-1252 for them.
        QTest::newRow("windows-1252, as the bytes are no UTF-8")
            << "d.txt" << QByteArray("caf\xe9 \x80 \x89") << "caf\u00e9 \u20ac \u2030" << false;
        // Each of the three line-end styles becomes one paragraph break, and the final one adds no
        // empty paragraph, giving "one\ntwo\nthree\nfour".
        QTest::newRow("CR LF, LF and CR each end a paragraph; the last line's end ends it")
            << "e.txt" << QByteArray("one\r\ntwo\nthree\rfour\n") << "one\ntwo\nthree\nfour" << false;
    }
    void import()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        const QString path = run_->path(name);
        WriteBytes(path, bytes);
        // The caret is put at 3 in the old entry, so SelStart() being 0 afterwards shows the
        // import moved it to the start.
        Load(Rtf("before"));
        Editor()->SetSelStart(3);
        run_->dialogs().openAnswers.push_back(path);
        Click(ToolButton("btnNoteBookOpen"));
        QVERIFY(run_->dialogs().boxes.empty());
        QTEST(Editor()->Text(), "text");
        // Even a text file leaves the editor in rich text mode with Unicode streaming, which
        // aTextImportLeavesEveryCommandWorking relies on.
        QVERIFY(!Editor()->PlainText());
        QCOMPARE(Editor()->StreamMode(), TStreamMode(smUnicode));
        QCOMPARE(Editor()->StreamFormat(), sfRichText);
        QCOMPARE(Editor()->SelStart(), 0);
        QTEST(bool(StyleAt(0) & fsBold), "bold");
        // The import marks the entry modified, so the imported text is stored when the day is
        // left.
        QVERIFY(Editor()->Modified());
    }

    void importedDocumentIsStoredAtTheNextMove()
    {
        const QString path = run_->path("letter.rtf");
        WriteBytes(path, "{\\rtf1\\ansi Dear diary\\par}");
        // Today's date is taken before the import, as the key under which the journal must hold
        // the imported text.
        const QDate today = ToQDate(frmMain->CurrentDate());
        run_->dialogs().openAnswers.push_back(path);
        Click(ToolButton("btnNoteBookOpen"));
        // Moving to the next day stores the entry; finish() then ends the run so Journal.cds can
        // be read back and today's text compared.
        QTest::mouseClick(frmMain->btnNext, Qt::LeftButton);
        run_->finish();
        QCOMPARE(JournalTexts(run_->path("Journal.cds")).value(today), QString("Dear diary"));
    }

    // Undo (the key and the button) brings back the entry as it was, to the byte; Redo
    // imports again.
    void importIsOneStepThatUndoTakesBack_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("rich text") << "in.rtf" << QByteArray("{\\rtf1\\ansi {\\i imported}\\par second\\par}");
        QTest::newRow("a text file") << "in.txt" << QByteArray("imported\nsecond\n");
    }
    void importIsOneStepThatUndoTakesBack()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        // The entry holds a bold word, an embedded PNG and a bulleted paragraph, followed by typed
        // text, so before captures formatting, a picture, a list and unsaved typing that Undo must
        // all bring back.
        Load(Rtf("{\\b written} {\\pict\\pngblip\\picw4\\pich3 " + std::string(kSmallPngHex) +
                 "}\\par\\pard{\\pntext\\'b7\\tab}{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}\\fi-200\\li200 listed\\par"));
        run_->type("typed ");
        // before and imported are full RTF streams, compared byte for byte rather than through
        // Text().
        const std::string before = Editor()->StreamOut(sfRichText);
        WriteBytes(run_->path(name), bytes);
        run_->dialogs().openAnswers.push_back(run_->path(name));
        Click(ToolButton("btnNoteBookOpen"));
        // Both rows give the same two paragraphs: the RTF through its \par marks, the text file
        // through its line ends with the last one dropped.
        QCOMPARE(Editor()->Text(), QString("imported\nsecond"));
        const std::string imported = Editor()->StreamOut(sfRichText);
        QVERIFY(frmMain->btnUndo->isEnabled());
        Key(QKeySequence(QStringLiteral("Ctrl+Z")));
        // A single Ctrl+Z gets back to before, so the whole import is one undo step.
        QVERIFY(Editor()->StreamOut(sfRichText) == before);
        // The entry stays modified after Undo, as it was after the typing.
        QVERIFY(Editor()->Modified());
        QVERIFY(frmMain->btnRedo->isEnabled());
        Click(ToolButton("btnRedo"));
        QVERIFY(Editor()->StreamOut(sfRichText) == imported);
        Click(ToolButton("btnUndo"));
        QVERIFY(Editor()->StreamOut(sfRichText) == before);
    }

    // A text file leaves the editor as any import does: pictures, emoticons and formats keep
    // going in, in every day after it.
    void aTextImportLeavesEveryCommandWorking()
    {
        WriteBytes(run_->path("a.txt"), "plain words");
        WriteBytes(run_->path("p.bmp"), QByteArray::fromHex("424d3a0000000000000036000000280000000100000001000000010018000000000004000000130b0000130b000000000000000000000000ff00"));
        // The answers are used in order: the first by the import, the second by Insert Picture
        // below.
        run_->dialogs().openAnswers = {run_->path("a.txt"), run_->path("p.bmp")};
        Click(ToolButton("btnNoteBookOpen"));
        Select(0, 5);
        Click(ToolButton("btnBold"));
        QCOMPARE(StyleAt(0), FontStyles(fsBold));
        // "plain words" has 11 characters, so 11 is its end; the picture adds one character, hence
        // a length of 12.
        Select(11, 0);
        Click(frmMain->btnInsertPicture);
        QCOMPARE(Editor()->TextLength(), 12);
        // Leaving the day and coming back shows the entry from what was stored, so the bold and
        // the picture must have been written, not only shown.
        QTest::mouseClick(frmMain->btnNext, Qt::LeftButton);
        QTest::mouseClick(frmMain->btnPrevious, Qt::LeftButton);
        QCOMPARE(Editor()->Text(), QString("plain words"));
        QCOMPARE(Editor()->TextLength(), 12);
        QCOMPARE(StyleAt(0), FontStyles(fsBold));
        QVERIFY(run_->dialogs().boxes.empty());
    }

    void importThatCannotReadTheFileChangesNothing()
    {
        const QString missing = run_->path("missing.txt");
        Load(Rtf("{\\b formatted} text"));
        // The entry is marked modified first, so the last check shows a failed import does not
        // clear the flag.
        Editor()->SetModified(true);
        run_->dialogs().openAnswers.push_back(missing);
        Click(ToolButton("btnNoteBookOpen"));
        // Exactly one message box, titled with the program's name, reports the path that could not
        // be opened.
        QCOMPARE(run_->dialogs().texts(), QStringList{"Cannot open file " + missing});
        QCOMPARE(run_->dialogs().boxes[0].title, QString("Quillmere"));
        QCOMPARE(Editor()->Text(), QString("formatted text"));
        QCOMPARE(StyleAt(0), FontStyles(fsBold));
        QVERIFY(Editor()->Modified());
    }

    void exportDialogOptions()
    {
        Load(Rtf("text"));
        // The empty answer cancels the save dialog, so only the options it was asked with are
        // checked.
        run_->dialogs().saveAnswers.push_back(QString());
        Click(ToolButton("btnNoteBookSaveAs"));
        const FileDialogOptions& asked = run_->dialogs().fileRequests.at(0);
        // The save dialog comes with no title of its own, a single *.rtf filter, and a
        // confirmation before an existing file is overwritten.
        QVERIFY(asked.title.isEmpty());
        QCOMPARE(asked.filters.size(), 1);
        QCOMPARE(asked.filters[0].patterns, QStringList{"*.rtf"});
        QCOMPARE(asked.defaultSuffix, QString("rtf"));
        QVERIFY(asked.confirmOverwrite);
    }

    void exportFormats_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("text"); // a text file, or rich text
        QTest::newRow("rtf") << "out.rtf" << false;
        // Only a .txt extension, in either case, gives a text file; no extension or any other one
        // writes the same RTF that StreamOut gives.
        QTest::newRow("no extension is rich text") << "out" << false;
        QTest::newRow("another extension is rich text") << "out.doc" << false;
        QTest::newRow(".txt is UTF-8 with LF") << "out.txt" << true;
        QTest::newRow(".TXT too") << "OUT.TXT" << true;
    }
    void exportFormats()
    {
        QFETCH(QString, name);
        QFETCH(bool, text);
        Load(Rtf("caf\\'e9 {\\b au lait}\\par second"));
        // A selection is set before the export so the end of the test can show the export left it
        // as it was.
        Select(2, 3);
        // The RTF is taken before the click; a rich text export must match it byte for byte.
        const std::string rtf = Editor()->StreamOut(sfRichText);
        const QString path = run_->path(name);
        run_->dialogs().saveAnswers.push_back(path);
        Click(ToolButton("btnNoteBookSaveAs"));
        QVERIFY(run_->dialogs().boxes.empty());
        const QByteArray written = ReadBytes(path);
        // As text, the escaped accent is written in UTF-8, paragraphs are joined by LF, and one LF
        // ends the file.
        if (text)
            QCOMPARE(written, QByteArray("caf\xc3\xa9 au lait\nsecond\n"));
        else
            QCOMPARE(written, QByteArray::fromStdString(rtf));
        // Export changes nothing in the editor.
        QCOMPARE(Editor()->SelStart(), 2);
        QCOMPARE(Editor()->SelLength(), 3);
        // Export does not mark the entry modified.
        QVERIFY(!Editor()->Modified());
    }

    // A text exported and imported again comes back character for character.
    void exportedTextImportsAsItWas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("accents") << QString("Caf\u00e9, na\u00efve, Stra\u00dfe, \u00c5ngstr\u00f6m");
        QTest::newRow("CJK") << QString("\u65e5\u672c\u8a9e\u306e\u6587\u3002\u4e2d\u6587");
        // Holds characters beyond the 16-bit range and a variation selector, which must survive
        // UTF-8 both ways.
        QTest::newRow("emoji") << QString("rain \U0001F327 and sun \u2600\uFE0F \U0001F600");
        QTest::newRow("euro and per mille") << QString("12 \u20ac, 5 \u2030, \u2018quoted\u2019 \u2026");
        // Export adds one LF, giving "\nfirst\n\n\nlast\n\n"; import drops only the final line
        // end, so the leading and trailing empty lines come back.
        QTest::newRow("empty lines") << QString("\nfirst\n\n\nlast\n");
        QTest::newRow("tabs") << QString("a\tb\t\tc");
    }
    void exportedTextImportsAsItWas()
    {
        QFETCH(QString, text);
        // The text goes in as typed text with no RTF, so what is exported is exactly the row's
        // string.
        Editor()->Clear();
        Editor()->ReplaceSelection(text);
        QCOMPARE(Editor()->Text(), text);
        const QString path = run_->path("round.txt");
        run_->dialogs().saveAnswers.push_back(path);
        Click(ToolButton("btnNoteBookSaveAs"));
        QCOMPARE(ReadBytes(path), (text + "\n").toUtf8());
        // Another entry is loaded in between, so the last comparison can only pass through the
        // import.
        Load(Rtf("other"));
        run_->dialogs().openAnswers.push_back(path);
        Click(ToolButton("btnNoteBookOpen"));
        QCOMPARE(Editor()->Text(), text);
    }

    void emptyEntryShowsNoDialog_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<bool>("dialog");
        // An entry with no text exports nothing and opens no dialog; two \par marks count as text
        // although nothing shows.
        QTest::newRow("empty") << "" << false;
        QTest::newRow("empty lines are text") << "\\par\\par" << true;
    }
    void emptyEntryShowsNoDialog()
    {
        QFETCH(QString, body);
        QFETCH(bool, dialog);
        Load(Rtf(body.toStdString()));
        run_->dialogs().saveAnswers.push_back(run_->path("lines.rtf"));
        Click(ToolButton("btnNoteBookSaveAs"));
        // The save answer is pushed in both rows; in the empty one it is never asked for, so the
        // file must not exist.
        QCOMPARE(run_->dialogs().fileRequests.size(), std::size_t(dialog ? 1 : 0));
        QCOMPARE(QFile::exists(run_->path("lines.rtf")), dialog);
    }

    void failedExportKeepsTheExistingFile_data()
    {
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("reason");
        // Each row pairs a way to make the write fail with the system's reason expected at the end
        // of the message.
        QTest::newRow("folder cannot be written") << false << "Permission denied.";
        QTest::newRow("disk full") << true << "No space left on device.";
    }
    void failedExportKeepsTheExistingFile()
    {
        QFETCH(bool, fullDisk);
        QFETCH(QString, reason);
        const QString path = run_->path("old.rtf");
        WriteBytes(path, "precious");
        // The new entry's RTF is longer than the 8-byte limit the disk-full row sets, so that
        // write cannot complete.
        Load(Rtf("a new text that is longer than the limit"));
        if (fullDisk)
            quill::testing::SetWriteLimit(8);
        else
            quill::testing::SetReadOnlyFolders(true);
        run_->dialogs().saveAnswers.push_back(path);
        Click(ToolButton("btnNoteBookSaveAs"));
        // The message gives the path, a blank line and the reason, in a box titled Error rather
        // than with the program's name.
        QCOMPARE(run_->dialogs().texts(), QStringList{"Cannot create file " + path + "\n\n" + reason});
        QCOMPARE(run_->dialogs().boxes[0].title, QString("Error"));
        // The old file keeps its 8 bytes, and counting every file whose name holds "old", hidden
        // ones included, finds exactly one, so nothing else of that name is left beside it.
        QCOMPARE(ReadBytes(path), QByteArray("precious"));
        QCOMPARE(QDir(run_->path("")).entryList(QDir::Files | QDir::Hidden).filter("old").size(), 1);
    }

private:
    // Owned by the test object: made and started in init, finished and destroyed in cleanup.
    std::unique_ptr<ProgramRun> run_;
};

QUILLMERE_APP_TEST_MAIN(TestImportExport)
#include "tst_importexport.moc"
