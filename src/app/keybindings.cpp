/*
 * Gives each listed toolbar button a tooltip that names its key, and turns every binding that has
 * a handler into a window-wide action. A binding with no handler only gets the tooltip, because
 * the popup menu's item holds that key. A binding with no button only gets the action, which is
 * how F3 works. The actions are owned by the window, so they last as long as it does.
 */
#include "app/keybindings.h"

#include "app/tfrmmain.h"

#include <QAction>

namespace quill {

namespace {

using Handler = void (TfrmMain::*)();

// A command reached by key: where the key acts, and the button whose tooltip names it.
struct Binding {
    QWidget* button;           // null for a command without a button
    QString hint;              // the button's tooltip without its key
    QList<QKeySequence> keys;  // the first is the one named
    Handler handler;           // null when the popup menu's item has the key
};

// Parses the portable text form of a key, such as "Ctrl+Shift+S".
QKeySequence Key(const char* text)
{
    return QKeySequence(QString::fromLatin1(text));
}

} // namespace

// Appends the key in the platform's own notation. For example, "Bold" with Ctrl+B gives "Bold
// (Ctrl+B)". An empty hint gives just the key's name, and an empty key leaves the hint as it is.
QString HintWithKey(const QString& hint, const QKeySequence& key)
{
    if (key.isEmpty())
        return hint;
    const QString name = key.toString(QKeySequence::NativeText);
    return hint.isEmpty() ? name : hint + QStringLiteral(" (") + name + u')';
}

void BindKeys(TfrmMain& w)
{
    // Every entry lists at least one key, which the loop relies on when it takes front(). Redo has
    // two keys, and only the first appears in its tooltip.
    const Binding bindings[] = {
        {w.btnNoteBookOpen, QStringLiteral("Import..."), {Key("Ctrl+O")}, &TfrmMain::btnNoteBookOpenClick},
        {w.btnNoteBookSaveAs, QStringLiteral("Export..."), {Key("Ctrl+Shift+S")}, &TfrmMain::btnNoteBookSaveAsClick},
        {w.ToolButton13, QStringLiteral("Print..."), {Key("Ctrl+P")}, &TfrmMain::ToolButton13Click},
        {w.btnBold, QStringLiteral("Bold"), {Key("Ctrl+B")}, nullptr},
        {w.btnItalic, QStringLiteral("Italic"), {Key("Ctrl+I")}, nullptr},
        {w.btnUnderline, QStringLiteral("Underline"), {Key("Ctrl+U")}, nullptr},
        {w.btnLeft, QStringLiteral("Align Left"), {Key("Ctrl+L")}, &TfrmMain::btnLeftClick},
        {w.btnCenter, QStringLiteral("Align Center"), {Key("Ctrl+E")}, &TfrmMain::btnCenterClick},
        {w.btnRight, QStringLiteral("Align Right"), {Key("Ctrl+R")}, &TfrmMain::btnRightClick},
        {w.btnJustify, QStringLiteral("Justify"), {Key("Ctrl+J")}, &TfrmMain::btnJustifyClick},
        {w.btnCut, QStringLiteral("Cut"), {Key("Ctrl+X")}, nullptr},
        {w.btnCopy, QStringLiteral("Copy"), {Key("Ctrl+C")}, nullptr},
        {w.btnPaste, QStringLiteral("Paste"), {Key("Ctrl+V")}, nullptr},
        {w.btnFind, QStringLiteral("Find Text..."), {Key("Ctrl+F")}, &TfrmMain::btnFindClick},
        {nullptr, QString(), {Key("F3")}, &TfrmMain::FindNextClick},
        {w.btnDBSearch, QStringLiteral("Full Database Text Search..."), {Key("Ctrl+Shift+F")}, &TfrmMain::btnDBSearchClick},
        {w.btnFont, QStringLiteral("Font..."), {Key("Ctrl+T")}, &TfrmMain::btnFontClick},
        {w.btnBullet, QStringLiteral("Bullets"), {Key("Ctrl+Shift+L")}, &TfrmMain::btnBulletClick},
        {w.btnUndo, QStringLiteral("Undo"), {Key("Ctrl+Z")}, &TfrmMain::btnUndoClick},
        {w.btnRedo, QStringLiteral("Redo"), {Key("Ctrl+Y"), Key("Ctrl+Shift+Z")}, &TfrmMain::btnRedoClick},
        {w.btnNoteBookFillColour, QStringLiteral("Highlight Colour..."), {Key("Ctrl+Shift+H")},
         &TfrmMain::btnNoteBookFillColourClick},
        {w.btnNoteBookFontColour, QStringLiteral("Font Colour..."), {Key("Ctrl+Shift+K")},
         &TfrmMain::btnNoteBookFontColourClick},
        {w.btnInsertChar, QStringLiteral("Insert Special Characters..."), {Key("Ctrl+Shift+M")},
         &TfrmMain::btnInsertCharClick},
        {w.btnInsertEmoticon, QStringLiteral("Insert Emoticon..."), {Key("Ctrl+Shift+E")},
         &TfrmMain::btnInsertEmoticonClick},
        {w.btnInsertPicture, QStringLiteral("Insert Picture..."), {Key("Ctrl+Shift+I")}, &TfrmMain::btnInsertPictureClick},
        {w.btnInsertLink, QStringLiteral("Insert Link..."), {Key("Ctrl+K")}, &TfrmMain::btnInsertLinkClick},
        {w.btnOnThisDay, QStringLiteral("On This Day"), {Key("Ctrl+Shift+D")}, &TfrmMain::btnOnThisDayClick},
        {w.btnStatistics, QStringLiteral("Statistics..."), {Key("Ctrl+Shift+T")}, &TfrmMain::btnStatisticsClick},
        // The day keys of the bottom bar.
        {w.btnPrevious, QString(), {Key("Alt+Left")}, &TfrmMain::btnPreviousClick},
        {w.btnToday, QString(), {Key("Alt+Home")}, &TfrmMain::btnTodayClick},
        {w.btnNext, QString(), {Key("Alt+Right")}, &TfrmMain::btnNextClick},
        {w.btnCalendar, QString(), {Key("Ctrl+Shift+C")}, &TfrmMain::btnCalendarClick},
        {w.btnSettings, QStringLiteral("Settings..."), {Key("Ctrl+,")}, &TfrmMain::btnSettingsClick},
        {w.btnExit, QString(), {Key("Ctrl+Q")}, &TfrmMain::btnExitClick},
    };
    for (const Binding& binding : bindings) {
        if (binding.button) {
            // A bottom-bar button without a hint is named by its caption.
            QString hint = binding.hint;
            // Only a TRbCustomControl has a caption. Any other button without a hint gets a
            // tooltip that shows only the key.
            if (hint.isEmpty())
                if (const auto* button = dynamic_cast<const TRbCustomControl*>(binding.button))
                    hint = button->Caption();
            binding.button->setToolTip(HintWithKey(hint, binding.keys.front()));
        }
        // Skips creating an action, so no second shortcut competes with the menu item for the same
        // key.
        if (!binding.handler)
            continue;
        // The window's keys act wherever the focus is in it; the editor leaves them to it.
        auto* action = new QAction(&w); // owned by the window
        action->setShortcuts(binding.keys);
        // The key acts anywhere in the window, not just when the button has focus.
        action->setShortcutContext(Qt::WindowShortcut);
        w.addAction(action);
        // Calls the member handler on the window; the triggered signal's checked argument is
        // dropped.
        QObject::connect(action, &QAction::triggered, &w, binding.handler);
    }
}

} // namespace quill
