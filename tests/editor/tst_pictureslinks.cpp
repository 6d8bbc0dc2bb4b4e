// Insert Picture, Insert Link and clicking links, through the toolbar and the mouse.
#include "editor_fixture.h"

#include "editor/picture_commands.h"
#include "platform/richedit/picture_object.h"
#include "platform/shell.h"

#include <QBuffer>
#include <QClipboard>
#include <QImageWriter>
#include <QMimeData>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

using namespace quill;
using namespace quill::testing;

namespace {

// A GIF of `width` × `height` pixels, palette red, green, blue, and index 3 transparent.
// LZW codes of three bits, with a clear code before every pair of pixels so that the code
// width never grows.
QByteArray Gif(int width, int height, const std::function<int(int, int)>& index)
{
    QByteArray gif("GIF89a");
    // Appends v as two bytes, low byte first, the order GIF uses; 300 gives 0x2C then 0x01.
    auto word = [&gif](int v) { gif.append(char(v & 0xFF)).append(char(v >> 8)); };
    word(width);
    word(height);
    gif.append(char(0x81)).append('\0').append('\0'); // global table of 4 colours
    gif.append("\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff", 12);
    gif.append("\x21\xf9\x04\x01\x00\x00\x03\x00", 8); // transparent index 3
    // Image descriptor: left and top at 0, the same width and height as the screen.
    gif.append(',');
    word(0);
    word(0);
    word(width);
    word(height);
    // No local colour table and no interlacing, so the global table applies.
    gif.append('\0');
    gif.append(char(2)); // minimum code size
    QByteArray data;
    quint32 bits = 0;
    int count = 0;
    // Packs each 3-bit code above the bits already held, lowest first, and writes out every full
    // byte. Clear (4), index 1, clear again: bits become 4, then 4 | 1<<3 = 12 with 6 held, then
    // 12 | 4<<6 = 268 with 9 held, so byte 12 is written and 1 is carried with one bit held.
    auto put = [&](int code) {
        bits |= quint32(code) << count;
        count += 3;
        while (count >= 8) {
            data.append(char(bits & 0xFF));
            bits >>= 8;
            count -= 8;
        }
    };
    // n counts pixels across all rows, so a clear code comes before pixels 0, 2, 4… of the whole
    // image, not of each row.
    int n = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            if (n++ % 2 == 0)
                put(4); // clear
            // index must return 0 to 3; the value is shifted in as a 3-bit code.
            put(index(x, y));
        }
    // The end code closes the data; the bits still held go out as one last byte, padded with zero
    // bits.
    put(5); // end
    if (count > 0)
        data.append(char(bits & 0xFF));
    // The data goes out in sub-blocks of at most 255 bytes, each led by its length; a zero length
    // then ends the image and ';' ends the file.
    for (qsizetype i = 0; i < data.size(); i += 255) {
        const QByteArray block = data.mid(i, 255);
        gif.append(char(block.size())).append(block);
    }
    gif.append('\0').append(';');
    return gif;
}

// A JPEG with an EXIF segment whose orientation tag says how the picture is to be turned.
QByteArray WithOrientation(const QByteArray& jpeg, int orientation)
{
    // The payload is a TIFF structure with a single directory that holds only the orientation tag.
    QByteArray exif("Exif\0\0", 6);
    exif += QByteArray("II*\0\x08\0\0\0", 8);       // little-endian TIFF, first directory at 8
    exif += QByteArray("\x01\0", 2);                 // one entry
    exif += QByteArray("\x12\x01\x03\0\x01\0\0\0", 8); // orientation, SHORT, one value
    // The value fills the first byte of a 4-byte field; in little-endian order that byte is the
    // low one, so values up to 255 are read whole.
    exif += char(orientation);
    exif += QByteArray("\0\0\0\0\0\0\0", 7);        // value padding, no next directory
    // APP1 marker; the big-endian length after it counts its own two bytes and the payload but not
    // the marker: the payload is 32 bytes, so the length is 34, written 0x00 0x22.
    QByteArray segment("\xFF\xE1", 2);
    segment += char((exif.size() + 2) >> 8);
    segment += char((exif.size() + 2) & 0xFF);
    // Inserted right after the first two bytes, the start-of-image marker, so the EXIF segment
    // comes before the rest of the JPEG.
    return jpeg.left(2) + segment + exif + jpeg.mid(2);
}

QByteArray Encoded(const QImage& image, const char* format)
{
    // Encodes image in memory with a QImageWriter for format; if the writer cannot write that
    // format, the returned array stays empty.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

QTextCursor CursorAt(int position)
{
    // Used to turn a document position into a point on the screen through cursorRect.
    QTextCursor cursor(Editor()->document());
    cursor.setPosition(position);
    return cursor;
}

// The picture at `position` in the editor, as the document keeps it.
richtext::EmbeddedPicture PictureAt(int position)
{
    QTextCursor cursor(Editor()->document());
    // QTextCursor::charFormat gives the format of the character before the cursor, so the cursor
    // is put one past the picture's own position.
    cursor.setPosition(position + 1);
    return richtext::PictureOf(cursor.charFormat());
}

} // namespace

class TestPicturesLinks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        run_ = std::make_unique<ProgramRun>();
        run_->start();
        // opened_ is emptied and handed to the recorder, so each target a link passes on lands in
        // it instead of reaching the desktop; the clipboard gets a known text that later checks
        // expect back.
        opened_.clear();
        quill::testing::SetShellOpenRecorder(&opened_);
        QApplication::clipboard()->setText("earlier");
    }
    void cleanup()
    {
        // The recorder is detached before the run ends, so it no longer points at this test's
        // opened_.
        quill::testing::SetShellOpenRecorder(nullptr);
        run_->finish();
        run_.reset();
    }

    void insertPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("size");
        // The rows say how each file is stored: JPEG stays JPEG, PNG stays PNG, and bitmap, GIF,
        // WebP and TIFF become PNG; sizes are in pixels.
        QImage photo(800, 600, QImage::Format_RGB32);
        photo.fill(QColor(30, 120, 200));
        QImage bitmap(5, 3, QImage::Format_RGB32);
        bitmap.fill(Qt::darkGreen);
        QTest::newRow("800 x 600 JPEG keeps its bytes") << "photo.jpg" << Encoded(photo, "jpeg")
                                                       << int(richtext::PictureKind::Jpeg) << QSize(800, 600);
        QTest::newRow(".JPEG") << "photo.JPEG" << Encoded(photo, "jpeg") << int(richtext::PictureKind::Jpeg)
                               << QSize(800, 600);
        QTest::newRow("bitmap as PNG") << "small.bmp" << Encoded(bitmap, "bmp") << int(richtext::PictureKind::Png)
                                       << QSize(5, 3);
        QTest::newRow("GIF as PNG") << "tiny.gif" << Gif(4, 2, [](int x, int) { return x % 3; })
                                    << int(richtext::PictureKind::Png) << QSize(4, 2);
        QImage screenshot(30, 20, QImage::Format_ARGB32);
        screenshot.fill(qRgba(200, 20, 20, 128));
        QTest::newRow("PNG keeps its bytes") << "shot.png" << Encoded(screenshot, "png") << int(richtext::PictureKind::Png)
                                             << QSize(30, 20);
        // The content decides, not the extension: PNG bytes in a .bmp file are read and kept as
        // PNG.
        QTest::newRow("a PNG named .bmp is read as one") << "shot.bmp" << Encoded(screenshot, "png")
                                                         << int(richtext::PictureKind::Png) << QSize(30, 20);
        QTest::newRow("WebP as PNG") << "leaf.webp" << Encoded(photo, "webp") << int(richtext::PictureKind::Png)
                                     << QSize(800, 600);
        QTest::newRow("TIFF as PNG") << "scan.tif" << Encoded(bitmap, "tiff") << int(richtext::PictureKind::Png) << QSize(5, 3);
    }
    void insertPicture()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(int, kind);
        QFETCH(QSize, size);
        WriteBytes(run_->path(name), bytes);
        Load(Rtf("before WORD after"));
        // The picture replaces the selected WORD, leaving "before  after", 13 characters plus the
        // picture.
        Select(PositionOf("WORD"), 4);
        run_->dialogs().openAnswers.push_back(run_->path(name));
        Click(frmMain->btnInsertPicture);
        QVERIFY2(run_->dialogs().boxes.empty(), qPrintable(run_->dialogs().texts().join('\n')));
        QCOMPARE(Editor()->Text(), QString("before  after"));
        QCOMPARE(Editor()->TextLength(), 14); // the picture counts as one character
        // "before " is 7 characters, so the picture sits at position 7.
        const richtext::EmbeddedPicture picture = PictureAt(7);
        QCOMPARE(int(picture.kind), kind);
        QCOMPARE(QSize(picture.width, picture.height), size);
        // The shown size is the pixel size after FitToPage, at 15 twips to a pixel.
        QCOMPARE(richtext::ShownSizeTwips(picture).toSize(), FitToPage(size, *Editor()) * 15);
        // Bytes are compared only where they are kept as they came, for JPEGs and files already
        // starting with the PNG signature; converted files become new PNG data.
        if (picture.kind == richtext::PictureKind::Jpeg || bytes.startsWith("\x89PNG"))
            QCOMPARE(picture.bytes, bytes);
        QVERIFY(Editor()->Modified());
        // The picture passed through the clipboard, which holds again what it held.
        QCOMPARE(QApplication::clipboard()->text(), QString("earlier"));
        QVERIFY(!QApplication::clipboard()->mimeData()->hasFormat("text/rtf"));
        // The dialog offered every picture file first, with a preview.
        const FileDialogOptions& asked = run_->dialogs().fileRequests.at(0);
        // Nine filters, the first one "All Pictures" naming each of the eight picture patterns.
        QCOMPARE(asked.filters.size(), 9);
        QCOMPARE(asked.filters[0].name, QString("All Pictures"));
        for (const char* pattern : {"*.png", "*.jpg", "*.gif", "*.bmp", "*.webp", "*.tif", "*.emf", "*.wmf"})
            QVERIFY2(asked.filters[0].patterns.contains(pattern), pattern);
        QVERIFY(asked.picturePreview);
    }

    // A photo larger than 2,048 pixels is stored reduced to that, as a JPEG turned upright
    // as its EXIF tag says; a picture wider than the text is shown as wide as the text fits,
    // its shape kept. The file is left as it was.
    void photosFitThePage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QSize>("stored");
        // 4000 × 3000 reduced to 2048 wide keeps its 4:3 shape: 3000 × 2048 / 4000 = 1536.
        QImage photo(4000, 3000, QImage::Format_RGB32);
        photo.fill(QColor(90, 140, 60));
        QImage wide(1000, 200, QImage::Format_RGB32);
        wide.fill(Qt::darkCyan);
        // A 20 × 20 red block marks the top-left corner as stored, so the turn under orientation 6
        // can be checked.
        QImage upright(300, 200, QImage::Format_RGB32);
        upright.fill(Qt::white);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                upright.setPixel(x, y, qRgb(255, 0, 0)); // red at the top-left as stored
        QTest::newRow("a camera's photo") << "camera.jpg" << Encoded(photo, "jpeg") << int(richtext::PictureKind::Jpeg)
                                          << QSize(2048, 1536);
        QTest::newRow("a wide PNG is kept, shown narrower") << "wide.png" << Encoded(wide, "png")
                                                            << int(richtext::PictureKind::Png) << QSize(1000, 200);
        // Turned, 300 × 200 is stored as 200 × 300.
        QTest::newRow("a photo taken turned") << "turned.jpg" << WithOrientation(Encoded(upright, "jpeg"), 6)
                                              << int(richtext::PictureKind::Jpeg) << QSize(200, 300);
    }
    void photosFitThePage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, stored);
        WriteBytes(run_->path(name), bytes);
        Load(Rtf(""));
        run_->dialogs().openAnswers.push_back(run_->path(name));
        Click(frmMain->btnInsertPicture);
        QVERIFY2(run_->dialogs().boxes.empty(), qPrintable(run_->dialogs().texts().join('\n')));
        const richtext::EmbeddedPicture picture = PictureAt(0);
        QTEST(int(picture.kind), "kind");
        QCOMPARE(QSize(picture.width, picture.height), stored);
        const QImage image = QImage::fromData(picture.bytes);
        QCOMPARE(image.size(), stored);
        // A quarter turn clockwise maps (x, y) to (199 − y, x), so the red block covers columns
        // 180 to 199 of rows 0 to 19; the loose thresholds allow for JPEG's loss.
        if (name == "turned.jpg") // the red corner is now at the top-right
            QVERIFY(qRed(image.pixel(190, 5)) > 200 && qGreen(image.pixel(190, 5)) < 60);
        // A picture is shown no wider than the narrower of the editor's text width and the page's.
        const int widest = std::min(Editor()->TextWidth(), RichEdit::kPageTextWidth);
        const QSize shown = (richtext::ShownSizeTwips(picture) / 15).toSize();
        // The width is clamped and the height follows the stored shape within one pixel of
        // rounding; with 600 pixels of room, 1000 × 200 would show as 600 × 120.
        QCOMPARE(shown.width(), std::min(widest, stored.width()));
        QVERIFY(qAbs(shown.height() - stored.height() * shown.width() / stored.width()) <= 1);
        // Insertion leaves the file's bytes as they were.
        QCOMPARE(ReadBytes(run_->path(name)), bytes);
        // Written and read again, the entry shows it at the same size.
        const std::string body = Editor()->StreamOut(sfRichText);
        // \picwgoal carries the shown width in twips, so the entry, read back, shows the same
        // size.
        QVERIFY(QByteArray::fromStdString(body).contains("\\picwgoal" + QByteArray::number(shown.width() * 15)));
    }

    // "Picture Size" in the popup menu on a picture: a quarter, half, all of its own size, or
    // the page's width; the change is stored and Undo takes it back.
    void pictureSizeInThePopupMenu_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("25 %") << QSize(1000, 400) << "25 %" << QSize(250, 100);
        QTest::newRow("50 %") << QSize(1000, 400) << "50 %" << QSize(500, 200);
        QTest::newRow("100 %") << QSize(1000, 400) << "100 %" << QSize(1000, 400);
        // An invalid QSize means the expected size is the one given at insertion, read below.
        QTest::newRow("Fit to Page") << QSize(1000, 400) << "Fit to Page" << QSize();
        // Wider than the widest a picture shows (20 inches): its shape stays.
        QTest::newRow("25 % of a very wide one") << QSize(2000, 1500) << "25 %" << QSize(500, 375);
        // 100 % of 2000 × 1500 is capped at 1920 pixels wide, 20 inches at 15 twips to a pixel;
        // the height scales by the same 0.96 to 1440.
        QTest::newRow("100 % of a very wide one") << QSize(2000, 1500) << "100 %" << QSize(1920, 1440);
    }
    void pictureSizeInThePopupMenu()
    {
        QFETCH(QSize, picture);
        QFETCH(QString, item);
        QFETCH(QSize, shown);
        QImage wide(picture, QImage::Format_RGB32);
        wide.fill(Qt::darkCyan);
        WriteBytes(run_->path("wide.png"), Encoded(wide, "png"));
        Load(Rtf("see "));
        Editor()->SetSelStart(4);
        run_->dialogs().openAnswers.push_back(run_->path("wide.png"));
        Click(frmMain->btnInsertPicture);
        // Lets pending events run so the picture is laid out before its position and shown size
        // are read.
        QApplication::processEvents();
        const QSize inserted = (richtext::ShownSizeTwips(PictureAt(4)) / 15).toSize();
        // Fit to Page is expected to give the size insertion already chose.
        if (!shown.isValid())
            shown = inserted;
        // Over a word the menu has no such item; over the picture it has.
        QTest::mousePress(Editor()->viewport(), Qt::RightButton, {}, Editor()->cursorRect(CursorAt(1)).center());
        QVERIFY(!frmMain->PictureSize1->menuAction()->isVisible());
        // The press opens the popup menu; it is closed before the release so the next press starts
        // from the editor alone.
        frmMain->PopupMenu1->close();
        QTest::mouseRelease(Editor()->viewport(), Qt::RightButton, {}, Editor()->cursorRect(CursorAt(1)).center());
        QTextCursor at(Editor()->document());
        at.setPosition(4);
        // The cursor rect at position 4 is the picture's left edge; half its shown width in and 5
        // pixels down lands on the picture.
        const QPoint onPicture = Editor()->cursorRect(at).topLeft() + QPoint(inserted.width() / 2, 5);
        QTest::mousePress(Editor()->viewport(), Qt::RightButton, {}, onPicture);
        QVERIFY(frmMain->PictureSize1->menuAction()->isVisible());
        frmMain->PopupMenu1->close();
        QTest::mouseRelease(Editor()->viewport(), Qt::RightButton, {}, onPicture);
        // The flag is cleared first, so the check after the trigger shows the size change itself
        // marks the entry.
        Editor()->SetModified(false);
        // Triggers the menu item whose text matches the row, as a click on it would.
        for (QAction* action : frmMain->PictureSize1->actions())
            if (action->text() == item)
                action->trigger();
        QCOMPARE((richtext::ShownSizeTwips(PictureAt(4)) / 15).toSize(), shown);
        QVERIFY(Editor()->Modified());
        // One Ctrl+Z brings back the size shown at insertion.
        Key(QKeySequence(QStringLiteral("Ctrl+Z")));
        QCOMPARE((richtext::ShownSizeTwips(PictureAt(4)) / 15).toSize(), inserted);
    }

    // Files dropped from a file manager: a picture goes in as Insert Picture puts it, any
    // other file as a link to it, at the drop point; dropped text goes in as text.
    void drops_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("text");     // dropped text, when no files
        QTest::addColumn<QString>("expected"); // the entry's text; P for a picture
        QTest::newRow("a picture") << QStringList{"drop.png"} << QString() << "one Ptwo";
        // A file that is no picture goes in as a file: link to its path, directly before "two".
        QTest::newRow("another file") << QStringList{"notes.txt"} << QString() << "one file:DIR/notes.txttwo";
        QTest::newRow("two files") << QStringList{"drop.png", "notes.txt"} << QString() << "one Pfile:DIR/notes.txttwo";
        QTest::newRow("text") << QStringList{} << "dropped " << "one dropped two";
    }
    void drops()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QImage small(6, 4, QImage::Format_RGB32);
        small.fill(Qt::blue);
        WriteBytes(run_->path("drop.png"), Encoded(small, "png"));
        WriteBytes(run_->path("notes.txt"), "notes");
        Load(Rtf("one two"));
        QApplication::processEvents();
        // The events only borrow the mime data, so it is owned here and lives until the drop has
        // been handled.
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const QString& name : files)
            urls << QUrl::fromLocalFile(run_->path(name));
        if (!urls.isEmpty())
            mime->setUrls(urls);
        else
            mime->setText(text);
        // Position 4 is just after "one ", so the drop lands between the two words.
        const QPoint point = Editor()->cursorRect(CursorAt(4)).center();
        QDragEnterEvent enter(point, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(Editor()->viewport(), &enter);
        // The editor must accept the drag as it enters, or no drop would follow.
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(point, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(Editor()->viewport(), &move);
        QDropEvent drop(point, Qt::CopyAction, mime.get(), Qt::LeftButton, {});
        QApplication::sendEvent(Editor()->viewport(), &drop);
        QString shown = Editor()->document()->toRawText();
        // A picture appears in the raw text as the object replacement character, written P in the
        // rows.
        shown.replace(QChar::ObjectReplacementCharacter, u'P');
        expected.replace("DIR", run_->path(""));
        // Collapses the doubled slash that DIR followed by "/" gives when run_->path("") ends in
        // one.
        expected.replace("//", "/");
        QCOMPARE(shown, expected);
        QCOMPARE(QApplication::clipboard()->text(), QString("earlier"));
        QVERIFY(run_->dialogs().boxes.empty());
    }

    // What passes a picture, a character or an emoticon through the clipboard leaves it
    // holding again what it held, every format of it.
    void theClipboardIsTheUsers_data()
    {
        QTest::addColumn<QString>("held"); // text, html, image, nothing
        QTest::newRow("text") << "text";
        QTest::newRow("text and rich text") << "html";
        QTest::newRow("a picture") << "image";
        QTest::newRow("nothing") << "nothing";
    }
    void theClipboardIsTheUsers()
    {
        QFETCH(QString, held);
        auto mime = std::make_unique<QMimeData>();
        QImage image(7, 5, QImage::Format_RGB32);
        image.fill(Qt::magenta);
        // Builds the row's clipboard content; setMimeData hands ownership to the clipboard, hence
        // release().
        if (held == "text" || held == "html")
            mime->setText("earlier words");
        if (held == "html")
            mime->setHtml("<b>earlier</b> words");
        if (held == "image")
            mime->setImageData(image);
        if (held == "nothing")
            QApplication::clipboard()->clear();
        else
            QApplication::clipboard()->setMimeData(mime.release());
        // Records every format with its bytes; Qt's image format is recorded without bytes, and
        // the image is compared instead through the value of its pixel (3, 3).
        auto snapshot = [] {
            std::map<QString, QByteArray> formats;
            const QMimeData* clip = QApplication::clipboard()->mimeData();
            if (!clip)
                return formats;
            for (const QString& format : clip->formats())
                formats[format] = format == "application/x-qt-image" ? QByteArray() : clip->data(format);
            if (clip->hasImage())
                formats["image"] = QByteArray::number(qvariant_cast<QImage>(clip->imageData()).pixel(3, 3));
            return formats;
        };
        const auto before = snapshot();
        QImage picture(6, 4, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        WriteBytes(run_->path("p.png"), Encoded(picture, "png"));
        Load(Rtf("text"));
        run_->dialogs().openAnswers.push_back(run_->path("p.png"));
        Click(frmMain->btnInsertPicture);
        // "text" plus the picture makes 5 characters, so the insertion did happen before the
        // clipboard is compared.
        QCOMPARE(Editor()->TextLength(), 5);
        QVERIFY(snapshot() == before);
    }

    void transparentGifShowsTheBackground()
    {
        // Transparent in its left column, which holds the bottom-left pixel; red elsewhere.
        // The blue opaque pixel keeps its colour.
        WriteBytes(run_->path("t.gif"), Gif(4, 4, [](int x, int y) { return x == 0 ? 3 : (x == 3 && y == 0 ? 2 : 0); }));
        Load(Rtf(""));
        run_->dialogs().openAnswers.push_back(run_->path("t.gif"));
        Click(frmMain->btnInsertPicture);
        // The stored bytes are decoded again, so the checks see the picture as the entry keeps it,
        // alpha included.
        const QImage stored = QImage::fromData(PictureAt(0).bytes);
        QCOMPARE(stored.size(), QSize(4, 4));
        QCOMPARE(qAlpha(stored.pixel(0, 3)), 0);
        QCOMPARE(qAlpha(stored.pixel(0, 0)), 0);
        QCOMPARE(stored.pixel(1, 1), qRgb(255, 0, 0));
        QCOMPARE(stored.pixel(3, 0), qRgb(0, 0, 255));
        // Drawn on the editor, the transparent column shows its white background.
        const QImage shown = Editor()->viewport()->grab().toImage();
        QTextCursor at(Editor()->document());
        const QRect caret = Editor()->cursorRect(at);
        // The caret rect at position 0 locates the picture; its 4 rows are taken to end on the
        // caret's bottom row, so the top row is 3 above it.
        const QPoint topLeft(caret.left(), caret.bottom() - 3);
        // Row 1 of column 0 shows the white background, while column 2 of the same row is red.
        QCOMPARE(shown.pixel(topLeft + QPoint(0, 1)), qRgb(255, 255, 255));
        QCOMPARE(shown.pixel(topLeft + QPoint(2, 1)), qRgb(255, 0, 0));
    }

    void opaqueBitmapsLeaveNothingOut()
    {
        QImage image(3, 3, QImage::Format_ARGB32);
        image.fill(qRgba(10, 20, 30, 255));
        // One pixel is fully transparent; with false the returned image has no alpha channel at
        // all, and an opaque pixel keeps its colour.
        image.setPixel(1, 1, qRgba(200, 0, 0, 0));
        const QImage inserted = InsertedBitmap(image, false);
        QVERIFY(!inserted.hasAlphaChannel());
        QCOMPARE(inserted.pixel(0, 2), qRgb(10, 20, 30));
    }

    void rejectedPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        // Messages are matched as prefixes, so a JPEG error can carry its own number after "#".
        QTest::newRow("unknown extension") << "notes.xyz" << QByteArray("x") << "Unknown picture file extension (.xyz)";
        QTest::newRow("damaged bitmap") << "bad.bmp" << QByteArray("BMnonsense") << "Bitmap image is not valid";
        QTest::newRow("not a metafile") << "bad.emf" << QByteArray("nothing") << "Metafile is not valid";
        QTest::newRow("damaged JPEG") << "bad.jpg" << QByteArray("\xff\xd8\xff\xe0garbage", 11) << "JPEG error #";
    }
    void rejectedPictures()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        WriteBytes(run_->path(name), bytes);
        Load(Rtf("unchanged"));
        // A selection is set so the checks after the failure show it was not replaced.
        Select(0, 3);
        run_->dialogs().openAnswers.push_back(run_->path(name));
        Click(frmMain->btnInsertPicture);
        // Exactly one message box with the program's name as title; the entry, its modified flag
        // and the clipboard stay as they were.
        QCOMPARE(run_->dialogs().boxes.size(), std::size_t(1));
        QVERIFY2(run_->dialogs().boxes[0].text.startsWith(message), qPrintable(run_->dialogs().boxes[0].text));
        QCOMPARE(run_->dialogs().boxes[0].title, QString("Quillmere"));
        QCOMPARE(Editor()->Text(), QString("unchanged"));
        QVERIFY(!Editor()->Modified());
        QCOMPARE(QApplication::clipboard()->text(), QString("earlier"));
    }

    void cancelledPictureChangesNothing()
    {
        Load(Rtf("text"));
        // An empty answer cancels the dialog; the text and the clipboard stay as they were.
        run_->dialogs().openAnswers.push_back(QString());
        Click(frmMain->btnInsertPicture);
        QCOMPARE(Editor()->Text(), QString("text"));
        QCOMPARE(QApplication::clipboard()->text(), QString("earlier"));
    }

    void insertLink_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        // The link text is "file:" plus the path with each space written as %; a % already in the
        // path is kept.
        QTest::newRow("spaces") << "/home/me/My Files/day one.txt" << "file:/home/me/My%Files/day%one.txt";
        QTest::newRow("a percent sign stays") << "/tmp/100%/a b.png" << "file:/tmp/100%/a%b.png";
    }
    void insertLink()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        Load(Rtf("see WORD now"));
        Select(PositionOf("WORD"), 4);
        run_->dialogs().openAnswers.push_back(path);
        Click(frmMain->btnInsertLink);
        const FileDialogOptions& asked = run_->dialogs().fileRequests.at(0);
        // The dialog is titled for linking, has two filters, and accepts a name whose file does
        // not exist.
        QCOMPARE(asked.title, QString("Link To Selected File"));
        QCOMPARE(asked.filters.size(), 2);
        QVERIFY(!asked.mustExist);
        // The selected WORD is replaced by the link text, and the caret ends just after it with
        // nothing selected.
        QCOMPARE(Editor()->Text(), "see " + text + " now");
        QCOMPARE(Editor()->SelStart(), 4 + int(text.size()));
        QCOMPARE(Editor()->SelLength(), 0);
        // Inserting the link leaves nothing to undo yet marks the entry modified, and the
        // character at the caret carries the link attribute.
        QVERIFY(!Editor()->CanUndo());
        QVERIFY(Editor()->Modified());
        QVERIFY(Editor()->SelAttributes().Link());
        QVERIFY(run_->dialogs().boxes.empty());
    }

    void clickingALinkOpensIt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("button");
        QTest::addColumn<QString>("opened");
        // The opener gets file links with each % turned back into a space, and web addresses
        // exactly as written, %20 included.
        QTest::newRow("file link, left button") << "file:/home/me/My%Files/day%one.txt" << int(Qt::LeftButton)
                                                << "file:/home/me/My Files/day one.txt";
        QTest::newRow("file link, right button") << "file:/tmp/a%b" << int(Qt::RightButton) << "file:/tmp/a b";
        QTest::newRow("a web address is opened as written")
            << "http://example.org/a%20b" << int(Qt::LeftButton) << "http://example.org/a%20b";
    }
    void clickingALinkOpensIt()
    {
        QFETCH(QString, text);
        QFETCH(int, button);
        Load(Rtf("go " + text.toStdString() + " here"));
        QApplication::processEvents();
        QTextCursor at(Editor()->document());
        // Six characters in puts the point past "file:" or "http:", inside the link.
        at.setPosition(PositionOf(text) + 6);
        const QPoint point = Editor()->cursorRect(at).center();
        QTest::mousePress(Editor()->viewport(), Qt::MouseButton(button), {}, point);
        QTest::mouseRelease(Editor()->viewport(), Qt::MouseButton(button), {}, point);
        // The right button opens the link too; any popup menu it brought up is closed so the test
        // ends with none open.
        frmMain->PopupMenu1->close();
        QTEST(opened_.value(0), "opened");
        // One click opens the link exactly once.
        QCOMPARE(opened_.size(), 1);
        QVERIFY(run_->dialogs().boxes.empty());
    }

    void linkTargets_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("target");
        // Only a file: target, in either case, has its % signs turned into spaces; any other text
        // is returned as it is.
        QTest::newRow("file") << "file:C:\\My%Files\\day%one.txt" << "file:C:\\My Files\\day one.txt";
        QTest::newRow("FILE in capitals") << "FILE:/a%b" << "FILE:/a b";
        QTest::newRow("address") << "www.example.org/100%" << "www.example.org/100%";
    }
    void linkTargets()
    {
        QFETCH(QString, link);
        QTEST(LinkTarget(link), "target");
    }

    // Links from imported documents: what a click does, whatever the link shows. In the
    // rows, DIR stands for a folder of files made for the test: run (a program), launch.desktop,
    // notes.sh (a script without the executable bit), photo.jpg (a link to launch.desktop),
    // diary.txt (text).
    void linksDoWhatTheyShow_data()
    {
        QTest::addColumn<QString>("body");    // RTF of the entry
        QTest::addColumn<QString>("clicked"); // a word of the link's text
        QTest::addColumn<QString>("answer");  // to the question, if one is expected
        QTest::addColumn<QString>("opened");  // what reaches the opener; empty: nothing
        QTest::addColumn<QString>("box");     // the question or the message; empty: none
        // Builds an RTF HYPERLINK field whose target and underlined shown text can differ,
        // followed by " after".
        auto field = [](const QString& target, const QString& shown) {
            return "{\\field{\\*\\fldinst{HYPERLINK \"" + target + "\"}}{\\fldrslt{\\ul " + shown + "}}} after";
        };
        const QString looksSafe = "http://example.org/looks-safe";
        // Script and data schemes are refused with a message whatever the shown text, also with a
        // leading space or in capitals.
        QTest::newRow("javascript behind a safe address")
            << field("javascript:alert(1)", looksSafe) << "safe" << "" << ""
            << "The link “javascript:alert(1)” is not opened: it would run a script.";
        QTest::newRow("JavaScript in capitals, spaced")
            << field(" JavaScript:alert(1)", "go") << "go" << "" << ""
            << "The link “ JavaScript:alert(1)” is not opened: it would run a script.";
        QTest::newRow("vbscript") << field("vbscript:msgbox", "here") << "here" << "" << ""
                                  << "The link “vbscript:msgbox” is not opened: it would run a script.";
        QTest::newRow("data") << field("data:text/html,hello", "page") << "page" << "" << ""
                              << "The link “data:text/html,hello” is not opened: it would run a script.";
        // A file link is judged by the file itself: the execute bit, a desktop launcher, a first
        // line starting "#!", or a symbolic link to a launcher though its name ends in .jpg.
        QTest::newRow("a program, typed as a file link")
            << "see file:DIR/run now" << "run" << "" << ""
            << "“DIR/run” is not opened: it is a program (the file may be executed). A link in an entry never starts a program.";
        QTest::newRow("a desktop launcher behind a safe address")
            << field("file:DIR/launch.desktop", looksSafe) << "safe" << "" << ""
            << "“DIR/launch.desktop” is not opened: it is a desktop launcher, which starts a program. A link in an entry never starts a program.";
        QTest::newRow("a script by its first line")
            << "see file:DIR/notes.sh now" << "notes" << "" << ""
            << "“DIR/notes.sh” is not opened: it is a script (it begins with “#!”), which would run as a program. A link in an entry never starts a program.";
        QTest::newRow("a picture's name linked to a launcher")
            << "see file:DIR/photo.jpg now" << "photo" << "" << ""
            << "“DIR/photo.jpg” is not opened: it is a desktop launcher, which starts a program. A link in an entry never starts a program.";
        // A plain text file opens with no question.
        QTest::newRow("a text file opens") << "see file:DIR/diary.txt now" << "diary" << "" << "file:DIR/diary.txt" << "";
        // When the target differs from the address shown, or the shown words are no address, the
        // program asks first; Open passes the target on and Cancel passes nothing.
        QTest::newRow("another address than shown, Open")
            << field("https://other.example/", "http://example.org/") << "example" << "Open" << "https://other.example/"
            << "This link opens https://other.example/. Open it?";
        QTest::newRow("another address than shown, Cancel")
            << field("https://other.example/", "http://example.org/") << "example" << "Cancel" << ""
            << "This link opens https://other.example/. Open it?";
        QTest::newRow("words that are no address ask") << field("https://example.org/x", "click here") << "click"
                                                        << "Open" << "https://example.org/x"
                                                        << "This link opens https://example.org/x. Open it?";
        // The same address in other letter case, a mail address shown as itself, and an address
        // typed in the text all open without a question.
        QTest::newRow("the address shown, written another way")
            << field("http://WWW.Example.org/", "www.example.org") << "example" << "" << "http://WWW.Example.org/" << "";
        QTest::newRow("a mail address") << field("mailto:me@example.org", "me@example.org") << "example" << ""
                                        << "mailto:me@example.org" << "";
        QTest::newRow("a typed address") << "go to https://example.org/page now" << "page" << ""
                                         << "https://example.org/page" << "";
    }
    void linksDoWhatTheyShow()
    {
        QFETCH(QString, body);
        QFETCH(QString, clicked);
        QFETCH(QString, answer);
        QFETCH(QString, opened);
        QFETCH(QString, box);
        const QString dir = run_->path("files");
        QVERIFY(QDir().mkpath(dir));
        // The files the rows name: a program with the owner's execute bit, a launcher, a script
        // without the execute bit, a text file, and photo.jpg as a symbolic link to the launcher.
        WriteBytes(dir + "/run", "\x7f" "ELF program");
        QVERIFY(QFile::setPermissions(dir + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        WriteBytes(dir + "/launch.desktop", "[Desktop Entry]\nType=Application\nExec=xterm\n");
        WriteBytes(dir + "/notes.sh", "#!/bin/sh\necho hello\n");
        WriteBytes(dir + "/diary.txt", "Dear diary\n");
        QVERIFY(QFile::link(dir + "/launch.desktop", dir + "/photo.jpg"));
        // DIR is replaced in the body and in both expectations, so all of them name the same
        // folder.
        body.replace("DIR", dir);
        opened.replace("DIR", dir);
        box.replace("DIR", dir);
        // An answer is scripted only for rows that expect a question.
        if (!answer.isEmpty())
            run_->dialogs().questionAnswers.push_back(answer);

        Load(Rtf(body.toStdString()));
        QApplication::processEvents();
        // One character into the clicked word puts the click inside the link.
        const QPoint point = Editor()->cursorRect(CursorAt(PositionOf(clicked) + 1)).center();
        QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, {}, point);

        // opened_ holds the one target passed on, or nothing.
        QCOMPARE(opened_, opened.isEmpty() ? QStringList() : QStringList{opened});
        const auto& boxes = run_->dialogs().boxes;
        QCOMPARE(boxes.size(), std::size_t(box.isEmpty() ? 0 : 1));
        if (!box.isEmpty()) {
            QCOMPARE(boxes[0].text, box);
            // Questions carry Open and Cancel and the program's name as title; messages list no
            // buttons and are titled Information.
            const QStringList buttons = answer.isEmpty() ? QStringList() : QStringList{"Open", "Cancel"};
            QCOMPARE(boxes[0].buttons, buttons);
            QCOMPARE(boxes[0].title, answer.isEmpty() ? QString("Information") : QString("Quillmere"));
        }
        // The run recorded no dialog beyond those the row expects.
        QVERIFY(run_->dialogs().unexpected.isEmpty());
    }

    void aLinksTooltipSaysWhereItGoes_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("tooltip");
        // A field's tooltip shows its real target even when the shown text is an address.
        QTest::newRow("field") << "{\\field{\\*\\fldinst{HYPERLINK \"file:///home/me/run.desktop\"}}{\\fldrslt "
                                  "http://example.org/looks-safe}} after"
                               << "safe" << "file:///home/me/run.desktop";
        // A file link's tooltip turns % back into spaces.
        QTest::newRow("file link with its spaces") << "see file:/home/me/My%Files/a.txt now" << "Files"
                                                   << "file:/home/me/My Files/a.txt";
        // Markup in a target is escaped and wrapped in a paragraph that keeps white space, so it
        // shows as literal text.
        QTest::newRow("markup stays text") << "{\\field{\\*\\fldinst{HYPERLINK \"http://x.org/<b>bold</b>\"}}"
                                              "{\\fldrslt shown}} after"
                                           << "shown" << "<p style='white-space:pre'>http://x.org/&lt;b&gt;bold&lt;/b&gt;</p>";
        QTest::newRow("no link, no tooltip") << "plain words" << "words" << "";
    }
    void aLinksTooltipSaysWhereItGoes()
    {
        QFETCH(QString, body);
        QFETCH(QString, word);
        Load(Rtf(body.toStdString()));
        QApplication::processEvents();
        // Hides any tooltip left from before, so isVisible() reflects only this help event.
        QToolTip::hideText();
        const QPoint point = Editor()->cursorRect(CursorAt(PositionOf(word) + 1)).center();
        // A tooltip help event at the word's point, with its screen position, as hovering would
        // send.
        QHelpEvent help(QEvent::ToolTip, point, Editor()->viewport()->mapToGlobal(point));
        QApplication::sendEvent(Editor()->viewport(), &help);
        // An empty expectation means no tooltip shows.
        QTEST(QToolTip::isVisible() ? QToolTip::text() : QString(), "tooltip");
        QToolTip::hideText();
    }

private:
    std::unique_ptr<ProgramRun> run_;
    // Receives each target a link passes on to be opened, through the recorder set in init.
    QStringList opened_;
};

QUILLMERE_APP_TEST_MAIN(TestPicturesLinks)
#include "tst_pictureslinks.moc"
