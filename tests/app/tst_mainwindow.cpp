// The main window's layout: panels, toolbar, bottom bar, resize rule and popup menu; its
// keys, tooltips and focus; where it comes back.
#include "app_fixture.h"

#include "app/appstyle.h"
#include "platform/inifile.h"
#include "search/tfrmdbsearch.h"

#include <QScreen>
#include <QtTest>

using namespace quill;
using namespace quill::testing;

// init() starts a fresh ProgramRun before each test, and cleanup() finishes it. Every test
// therefore finds frmMain and the other forms created and past the prompt. comesBackWhereItWas and
// aPlaceOffTheScreensIsLeft end that run themselves for runs of their own, and start a new one at
// their end so that cleanup has a live run to finish.
class TestMainWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        run_ = std::make_unique<ProgramRun>();
        run_->start();
    }
    void cleanup()
    {
        run_->finish();
        run_.reset();
    }

    // These sizes are the outer frame, border included. The three x positions equal the "770" row
    // of resizeKeepsTheToolbarCentred.
    void startsAt770By565()
    {
        QCOMPARE(frmMain->frameGeometry().size(), QSize(770, 565));
        QCOMPARE(frmMain->ToolBar1->x(), 63);
        QCOMPARE(frmMain->btnHeaderFont->x(), 720);
        QCOMPARE(frmMain->btnExit->x(), 670);
    }

    void windowsAndCaptions()
    {
        QCOMPARE(frmMain->windowTitle(), QString("Quillmere"));
        QCOMPARE(frmLogin->windowTitle(), QString("Login Window"));
        QCOMPARE(frmCalendar->windowTitle(), QString("Calendar"));
        QCOMPARE(frmSettings->windowTitle(), QString("Edit Password"));
        QCOMPARE(frmDBSearch->windowTitle(), QString("Full Database Text Search"));
        QCOMPARE(frmLogin->size(), QSize(250, 138));
        QCOMPARE(frmSettings->size(), QSize(431, 405)); // the spelling panel beside the 231 x 405 of the rest
        QCOMPARE(frmCalendar->size(), QSize(280, 274));
        QCOMPARE(frmMain->OpenDialog1.title, QString("Import Document"));
        // The picture dialog offers nine filters, and the combined one comes first.
        QCOMPARE(frmMain->OpenPictureDialog1.filters.size(), 9);
        QCOMPARE(frmMain->OpenPictureDialog1.filters[0].name, QString("All Pictures"));
    }

    void tabOrders()
    {
        // Walks nextInFocusChain from `first` and collects widgets that take Tab focus until
        // `count` are gathered. `first` itself goes in whatever its policy. The focus chain wraps
        // around, so a chain with fewer such widgets than `count` shows up as repeats, and the
        // comparison then fails.
        auto order = [](QWidget* first, int count) {
            QList<QWidget*> chain{first};
            for (QWidget* w = first->nextInFocusChain(); chain.size() < count; w = w->nextInFocusChain())
                if ((w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget()))
                    chain << w; // a spin box's own text field is part of the spin box
            return chain;
        };
        QCOMPARE(order(frmLogin->btnLogin, 3), (QList<QWidget*>{frmLogin->btnLogin, frmLogin->btnExit, frmLogin->edtPassword}));
        QCOMPARE(order(frmSettings->DBEdit1, 7),
                 (QList<QWidget*>{frmSettings->DBEdit1, frmSettings->FontComboBox1, frmSettings->SpinEdit1, frmSettings->ColorBox1,
                                  frmSettings->chkSkip, frmSettings->btnSave, frmSettings->btnCancel}));
        QCOMPARE(order(frmMain->Editor, 8),
                 (QList<QWidget*>{frmMain->Editor, frmMain->btnPrevious, frmMain->btnToday, frmMain->btnNext, frmMain->btnCalendar,
                                  frmMain->btnSettings, frmMain->btnExit, frmMain->btnHeaderFont}));
    }

    // Tab types a tab in the editor; Ctrl+Tab takes the focus on, and a styled button that
    // has the focus from the keyboard draws its focus frame, one clicked does not.
    void theKeyboardsPlaceShows()
    {
        // Key events go to the active window's focus widget, so the window must be active before
        // any key is sent.
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        frmMain->Editor->setFocus();
        QTest::keyClick(frmMain->Editor, Qt::Key_Tab);
        QCOMPARE(frmMain->Editor->Text(), QString("\t"));
        QTest::keyClick(frmMain->Editor, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), frmMain->btnPrevious);
        // This image is the button with keyboard focus. After Tab moves the focus on, its image
        // differs, which shows a focus frame was drawn. Given focus with MouseFocusReason, it must
        // look exactly like the unfocused image.
        const QImage focused = frmMain->btnPrevious->grab().toImage();
        QTest::keyClick(frmMain->btnPrevious, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), frmMain->btnToday);
        const QImage left = frmMain->btnPrevious->grab().toImage();
        QVERIFY(focused != left);
        frmMain->btnPrevious->setFocus(Qt::MouseFocusReason);
        QCOMPARE(frmMain->btnPrevious->grab().toImage(), left);
    }

    // Each toolbar and bottom-bar button's tooltip names its key, and the day keys move.
    void keysAndTheirTooltips_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("import") << "btnNoteBookOpen" << "Import... (Ctrl+O)";
        QTest::newRow("bold") << "btnBold" << "Bold (Ctrl+B)";
        QTest::newRow("justify") << "btnJustify" << "Justify (Ctrl+J)";
        QTest::newRow("search") << "btnDBSearch" << "Full Database Text Search... (Ctrl+Shift+F)";
        QTest::newRow("link") << "btnInsertLink" << "Insert Link... (Ctrl+K)";
        QTest::newRow("previous") << "btnPrevious" << "Previous (Alt+Left)";
        QTest::newRow("today") << "btnToday" << "Today (Alt+Home)";
        QTest::newRow("next") << "btnNext" << "Next (Alt+Right)";
        QTest::newRow("calendar") << "btnCalendar" << "Calendar (Ctrl+Shift+C)";
        QTest::newRow("settings") << "btnSettings" << "Settings... (Ctrl+,)";
        QTest::newRow("exit") << "btnExit" << "Exit (Ctrl+Q)";
    }
    void keysAndTheirTooltips()
    {
        QFETCH(QString, button);
        // Maps the row's objectName string to the widget. at() throws std::out_of_range on a name
        // that is not listed, so a misspelt row fails loudly.
        const std::map<QString, QWidget*> buttons = {
            {"btnNoteBookOpen", frmMain->btnNoteBookOpen}, {"btnBold", frmMain->btnBold}, {"btnJustify", frmMain->btnJustify},
            {"btnDBSearch", frmMain->btnDBSearch}, {"btnInsertLink", frmMain->btnInsertLink}, {"btnPrevious", frmMain->btnPrevious},
            {"btnToday", frmMain->btnToday}, {"btnNext", frmMain->btnNext}, {"btnCalendar", frmMain->btnCalendar},
            {"btnSettings", frmMain->btnSettings}, {"btnExit", frmMain->btnExit}};
        QTEST(buttons.at(button)->toolTip(), "tooltip");
    }

    void dayKeys_data()
    {
        QTest::addColumn<bool>("skip");
        QTest::newRow("one day at a time") << false;
        QTest::newRow("skipping empty days") << true;
    }
    // An entry is written ten days back. With skipping on, Alt+Left jumps straight to it; without,
    // it moves to yesterday. Alt+Right from today-10 gives today-9, since no later entry exists;
    // Alt+Home returns to today.
    void dayKeys()
    {
        QFETCH(bool, skip);
        const double today = Today();
        frmMain->ShowDate(today - 10);
        run_->type("ten days ago");
        frmMain->ShowDate(today);
        // The checkbox on the settings form is set directly, and the day keys read it when they
        // are pressed.
        frmSettings->chkSkip->SetChecked(skip);
        QVERIFY(QTest::qWaitForWindowActive(frmMain));
        QTest::keyClick(frmMain->Editor, Qt::Key_Left, Qt::AltModifier);
        QCOMPARE(frmMain->CurrentDate(), skip ? today - 10 : today - 1);
        QTest::keyClick(frmMain->Editor, Qt::Key_Right, Qt::AltModifier);
        QCOMPARE(frmMain->CurrentDate(), skip ? today - 9 : today); // no entry after: one day on
        QTest::keyClick(frmMain->Editor, Qt::Key_Home, Qt::AltModifier);
        QCOMPARE(frmMain->CurrentDate(), today);
        // The calendar, and Escape in it closes it where the window is.
        WhenModal<TfrmCalendar>([today](TfrmCalendar* calendar) {
            calendar->MonthCalendar1->setSelectedDate(ToQDate(today - 3));
            QTest::keyClick(calendar, Qt::Key_Escape);
        });
        QTest::keyClick(frmMain->Editor, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(frmMain->CurrentDate(), today);
        QVERIFY(!frmCalendar->isVisible());
    }

    // The window has a size below which nothing is cut off.
    void nothingIsCutOffAtTheSmallestSize()
    {
        // 100 x 100 is below the minimum, so the size is clamped to minimumSize(). At that size
        // the toolbar must fit inside RbPanel8, Exit must sit right of Settings and inside the
        // frame, and the editor must stay over 50 px tall.
        frmMain->resize(100, 100);
        QCOMPARE(frmMain->size(), frmMain->minimumSize());
        const int width = frmMain->frameGeometry().width();
        QVERIFY(frmMain->ToolBar1->x() >= 0);
        QVERIFY(frmMain->ToolBar1->geometry().right() < frmMain->RbPanel8->width());
        QVERIFY(frmMain->btnExit->x() > frmMain->btnSettings->geometry().right());
        QVERIFY(frmMain->btnExit->geometry().right() < width);
        QVERIFY(frmMain->Editor->height() > 50);
    }

    void resizeKeepsTheToolbarCentred_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("toolbar");
        QTest::addColumn<int>("headerFont");
        QTest::addColumn<int>("exit");
        QTest::newRow("770") << 770 << 63 << 720 << 670;
        // The toolbar moves by half the change in width. 770 to 1000 adds 230, and 63 + 115 = 178.
        // For 1001, 63 + 231/2 = 178.5 gives 179, so the half pixel rounds up. Header font and
        // Exit move by the full change: 720 + 230 = 950 and 670 + 230 = 900.
        QTest::newRow("1000") << 1000 << 178 << 950 << 900;
        QTest::newRow("1001") << 1001 << 179 << 951 << 901;
    }
    void resizeKeepsTheToolbarCentred()
    {
        QFETCH(int, width);
        QFETCH(int, toolbar);
        QFETCH(int, headerFont);
        QFETCH(int, exit);
        // The rule works on the window's outer width, frame included.
        const int frame = frmMain->frameGeometry().width() - frmMain->width();
        frmMain->resize(width - frame, 565);
        QCOMPARE(frmMain->frameGeometry().width(), width);
        QCOMPARE(frmMain->ToolBar1->x(), toolbar);
        QCOMPARE(frmMain->btnHeaderFont->x(), headerFont);
        QCOMPARE(frmMain->btnExit->x(), exit);
        // Previous and Calendar stay at fixed x positions at every width; only the toolbar and the
        // right-hand buttons move.
        QCOMPARE(frmMain->btnPrevious->x(), 19);
        QCOMPARE(frmMain->btnCalendar->x(), 395);
        // The inner height is 565, so the 45-pixel bottom bar starts at 565 - 45 = 520. The editor
        // has an 8-pixel margin on each side: its width is the inner width minus 16, and its
        // height is 565 - 89 - 45 - 16 = 415.
        QCOMPARE(frmMain->RbPanel3->geometry(), QRect(0, 520, width - frame, 45));
        QCOMPARE(frmMain->Editor->geometry(), QRect(8, 8, width - frame - 16, 565 - 89 - 45 - 16));
    }

    void toolbarButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("x");
        QTest::addColumn<QString>("hint");
        QTest::newRow("import") << "btnNoteBookOpen" << 0 << "Import... (Ctrl+O)";
        QTest::newRow("bold") << "btnBold" << 77 << "Bold (Ctrl+B)";
        QTest::newRow("justify") << "btnJustify" << 223 << "Justify (Ctrl+J)";
        QTest::newRow("search") << "btnDBSearch" << 354 << "Full Database Text Search... (Ctrl+Shift+F)";
        QTest::newRow("link") << "btnInsertLink" << 608 << "Insert Link... (Ctrl+K)";
    }
    void toolbarButtons()
    {
        QFETCH(QString, name);
        QFETCH(int, x);
        QFETCH(QString, hint);
        const std::map<QString, QToolButton*> buttons = {
            {"btnNoteBookOpen", frmMain->btnNoteBookOpen}, {"btnBold", frmMain->btnBold},
            {"btnJustify", frmMain->btnJustify}, {"btnDBSearch", frmMain->btnDBSearch},
            {"btnInsertLink", frmMain->btnInsertLink}};
        QToolButton* b = buttons.at(name);
        // Every toolbar button is 23 x 23 at the top of the toolbar, at the row's x.
        QCOMPARE(b->geometry(), QRect(x, 0, 23, 23));
        QCOMPARE(b->toolTip(), hint);
        QVERIFY(!b->icon().isNull());
    }

    void popupMenuOpensOnTheRightButtonOnly()
    {
        // A left click must not open the menu. The menu opens on the right-button press, before
        // any release, at the pressed point in global coordinates. The release comes after the
        // menu is closed, so no button stays held.
        QTest::mouseClick(frmMain->Editor->viewport(), Qt::LeftButton, {}, QPoint(40, 20));
        QVERIFY(!frmMain->PopupMenu1->isVisible());
        QTest::mousePress(frmMain->Editor->viewport(), Qt::RightButton, {}, QPoint(40, 20));
        QTRY_VERIFY(frmMain->PopupMenu1->isVisible());
        QCOMPARE(frmMain->PopupMenu1->pos(), frmMain->Editor->viewport()->mapToGlobal(QPoint(40, 20)));
        frmMain->PopupMenu1->close();
        QTest::mouseRelease(frmMain->Editor->viewport(), Qt::RightButton, {}, QPoint(40, 20));
    }

    void popupMenuItems()
    {
        QStringList captions;
        for (QAction* a : frmMain->PopupMenu1->actions())
            captions << (a->isSeparator() ? "-" + TStyledMenu::ItemInfo(a).Hint : a->text());
        QCOMPARE(captions, (QStringList{"Cut", "Copy", "Paste", "-Text Selection", "Select All", "-Text Deletion",
                                        "Clear Selection", "Clear All", "-Text Formatting", "Formatting", "Picture Size"}));
        QCOMPARE(frmMain->ClearSelection1->shortcut(), QKeySequence("Ctrl+D"));
        QCOMPARE(frmMain->Bold1->shortcut(), QKeySequence("Ctrl+B"));
        // ClearAll1's picture is index 19 of the 32 in ImageList1.
        QCOMPARE(TStyledMenu::ItemInfo(frmMain->ClearAll1).ImageIndex, 19);
        QCOMPARE(frmMain->ImageList1.Count(), 32);
    }

    void searchWindowIsNotModal()
    {
        QTest::mouseClick(frmMain->btnDBSearch, Qt::LeftButton);
        QVERIFY(frmDBSearch->isVisible());
        QVERIFY(!frmDBSearch->isModal());
        // Above the main window, as its tool window, and not above other programs.
        QCOMPARE(frmDBSearch->windowType(), Qt::Tool);
        QCOMPARE(frmDBSearch->parentWidget(), frmMain);
        QVERIFY(!(frmDBSearch->windowFlags() & Qt::WindowStaysOnTopHint));
        frmDBSearch->hide();
    }

    // The window comes back where it was closed, at that size, maximised or not; the
    // [Window] section holds it and every other key of FontSettings.Ini stays.
    void comesBackWhereItWas_data()
    {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("normal") << false;
        QTest::newRow("maximised") << true;
    }
    void comesBackWhereItWas()
    {
        QFETCH(bool, maximized);
        // The current run's folder is kept and its run finished, so the ini can be written before
        // a run of this test's own. A new run_ is started at the end for cleanup.
        const QString folder = run_->path("");
        run_->finish();
        // The ini starts with a comment line and has an extra Font key. After the run, both must
        // still be there and the file must begin as written.
        WriteBytes(folder + "/FontSettings.Ini", "; mine\r\n[Font]\r\nName=Georgia\r\nCharset=1\r\nOther=kept\r\n");
        const QRect where(60, 40, 800, 600);
        {
            ProgramRun first(folder);
            first.start();
            // The geometry is set before maximising, so the normal geometry stays `where`. The
            // second run checks normalGeometry() when maximised and geometry() otherwise.
            frmMain->setGeometry(where);
            if (maximized)
                frmMain->showMaximized();
            // Pending events are handled before finish, so the window's new place and state are in
            // effect when the ini is written.
            QApplication::processEvents();
            first.finish();
        }
        const IniFile ini(folder + "/FontSettings.Ini");
        QCOMPARE(ini.ReadInteger("Window", "Width", 0), 800);
        QCOMPARE(ini.ReadInteger("Window", "Height", 0), 600);
        QCOMPARE(ini.ReadInteger("Window", "Left", 0), 60);
        // The default of -1 matches neither expected value, so a missing Maximized key fails both
        // rows.
        QCOMPARE(ini.ReadInteger("Window", "Maximized", -1), maximized ? 1 : 0);
        QCOMPARE(ini.ReadString("Font", "Other", ""), QString("kept"));
        QVERIFY(ReadBytes(folder + "/FontSettings.Ini").startsWith("; mine\r\n[Font]\r\nName=Georgia\r\n"));
        ProgramRun second(folder);
        second.start();
        QCOMPARE(frmMain->isMaximized(), maximized);
        QCOMPARE(maximized ? frmMain->normalGeometry() : frmMain->geometry(), where);
        second.finish();
        run_ = std::make_unique<ProgramRun>();
        run_->start();
    }

    // A place on no screen there is now is not taken back.
    void aPlaceOffTheScreensIsLeft()
    {
        const QString folder = run_->path("");
        run_->finish();
        // The stored place lies far outside any screen. The new run must ignore it, size included:
        // it keeps the 770 x 565 start size and lands on the primary screen's available area.
        WriteBytes(folder + "/FontSettings.Ini", "[Window]\r\nLeft=40000\r\nTop=30000\r\nWidth=800\r\nHeight=600\r\nMaximized=0\r\n");
        ProgramRun again(folder);
        again.start();
        QCOMPARE(frmMain->frameGeometry().size(), QSize(770, 565));
        QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().intersects(frmMain->frameGeometry()));
        again.finish();
        run_ = std::make_unique<ProgramRun>();
        run_->start();
    }

private:
    // Set in init() and reset in cleanup(). It is replaced mid-test by the two tests that need
    // runs of their own.
    std::unique_ptr<ProgramRun> run_;
};

QUILLMERE_APP_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
