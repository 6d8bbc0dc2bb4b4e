/*
 * The main journal window. It builds the header, toolbar, editor, bottom bar and context menu at
 * fixed positions, then opens the journal table unless it is sealed, in which case the login
 * dialog opens it with the derived key. The first showing runs the login before the window
 * appears, then merges conflict copies and loads today's entry. Each move to another day saves a
 * modified entry first, changes currentDate_ and loads the new day. A pause in typing keeps a
 * snapshot in the recovery log. Closing saves the entry and writes each file, offering Retry on
 * failure, then quits through a queued call. The calendar, login, settings and search windows are
 * reached through their globals.
 */
#include "app/tfrmmain.h"

#include "app/safekeeping.h"

#include "app/appstyle.h"
#include "app/entry_days.h"
#include "app/keybindings.h"
#include "app/encryption.h"
#include "app/settingsstore.h"
#include "app/tfrmcalendar.h"
#include "app/tfrmlogin.h"
#include "app/tfrmsettings.h"
#include "app/window_placement.h"
#include "editor/clipboard_commands.h"
#include "editor/find_commands.h"
#include "editor/import_export.h"
#include "editor/link_opening.h"
#include "editor/picker_commands.h"
#include "editor/picture_commands.h"
#include "editor/printing.h"
#include "editor/tdllform.h"
#include "editor/tfrmemoticons.h"
#include "platform/datadir.h"
#include "platform/dialogs.h"
#include "platform/regional.h"
#include "platform/waitcursor.h"
#include "search/tfrmdbsearch.h"
#include "search/tfrmonthisday.h"
#include "search/tfrmstatistics.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QPrinter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace quill {

// The destructor clears this only while it still points at the instance being destroyed.
TfrmMain* frmMain = nullptr;

namespace {

QString What(const std::exception& e)
{
    return QString::fromUtf8(e.what());
}

QString FontSettingsPath()
{
    return DataDirectory() + QStringLiteral("FontSettings.Ini");
}

} // namespace

TfrmMain::TfrmMain(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setWindowTitle(QStringLiteral("Quillmere"));
    setWindowIcon(QIcon(QStringLiteral(":/app/quillmere")));
    setFont(PixelFont(QStringLiteral("MS Sans Serif"), 11));
    resize(770, 565);

    // Resources are numbered 00 to 31 (arg pads 5 to "05"), so index i is the image number that
    // the toolbar and menu items pass.
    for (int i = 0; i < 32; ++i)
        ImageList1.Add(ProgramPicture(QStringLiteral(":/icons/imagelist/%1").arg(i, 2, 10, QLatin1Char('0'))));

    BuildHeader();
    BuildToolbar();
    BuildEditor();
    BuildBottomBar();
    BuildPopupMenu();
    BindKeys(*this);
    LayoutPanels();
    // Nothing is cut off: the toolbar, centred, fits between the frame's borders, and the
    // Exit button stays right of the settings button.
    setMinimumSize(std::max(2 * ToolBar1->width() - 643 + 6, 640), 300);

    // Records which other window last had the focus, so changeEvent can tell a return from the
    // search window.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &TfrmMain::FocusWindowChanged);
    // Runs last, because it uses the editor and the panels built above.
    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // The progress callback reaches writing_, which dies with the members; it is cleared so no
    // write during teardown reports to it.
    tblJournal.SetWriteProgress({});
    if (frmMain == this)
        frmMain = nullptr;
}

// ---------------------------------------------------------------------------
// Layout

void TfrmMain::BuildHeader()
{
    RbPanel1 = new TRbPanel(this);
    ApplyTitleBarLook(*RbPanel1, QStringLiteral("Quillmere"), 29);

    Image1 = new QLabel(RbPanel1);
    Image1->setGeometry(25, 7, 32, 32);
    Image1->setAttribute(Qt::WA_TranslucentBackground);
    Image1->setPixmap(QPixmap::fromImage(ProgramPicture(QStringLiteral(":/app/quillmere"), 32)));

    btnHeaderFont = MakeButton(RbPanel1, QRect(715, 10, 25, 25), QStringLiteral("..."), QString());
    btnHeaderFont->setFont(PixelFont(QStringLiteral("Arial"), 13, true));
    btnHeaderFont->setToolTip(QStringLiteral("Change Header Font.."));
    connect(btnHeaderFont, &TRbButton::OnClick, this, &TfrmMain::btnHeaderFontClick);
}

QToolButton* TfrmMain::AddToolButton(int x, const QString& hint, int image, void (TfrmMain::*handler)())
{
    // Every button is 23×23 at y 0 and takes no focus, so a click leaves the keyboard in the
    // editor.
    auto* button = new QToolButton(ToolBar1);
    button->setGeometry(x, 0, 23, 23);
    button->setAutoRaise(true);
    button->setIconSize(QSize(16, 16));
    button->setIcon(QIcon(QPixmap::fromImage(ImageList1.Image(image))));
    button->setToolTip(hint);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, handler);
    return button;
}

void TfrmMain::BuildToolbar()
{
    RbPanel8 = new TRbPanel(this);
    ApplyFramePanelLook(*RbPanel8, 25, 3);

    ToolBar1 = new QWidget(RbPanel8);
    // The 8-pixel gaps between some buttons (69 to 77, 146 to 154, …) separate the groups.
    ToolBar1->setGeometry(10, 10, 631, 23);
    btnNoteBookOpen = AddToolButton(0, QStringLiteral("Import..."), 26, &TfrmMain::btnNoteBookOpenClick);
    btnNoteBookSaveAs = AddToolButton(23, QStringLiteral("Export..."), 21, &TfrmMain::btnNoteBookSaveAsClick);
    ToolButton13 = AddToolButton(46, QStringLiteral("Print..."), 13, &TfrmMain::ToolButton13Click);
    btnBold = AddToolButton(77, QStringLiteral("Bold"), 4, &TfrmMain::btnBoldClick);
    btnItalic = AddToolButton(100, QStringLiteral("Italic"), 5, &TfrmMain::btnItalicClick);
    btnUnderline = AddToolButton(123, QStringLiteral("Underline"), 6, &TfrmMain::btnUnderlineClick);
    btnLeft = AddToolButton(154, QStringLiteral("Align Left"), 7, &TfrmMain::btnLeftClick);
    btnCenter = AddToolButton(177, QStringLiteral("Align Center"), 8, &TfrmMain::btnCenterClick);
    btnRight = AddToolButton(200, QStringLiteral("Align Right"), 9, &TfrmMain::btnRightClick);
    btnJustify = AddToolButton(223, QString(), 31, &TfrmMain::btnJustifyClick);
    btnCut = AddToolButton(254, QStringLiteral("Cut"), 10, &TfrmMain::btnCutClick);
    btnCopy = AddToolButton(277, QStringLiteral("Copy"), 11, &TfrmMain::btnCopyClick);
    btnPaste = AddToolButton(300, QStringLiteral("Paste"), 12, &TfrmMain::btnPasteClick);
    btnFind = AddToolButton(331, QStringLiteral("Find Text..."), 27, &TfrmMain::btnFindClick);
    btnDBSearch = AddToolButton(354, QStringLiteral("Full Database Text Search..."), 28, &TfrmMain::btnDBSearchClick);
    btnFont = AddToolButton(377, QStringLiteral("Font..."), 15, &TfrmMain::btnFontClick);
    btnBullet = AddToolButton(400, QStringLiteral("Bullets"), 14, &TfrmMain::btnBulletClick);
    btnUndo = AddToolButton(431, QStringLiteral("Undo"), 17, &TfrmMain::btnUndoClick);
    btnRedo = AddToolButton(454, QStringLiteral("Redo"), 16, &TfrmMain::btnRedoClick);
    btnNoteBookFillColour = AddToolButton(485, QStringLiteral("Highlight Colour..."), 23, &TfrmMain::btnNoteBookFillColourClick);
    btnNoteBookFontColour = AddToolButton(508, QStringLiteral("Font Colour..."), 22, &TfrmMain::btnNoteBookFontColourClick);
    btnInsertChar = AddToolButton(539, QStringLiteral("Insert Special Characters..."), 25, &TfrmMain::btnInsertCharClick);
    btnInsertEmoticon = AddToolButton(562, QStringLiteral("Insert Emoticon..."), 24, &TfrmMain::btnInsertEmoticonClick);
    btnInsertPicture = AddToolButton(585, QStringLiteral("Insert Picture..."), 29, &TfrmMain::btnInsertPictureClick);
    btnInsertLink = AddToolButton(608, QStringLiteral("Insert Link..."), 30, &TfrmMain::btnInsertLinkClick);
    // After a separator, where no other button moves.
    ToolBar1->resize(685, 23);
    btnOnThisDay = AddToolButton(639, QStringLiteral("On This Day"), -1, &TfrmMain::btnOnThisDayClick);
    btnOnThisDay->setIcon(QIcon(QPixmap::fromImage(ProgramPicture(QStringLiteral(":/commands/onthisday")))));
    btnStatistics = AddToolButton(662, QStringLiteral("Statistics..."), -1, &TfrmMain::btnStatisticsClick);
    btnStatistics->setIcon(QIcon(QPixmap::fromImage(ProgramPicture(QStringLiteral(":/commands/statistics")))));
    // The style and paragraph buttons show the selection's state as pressed.
    for (QToolButton* b : {btnBold, btnItalic, btnUnderline, btnLeft, btnCenter, btnRight, btnJustify, btnBullet})
        b->setCheckable(true);
}

void TfrmMain::BuildEditor()
{
    RbPanel5 = new TRbPanel(this);
    ApplyFramePanelLook(*RbPanel5, 0, 7);

    Editor = new RichEdit(RbPanel5);
    Editor->setFrameShape(QFrame::NoFrame);
    Editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Lines wrap at the widget's width, so the text never scrolls sideways.
    Editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Editor->setLineWrapMode(QTextEdit::WidgetWidth);
    // Tab goes into the text; Ctrl+Tab leaves the editor.
    Editor->setTabChangesFocus(false);
    QPalette palette = Editor->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Text, Qt::black);
    Editor->setPalette(palette);
    const QFont base = PixelFont(QStringLiteral("Arial"), 15);
    Editor->setFont(base);
    // Set on the document too, so an empty entry and newly typed text start in Arial 15.
    Editor->document()->setDefaultFont(base);
    Editor->SetAutoURLDetect(true);
    Editor->SetStreamFormat(sfRichText);
    Editor->SetStreamMode(smUnicode);
    connect(Editor, &RichEdit::OnChange, this, &TfrmMain::EditorChange);
    connect(Editor, &RichEdit::OnSelectionChange, this, &TfrmMain::EditorSelectionChange);
    connect(Editor, &RichEdit::OnURLClick, this, &TfrmMain::EditorURLClick);
    connect(Editor, &RichEdit::OnFilesDropped, this, &TfrmMain::EditorFilesDropped);
    SayWhenNothingFound(*Editor);
    Editor->SetLinkToolTip(LinkTarget);
    connect(Editor, &RichEdit::OnMouseDown, this, &TfrmMain::EditorMouseDown);
    spelling_ = new EditorSpelling(*Editor, DataDirectory() + QStringLiteral("Words.txt")); // owned by the editor
}

TRbButton* TfrmMain::AddBarButton(int x, int width, const QString& caption, const QString& picture, int spacing,
                                  void (TfrmMain::*handler)())
{
    // Each button sits at y 10 with height 25 on the bottom bar; x and width come from the caller.
    TRbButton* button = MakeButton(RbPanel3, QRect(x, 10, width, 25), caption, picture);
    button->SetSpacing(spacing);
    connect(button, &TRbButton::OnClick, this, handler);
    return button;
}

void TfrmMain::BuildBottomBar()
{
    RbPanel3 = new TRbPanel(this);
    ApplyGradientBarLook(*RbPanel3, RGBColor(0, 159, 0), RGBColor(3, 199, 82));

    btnPrevious = AddBarButton(19, 75, QStringLiteral("Previous"), QStringLiteral(":/buttons/previous"), 5, &TfrmMain::btnPreviousClick);
    btnToday = AddBarButton(107, 75, QStringLiteral("Today"), QStringLiteral(":/buttons/today"), 10, &TfrmMain::btnTodayClick);
    btnNext = AddBarButton(195, 75, QStringLiteral("Next"), QStringLiteral(":/buttons/next"), 10, &TfrmMain::btnNextClick);
    btnNext->SetLayout(blGlyphRight);
    btnCalendar = AddBarButton(395, 75, QStringLiteral("Calendar"), QStringLiteral(":/buttons/calendar"), 5, &TfrmMain::btnCalendarClick);
    btnSettings = AddBarButton(499, 25, QStringLiteral("..."), QString(), 5, &TfrmMain::btnSettingsClick);
    btnSettings->setFont(PixelFont(QStringLiteral("Arial"), 13, true));
    btnSettings->setToolTip(QStringLiteral("Settings..."));
    btnExit = AddBarButton(659, 75, QStringLiteral("Exit"), QStringLiteral(":/buttons/exit"), 10, &TfrmMain::btnExitClick);
    // From the editor (left by Ctrl+Tab) along the bottom bar, then the header's button.
    QWidget* const order[] = {Editor, btnPrevious, btnToday, btnNext, btnCalendar, btnSettings, btnExit, btnHeaderFont};
    // Chains each widget to the next, so Tab walks the array in order.
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void TfrmMain::BuildPopupMenu()
{
    PopupMenu1 = new TStyledMenu(&ImageList1, this);
    // Each action is added to the editor, so its shortcut works without the menu being open.
    auto bind = [this](QAction* action, void (TfrmMain::*handler)()) {
        // The shortcuts act while the editor has the keyboard focus.
        action->setShortcutContext(Qt::WidgetShortcut);
        Editor->addAction(action);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    Cut1 = bind(PopupMenu1->AddItem(QStringLiteral("Cut"), QKeySequence(QStringLiteral("Ctrl+X")), 10), &TfrmMain::btnCutClick);
    Copy1 = bind(PopupMenu1->AddItem(QStringLiteral("Copy"), QKeySequence(QStringLiteral("Ctrl+C")), 11), &TfrmMain::btnCopyClick);
    Paste1 = bind(PopupMenu1->AddItem(QStringLiteral("Paste"), QKeySequence(QStringLiteral("Ctrl+V")), 12), &TfrmMain::btnPasteClick);
    PopupMenu1->AddSeparator(QStringLiteral("Text Selection"));
    SelectAll1 = bind(PopupMenu1->AddItem(QStringLiteral("Select All"), QKeySequence(QStringLiteral("Ctrl+A"))), &TfrmMain::SelectAll1Click);
    PopupMenu1->AddSeparator(QStringLiteral("Text Deletion"));
    ClearSelection1 = bind(PopupMenu1->AddItem(QStringLiteral("Clear Selection"), QKeySequence(QStringLiteral("Ctrl+D")), 19),
                           &TfrmMain::ClearSelection1Click);
    ClearAll1 = bind(PopupMenu1->AddItem(QStringLiteral("Clear All"), QKeySequence(), 19), &TfrmMain::ClearAll1Click);
    PopupMenu1->AddSeparator(QStringLiteral("Text Formatting"));
    Formatting1 = PopupMenu1->AddSubMenu(QStringLiteral("Formatting"));
    Bold1 = bind(Formatting1->AddItem(QStringLiteral("Bold"), QKeySequence(QStringLiteral("Ctrl+B")), 4), &TfrmMain::btnBoldClick);
    Italic1 = bind(Formatting1->AddItem(QStringLiteral("Italic"), QKeySequence(QStringLiteral("Ctrl+I")), 5), &TfrmMain::btnItalicClick);
    Underline1 = bind(Formatting1->AddItem(QStringLiteral("Underline"), QKeySequence(QStringLiteral("Ctrl+U")), 6),
                      &TfrmMain::btnUnderlineClick);
    for (QAction* a : {Bold1, Italic1, Underline1})
        a->setCheckable(true);
    // Shown when the menu opens on a picture.
    PictureSize1 = PopupMenu1->AddSubMenu(QStringLiteral("Picture Size"));
    const std::pair<const char*, PictureSize> sizes[] = {{"25 %", PictureSize::Quarter}, {"50 %", PictureSize::Half},
                                                         {"100 %", PictureSize::Whole}, {"Fit to Page", PictureSize::FitToPage}};
    // These items get no shortcut. size is copied into the lambda because C++17 cannot capture a
    // structured binding.
    for (const auto& [caption, size] : sizes)
        connect(PictureSize1->AddItem(QString::fromUtf8(caption)), &QAction::triggered, this,
                [this, size = size] { PictureSizeClick(size); });
}

void TfrmMain::LayoutPanels()
{
    const int w = width();
    const int h = height();
    // A window 565 high gives an editor panel 565 − 89 − 45 = 431 high, and an editor 415 high
    // inside its 8-pixel margins.
    RbPanel1->setGeometry(0, 0, w, 45);
    RbPanel8->setGeometry(0, 45, w, 44);
    RbPanel3->setGeometry(0, h - 45, w, 45);
    RbPanel5->setGeometry(0, 89, w, std::max(0, h - 89 - 45));
    Editor->setGeometry(8, 8, std::max(0, RbPanel5->width() - 16), std::max(0, RbPanel5->height() - 16));
    // Called after the panels are placed, because it positions from the new width.
    FormResize();
}

void TfrmMain::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    LayoutPanels();
}

void TfrmMain::FormResize()
{
    // The outer width, frame included. At W = 770 the toolbar goes to x = 63, the header button to
    // 720 and Exit to 670.
    const int W = frameGeometry().width();
    ToolBar1->move((W - 643) / 2, 10);
    btnHeaderFont->move(W - 50, 10);
    btnExit->move(W - 100, 10);
}

// ---------------------------------------------------------------------------
// Life cycle

void TfrmMain::FormCreate()
{
    Editor->SetAdvancedTypography(true);
    // Each change restarts the single-shot timer, so KeepTypedEntry runs kTypingPauseMs after the
    // last keystroke.
    typingPause_ = new QTimer(this); // owned by this window
    typingPause_->setSingleShot(true);
    typingPause_->setInterval(kTypingPauseMs);
    connect(typingPause_, &QTimer::timeout, this, &TfrmMain::KeepTypedEntry);
    recovery_ = std::make_unique<RunRecovery>(JournalRecoveryLog(), FormerJournalRecoveryLog());
    JournalSync::Hooks hooks;
    // Lets the sync save unsaved typing before it merges changes from disk.
    hooks.storeEntry = [this] {
        if (HasCurrentDate() && Editor->Modified())
            SaveEntry();
    };
    hooks.showMerged = [this](const MergeReport& report) { ShowMergedDay(report); };
    sync_ = std::make_unique<JournalSync>(tblJournal, journalFields, *recovery_, this, std::move(hooks));
    writing_ = std::make_unique<StepProgress>(this, QStringLiteral("Writing the journal…"));
    // Each write of the journal reports here; writing_ shows a window only for a write that lasts
    // long.
    tblJournal.SetWriteProgress([this](std::uint64_t done, std::uint64_t total) { writing_->Report(done, total); });
    // A sealed journal waits for the password prompt, which derives its key.
    journalLocked_ = journalEncryption && journalEncryption->Sealed();
    // Otherwise the login dialog calls OpenJournalTable with the key.
    if (!journalLocked_)
        OpenJournalTable();
}

bool TfrmMain::OpenJournalTable(std::shared_ptr<const SealKey> key)
{
    // Cleared first, so a call from the login counts the journal as unlocked even when the open
    // then fails.
    journalLocked_ = false;
    tblJournal.SetSealKey(key);
    recovery_->SetSealKey(key);
    // A journal that cannot be read ends the run before anything could be typed into it.
    // The key opened the settings already: one that does not open the journal tells of
    // damage, not of a wrong password.
    const auto open = [this, sealed = key != nullptr] {
        try {
            quill::OpenJournal(tblJournal);
        } catch (const SealError& e) {
            if (!sealed || e.kind() != SealError::Kind::WrongKey)
                throw;
            throw SealError(SealError::Kind::Damaged, "the encrypted file is damaged, or was written with another password");
        }
    };
    // On false the table is not open, and the caller ends the run.
    if (!OpenOrRestoreBackup(tblJournal, open, this))
        return false;
    // The file as read is what later changes on disk are told from; the log's entries are
    // this run's.
    sync_->Opened();
    try {
        // The notice is shown later by ShowRecoveryNotice; a failed replay is reported, but the
        // journal still counts as open.
        recoveryNotice_ = recovery_->Replay(tblJournal, journalFields);
    } catch (const std::exception& e) {
        ShowError(this, What(e));
    }
    return true;
}

void TfrmMain::KeepTypedEntry()
{
    // Nothing is kept when the document has no edit since the last snapshot.
    if (!HasCurrentDate() || !Editor->Modified() || Editor->document()->revision() == keptRevision_)
        return;
    keptRevision_ = Editor->document()->revision();
    // The day's pictures that the journal's file holds are referred to, not kept again.
    Bytes typed(Editor->StreamOut(sfRichText));
    // FindKey makes that day's row current, so BlobValue reads that day's stored entry.
    const std::shared_ptr<const Blob> stored =
        !tblJournal.IsEmpty() && tblJournal.FindKey(CurrentDate()) ? tblJournalJournalEntry.BlobValue() : nullptr;
    if (stored)
        recovery_->Keep(CurrentDate(), *Blob::Interned(typed, *stored));
    else
        recovery_->Keep(CurrentDate(), typed.view());
}

void TfrmMain::DiscardRecoveryLog()
{
    recovery_->Discard();
}

QString TfrmMain::RecoveryLogKeptNotice() const
{
    // With no recovery log there is nothing to tell.
    return recovery_ ? recovery_->KeptNotice() : QString();
}

void TfrmMain::ShowMergedDay(const MergeReport& report)
{
    // No reload during a close, where it would replace the text being saved.
    if (!HasCurrentDate() || closing_)
        return;
    const double day = CurrentDate();
    // Reloads only when the current day is in one of the four lists; other merges leave the editor
    // as it is.
    for (const std::vector<double>* days : {&report.added, &report.replaced, &report.combined, &report.removed}) {
        if (std::find(days->begin(), days->end(), day) == days->end())
            continue;
        LoadEntry();
        if (Editor->TextLength() == 0)
            ApplyDefaultFont();
        return;
    }
}

void TfrmMain::ShowRecoveryNotice()
{
    if (recoveryNotice_.isEmpty())
        return;
    ShowInformation(this, recoveryNotice_);
    // Cleared, so the notice is shown once.
    recoveryNotice_.clear();
}

void TfrmMain::setVisible(bool visible)
{
    // The first showing runs before the window appears: a refused password ends the run
    // without it ever being shown.
    if (visible && !shownOnce_ && !closed_) {
        shownOnce_ = true;
        // False means the login was refused and the run has been closed.
        if (!FormShow())
            return;
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        QWidget::setVisible(true);
        // The start size is the outer size, frame included, once the frame is known; a
        // window that was closed elsewhere comes back there.
        const QSize frame = frameGeometry().size() - size();
        // With a frame 16 wide and 39 high, the client becomes 754×526, so the outer size is
        // 770×565.
        resize(770 - frame.width(), 565 - frame.height());
        // A placement stored at an earlier close replaces the centred start.
        if (const auto placement = ReadWindowPlacement(FontSettingsPath()))
            Place(*this, *placement);
        // Over the journal it speaks of, once the password prompt has gone.
        QTimer::singleShot(0, this, &TfrmMain::ShowRecoveryNotice);
        return;
    }
    QWidget::setVisible(visible);
}

bool TfrmMain::FormShow()
{
    // Point A: the password gate.
    frmLogin->exec();
    // Set only by the login dialog through SetLoginPassed.
    if (!loginPassed_) {
        // The window is not visible, so FormClose treats the close as unattended and does not
        // offer Retry.
        FormClose();
        return false;
    }
    try {
        // Copies a sync tool left beside the journal while this computer was away.
        sync_->MergeConflictCopies();
        SetCurrentDate(Today());
        LoadEntry();
        // Point B: an empty day takes the default font of the settings.
        if (Editor->TextLength() == 0)
            ApplyDefaultFont();
    } catch (const std::exception& e) {
        // A failure here is reported, but the window still comes up.
        ShowApplicationError(What(e));
    }
    // The dictionary loads while the window comes up.
    spelling_->Apply(ReadSpellingSettings(FontSettingsPath()));
    Editor->setFocus();
    return true;
}

void TfrmMain::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only gaining activation counts, and never after the close.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || closed_)
        return;
    // Activation counts once after start-up and on each return from the search window,
    // not when a modal dialog or another program hands the focus back.
    const bool fromSearch = frmDBSearch && lastOtherWindow_ && lastOtherWindow_ == frmDBSearch->windowHandle();
    if (!activatedOnce_ || fromSearch) {
        activatedOnce_ = true;
        FormActivate();
    }
}

void TfrmMain::FocusWindowChanged(QWindow* window)
{
    // A null focus window, when another program takes the focus, is not recorded, so the last
    // window of this program stays.
    if (window && window != windowHandle())
        lastOtherWindow_ = window;
}

void TfrmMain::FormActivate()
{
    // Point C: the font settings are read again.
    try {
        LoadFontSettings();
    } catch (const std::exception& e) {
        ShowApplicationError(What(e));
    }
    Editor->setFocus();
}

void TfrmMain::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open after a cancelled write.
    if (FormClose())
        event->accept();
    else
        event->ignore();
}

bool TfrmMain::FormClose()
{
    // A second close during the first one passes at once.
    if (closing_)
        return true;
    closing_ = true;
    // With a person to answer, every file is written while the window is still there, and
    // one that cannot be written lets them try again or go back. With nobody (a stop
    // signal) or no window shown (the password gate), the tables are written as the windows
    // go, and a failure is reported then.
    const bool attended = isVisible() && !Unattended();
    {
        WaitCursor wait;
        try {
            if (Editor->Modified())
                SaveEntry();
            // Lets queued events run after the save, while the wait cursor is still shown.
            QCoreApplication::processEvents();
        } catch (const std::exception& e) {
            ShowApplicationError(What(e));
        }
        // Point D. A run left at the password prompt never read the font settings, so it
        // leaves the stored ones alone.
        if (fontSettingsLoaded_ && !attended) {
            try {
                SaveFontSettings();
            } catch (const std::exception& e) {
                ShowApplicationError(What(e));
            }
        }
    }
    if (attended && !WriteFilesBeforeClosing()) {
        // Cleared, so a later close tries every write again.
        closing_ = false;
        Editor->setFocus();
        return false;
    }
    closed_ = true;
    // Queued, so the quit happens after closeEvent has accepted and returned.
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    return true;
}

bool TfrmMain::WriteFilesBeforeClosing()
{
    struct Write {
        std::function<void()> run;
        bool journal;
    };
    // The journal comes first, then the settings table if it is open, then the font settings if
    // they were read.
    std::vector<Write> writes{{[this] { tblJournal.Save(); }, true}};
    if (frmLogin && frmLogin->tblPassword.Active())
        writes.push_back({[] { frmLogin->tblPassword.Save(); }, false});
    if (fontSettingsLoaded_)
        writes.push_back({[this] { SaveFontSettings(); }, false});
    for (const Write& write : writes) {
        // Repeats one write until it succeeds. Button 0 is Retry; any other answer, closing the
        // box included, ends the close and keeps the window.
        for (;;) {
            try {
                WaitCursor wait;
                write.run();
                break;
            } catch (const std::exception& e) {
                QString text = What(e);
                if (write.journal)
                    if (const QString kept = RecoveryLogKeptNotice(); !kept.isEmpty())
                        text += QStringLiteral("\n\n") + kept;
                text += QStringLiteral("\n\nChoose Retry to write it again, or Cancel to go back to the journal.");
                const QStringList buttons{QStringLiteral("Retry"), QStringLiteral("Cancel")};
                if (AskAboutError(this, text, buttons) != 0)
                    return false;
            }
        }
    }
    return true;
}

void TfrmMain::SetCurrentDate(double date)
{
    currentDate_ = date;
    RbPanel1->SetCaption(FormatLongDay(date));
    // A visible On This Day window moves to the new day too.
    if (onThisDay_ && onThisDay_->isVisible())
        onThisDay_->FollowDay(date);
}

// ---------------------------------------------------------------------------
// Journal and settings

void TfrmMain::LoadEntry()
{
    quill::LoadEntry(tblJournal, journalFields, *Editor, CurrentDate());
}

void TfrmMain::SaveEntry()
{
    quill::SaveEntry(tblJournal, journalFields, *Editor, CurrentDate(), this);
    // The log then holds the same text as the journal; a day stored empty is kept as empty text.
    if (!Editor->Modified()) { // stored: the row is the current one
        if (const std::shared_ptr<const Blob> stored = tblJournalJournalEntry.BlobValue())
            recovery_->Keep(CurrentDate(), *stored);
        else
            recovery_->Keep(CurrentDate(), std::string_view());
    }
}

void TfrmMain::ApplyDefaultFont()
{
    const auto stored = StoredDefaultFont(frmLogin->tblPassword, frmLogin->fields);
    // Without a stored default font the editor keeps its own.
    if (!stored)
        return;
    Editor->SelAttributes().SetName(stored->face);
    Editor->SelAttributes().SetSize(stored->size);
    Editor->SelAttributes().SetColor(stored->color);
    // Applying the font is not an edit, so an untouched empty day is not stored.
    Editor->SetModified(false);
}

void TfrmMain::LoadFontSettings()
{
    const FontSettings settings = ReadFontSettings(FontSettingsPath());
    QFont header = RbPanel1->font();
    header.setFamily(settings.name);
    RbPanel1->setFont(header);
    // Kept for the header font dialog and for the next SaveFontSettings.
    headerCharset_ = settings.charset;
    // The switch is read once: after that it is as the user set it, also before the close
    // has written it.
    if (!fontSettingsLoaded_)
        frmSettings->chkSkip->SetChecked(settings.skip);
    fontSettingsLoaded_ = true;
}

void TfrmMain::SaveFontSettings()
{
    WriteFontSettings(FontSettingsPath(), {RbPanel1->font().family(), headerCharset_, frmSettings->chkSkip->Checked()});
    // The placement is written only while the window is visible, so a run ended at the login
    // writes none.
    if (isVisible())
        WriteWindowPlacement(FontSettingsPath(), PlacementOf(*this));
}

// ---------------------------------------------------------------------------
// Day navigation

void TfrmMain::NavigateFrame(Move move)
{
    // Escape closes the calendar without moving to the day clicked in it.
    if (move == Move::Calendar && frmCalendar->exec() != QDialog::Accepted)
        return;
    WaitCursor wait;
    QString failure;
    try {
        if (Editor->Modified())
            SaveEntry();
        // Read after the save, so the entry of the day being left is stored either way.
        const bool skip = frmSettings->chkSkip->Checked();
        switch (move) {
        case Move::Previous:
            // Previous moves one day and then, with skip on, searches from there. From day 10 with
            // entries on 3 and 7, it steps to 9 and finds 7. With no earlier entry the search
            // returns 9, so the move is still one day.
            SetCurrentDate(CurrentDate() - 1);
            if (skip)
                SetCurrentDate(FindPreviousEntryDate());
            break;
        case Move::Next:
            // Next is the mirror case: with no later entry the search returns the day already
            // stepped to.
            SetCurrentDate(CurrentDate() + 1);
            if (skip)
                SetCurrentDate(FindNextEntryDate());
            break;
        case Move::Today:
            SetCurrentDate(Today());
            break;
        case Move::Calendar:
            SetCurrentDate(FromQDate(frmCalendar->MonthCalendar1->selectedDate()));
            break;
        }
        LoadEntry();
    } catch (const std::exception& e) {
        failure = What(e);
    }
    try {
        // The default font applies even after a failed load; only the first failure is shown.
        if (Editor->TextLength() == 0)
            ApplyDefaultFont();
    } catch (const std::exception& e) {
        if (failure.isEmpty())
            failure = What(e);
    }
    if (!failure.isEmpty())
        ShowApplicationError(failure);
}

// The walks go day by day from the current day, as a whole-day lookup finds the rows: a
// row stored with a time of day is never found, and one whose date is no day is passed over.
namespace {

bool WholeDaysApart(double a, double b)
{
    // For example, 45000.0 − 44998.0 = 2.0 passes and 45000.0 − 44998.5 = 1.5 does not.
    const double days = a - b;
    return days == std::floor(days);
}

} // namespace

double TfrmMain::FindPreviousEntryDate()
{
    try {
        const double D = CurrentDate();
        // The binary searches below take these dates as sorted ascending.
        const std::vector<double> dates = ReadableEntryDates(tblJournal, journalFields);
        if (dates.empty() || dates.front() > D)
            return D;
        // The latest entry overall when it is before D, else the latest on or before D; an
        // emptied day is none.
        for (auto it = std::upper_bound(dates.begin(), dates.end(), D); it != dates.begin();) {
            --it;
            const bool latest = it + 1 == dates.end() && *it < D;
            if ((latest || WholeDaysApart(D, *it)) && HoldsEntry(tblJournal, journalFields, *it))
                return *it;
        }
        return D;
    } catch (const std::exception& e) {
        ShowError(this, What(e));
        // After a reported failure the day stays where it is.
        return CurrentDate();
    }
}

double TfrmMain::FindNextEntryDate()
{
    try {
        const double D = CurrentDate();
        const std::vector<double> dates = ReadableEntryDates(tblJournal, journalFields);
        // The earliest entry overall when it is after D, else the earliest on or after D; an
        // emptied day is none.
        for (auto it = std::lower_bound(dates.begin(), dates.end(), D); it != dates.end(); ++it) {
            const bool earliest = it == dates.begin() && *it > D;
            if ((earliest || WholeDaysApart(*it, D)) && HoldsEntry(tblJournal, journalFields, *it))
                return *it;
        }
        return D;
    } catch (const std::exception& e) {
        ShowError(this, What(e));
        return CurrentDate();
    }
}

void TfrmMain::ShowDate(double date, const QString& match)
{
    try {
        if (Editor->Modified())
            SaveEntry();
        SetCurrentDate(date);
        LoadEntry();
    } catch (const std::exception& e) {
        ShowApplicationError(What(e));
        return;
    }
    if (match.isEmpty())
        return;
    // Selects the first match found; with none the cursor stays where the load left it.
    const int at = Editor->FindText(match, 0, -1, 0);
    if (at >= 0) {
        Editor->SetSelStart(at);
        Editor->SetSelLength(static_cast<int>(match.size()));
    }
}

void TfrmMain::btnPreviousClick()
{
    NavigateFrame(Move::Previous);
}

void TfrmMain::btnNextClick()
{
    NavigateFrame(Move::Next);
}

void TfrmMain::btnTodayClick()
{
    NavigateFrame(Move::Today);
}

void TfrmMain::btnCalendarClick()
{
    NavigateFrame(Move::Calendar);
}

// ---------------------------------------------------------------------------
// Window handlers

void TfrmMain::btnHeaderFontClick()
{
    FontChoice choice{RbPanel1->font(), ColorToRGB(RbPanel1->FontColor()), headerCharset_};
    if (!CurrentDialogs().ChooseFont(this, choice))
        return;
    RbPanel1->setFont(choice.font);
    RbPanel1->SetFontColor(choice.color);
    headerCharset_ = choice.charset;
    try {
        // Written at once rather than only at close.
        SaveFontSettings();
    } catch (const std::exception& e) {
        ShowApplicationError(What(e));
    }
}

void TfrmMain::EditorMouseDown(Qt::MouseButton button, const QPoint& position)
{
    if (button == Qt::RightButton) {
        menuPicture_ = Editor->PictureAt(position);
        // A negative index means the click was not on a picture, and the size submenu is hidden.
        PictureSize1->menuAction()->setVisible(menuPicture_ >= 0);
        spelling_->PrepareMenu(*PopupMenu1, position);
        PopupMenu1->popup(Editor->viewport()->mapToGlobal(position));
    }
}

void TfrmMain::PictureSizeClick(PictureSize size)
{
    // Resizes the picture found at the last right click.
    if (menuPicture_ >= 0)
        ResizePicture(*Editor, menuPicture_, size);
}

void TfrmMain::EditorFilesDropped(const QStringList& paths)
{
    InsertDroppedFiles(*Editor, paths);
}

void TfrmMain::btnDBSearchClick()
{
    frmDBSearch->show();
    frmDBSearch->raise();
    frmDBSearch->activateWindow();
}

void TfrmMain::btnOnThisDayClick()
{
    // Created on first use, then kept and reused.
    if (!onThisDay_) {
        onThisDay_ = new TfrmOnThisDay(this); // owned by this window
        onThisDay_->Connect({&tblJournal, &tblJournalJournalDate, &tblJournalJournalEntry},
                            [this](double date) { ShowDate(date); });
    }
    onThisDay_->ShowDay(CurrentDate());
    if (!onThisDay_->isVisible())
        onThisDay_->move(geometry().center() - onThisDay_->rect().center());
    onThisDay_->show();
    onThisDay_->raise();
    onThisDay_->activateWindow();
    onThisDay_->ListBox1->setFocus();
}

void TfrmMain::btnStatisticsClick()
{
    if (!statistics_) {
        statistics_ = new TfrmStatistics(this); // owned by this window
        statistics_->Connect({&tblJournal, &tblJournalJournalDate, &tblJournalJournalEntry},
                             [this](double date) { ShowDate(date); });
    }
    if (!statistics_->isVisible())
        statistics_->move(geometry().center() - statistics_->rect().center());
    statistics_->show();
    statistics_->raise();
    statistics_->activateWindow();
    // Counts after showing, for the year of the current day.
    statistics_->Count(ToQDate(CurrentDate()).year());
}

void TfrmMain::btnSettingsClick()
{
    try {
        MemTable& settings = frmLogin->tblPassword;
        // Puts the settings row into insert mode (when there is none yet) or edit mode before the
        // dialog changes its fields.
        if (settings.IsEmpty())
            settings.Insert();
        else
            settings.Edit();
        frmSettings->ShowSpelling(spelling_->Settings());
        // The spelling settings are applied and written only on OK, and only when they differ.
        if (frmSettings->exec() == QDialog::Accepted && frmSettings->ChosenSpelling() != spelling_->Settings()) {
            spelling_->Apply(frmSettings->ChosenSpelling());
            WriteSpellingSettings(FontSettingsPath(), spelling_->Settings());
        }
    } catch (const std::exception& e) {
        ShowError(this, What(e));
    }
}

void TfrmMain::btnExitClick()
{
    // Goes through closeEvent and FormClose, so the files are written before the quit.
    close();
}

// ---------------------------------------------------------------------------
// Character map and emoticons

void TfrmMain::btnInsertCharClick()
{
    InsertFromCharacterMap(*DLLForm, *Editor);
}

void TfrmMain::btnInsertEmoticonClick()
{
    InsertFromEmoticonPicker(*frmEmoticons, *Editor);
}

// ---------------------------------------------------------------------------
// Editor commands

void TfrmMain::StyleClick(QToolButton* button, FontStyle flag)
{
    // The button shows the state that ToggleStyle returns.
    button->setChecked(ToggleStyle(*Editor, flag));
}

void TfrmMain::btnBoldClick()
{
    StyleClick(btnBold, fsBold);
}

void TfrmMain::btnItalicClick()
{
    StyleClick(btnItalic, fsItalic);
}

void TfrmMain::btnUnderlineClick()
{
    StyleClick(btnUnderline, fsUnderline);
}

void TfrmMain::AlignmentClick(QToolButton* clicked)
{
    // Clears every alignment button before pressing the clicked one, so at most one is pressed.
    for (QToolButton* b : {btnLeft, btnRight, btnCenter, btnJustify})
        b->setChecked(false);
    clicked->setChecked(true);
    // Any other button means Left.
    const TextAlignment alignment = clicked == btnCenter  ? TextAlignment::Center
                                    : clicked == btnRight ? TextAlignment::Right
                                    : clicked == btnJustify ? TextAlignment::Justify
                                                            : TextAlignment::Left;
    ApplyAlignment(*Editor, alignment);
}

void TfrmMain::btnLeftClick()
{
    AlignmentClick(btnLeft);
}

void TfrmMain::btnCenterClick()
{
    AlignmentClick(btnCenter);
}

void TfrmMain::btnRightClick()
{
    AlignmentClick(btnRight);
}

void TfrmMain::btnJustifyClick()
{
    AlignmentClick(btnJustify);
}

void TfrmMain::btnBulletClick()
{
    btnBullet->setChecked(ToggleBullets(*Editor));
}

void TfrmMain::btnFontClick()
{
    FontChoice choice = SelectionFont(*Editor);
    if (CurrentDialogs().ChooseFont(this, choice))
        ApplyFont(*Editor, choice);
    Editor->setFocus();
}

void TfrmMain::ColourClick(ColourAttribute attribute)
{
    quint32 colour = SelectionColour(*Editor, attribute);
    if (CurrentDialogs().ChooseColor(this, colour))
        ApplyColour(*Editor, attribute, colour);
}

void TfrmMain::btnNoteBookFillColourClick()
{
    ColourClick(ColourAttribute::Highlight);
}

void TfrmMain::btnNoteBookFontColourClick()
{
    ColourClick(ColourAttribute::Text);
}

void TfrmMain::btnCutClick()
{
    CutToClipboard(*Editor);
}

void TfrmMain::btnCopyClick()
{
    CopyToClipboard(*Editor);
}

void TfrmMain::btnPasteClick()
{
    PasteFromClipboard(*Editor);
}

void TfrmMain::SelectAll1Click()
{
    Editor->SelectAll();
}

void TfrmMain::ClearSelection1Click()
{
    Editor->ClearSelection();
}

void TfrmMain::ClearAll1Click()
{
    ClearAll(*Editor);
}

void TfrmMain::btnUndoClick()
{
    Editor->Undo();
}

void TfrmMain::btnRedoClick()
{
    Editor->Redo();
}

void TfrmMain::btnFindClick()
{
    OpenFind(*Editor);
}

void TfrmMain::FindNextClick()
{
    FindAgain(*Editor);
}

void TfrmMain::EditorSelectionChange()
{
    const FormattingState state = ReadFormattingState(*Editor);
    btnBold->setChecked(state.bold);
    btnItalic->setChecked(state.italic);
    btnUnderline->setChecked(state.underline);
    // The menu's checks follow the buttons.
    Bold1->setChecked(btnBold->isChecked());
    Italic1->setChecked(btnItalic->isChecked());
    Underline1->setChecked(btnUnderline->isChecked());
    btnBullet->setChecked(state.bullet);
    btnLeft->setChecked(state.alignment == TextAlignment::Left);
    btnRight->setChecked(state.alignment == TextAlignment::Right);
    btnCenter->setChecked(state.alignment == TextAlignment::Center);
    btnJustify->setChecked(state.alignment == TextAlignment::Justify);
    btnCopy->setEnabled(state.hasSelection);
    // Cut is enabled exactly when Copy is.
    btnCut->setEnabled(btnCopy->isEnabled());
}

void TfrmMain::EditorChange()
{
    btnUndo->setEnabled(Editor->CanUndo());
    btnRedo->setEnabled(Editor->CanRedo());
    // Only a modified editor restarts the pause timer, so loading a day schedules no snapshot.
    if (typingPause_ && Editor->Modified())
        typingPause_->start();
}

void TfrmMain::btnNoteBookOpenClick()
{
    const QString path = CurrentDialogs().GetOpenFileName(this, OpenDialog1);
    if (path.isEmpty())
        return;
    try {
        ImportDocument(*Editor, path);
    } catch (const std::exception& e) {
        ShowApplicationError(What(e));
    }
}

void TfrmMain::btnNoteBookSaveAsClick()
{
    // An empty entry offers no export.
    if (Editor->Text().isEmpty())
        return;
    const QString path = CurrentDialogs().GetSaveFileName(this, SaveDialog1);
    if (path.isEmpty())
        return;
    try {
        ExportDocument(*Editor, path);
    } catch (const std::exception& e) {
        ShowError(this, What(e));
    }
}

QPrinter& TfrmMain::Printer()
{
    // Created once and kept, so the printer chosen last time is offered again.
    if (!printer_)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TfrmMain::ToolButton13Click()
{
    QPrinter& printer = Printer();
    try {
        if (CurrentDialogs().ChoosePrinter(this, printer, PrintDialog1)) {
            Editor->SetPageRect(PrintMarginRect(printer));
            QCoreApplication::processEvents();
            const QString title = PrintJobTitle(RbPanel1->Caption());
            const auto heading = DayHeading(RbPanel1->Caption(), RbPanel1->font());
            if (printer.printRange() == QPrinter::Selection)
                PrintSelection(*Editor, printer, title, heading);
            else
                Editor->Print(printer, title, heading);
        }
        // Waits for the job even when the print dialog was cancelled.
        WaitForPrintJob(printer);
    } catch (const std::exception& e) {
        ShowApplicationError(What(e));
    }
    Editor->setFocus();
}

// ---------------------------------------------------------------------------
// Pictures and links

void TfrmMain::btnInsertPictureClick()
{
    const QString path = CurrentDialogs().GetOpenFileName(this, OpenPictureDialog1);
    if (path.isEmpty())
        return;
    try {
        WaitCursor wait;
        InsertPictureFile(*Editor, path);
    } catch (const std::exception& e) {
        ShowApplicationError(What(e));
    }
}

void TfrmMain::btnInsertLinkClick()
{
    OpenDialog2.title = QStringLiteral("Link To Selected File");
    const QString path = CurrentDialogs().GetOpenFileName(this, OpenDialog2);
    if (path.isEmpty())
        return;
    try {
        QCoreApplication::processEvents();
        // The link stores the absolute path of the chosen file.
        InsertFileLink(*Editor, QFileInfo(path).absoluteFilePath());
    } catch (const std::exception& e) {
        ShowError(this, What(e));
    }
}

void TfrmMain::EditorURLClick(const QString& text, Qt::MouseButton, const QString& shown)
{
    // Either button opens the link.
    OpenLink(this, text, shown);
}

} // namespace quill
