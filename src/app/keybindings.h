#pragma once

// The program's keys, in one place: the commands of the main window that keys reach, and the
// key that each toolbar and bottom-bar button's tooltip names. The popup menu's own keys
// (Cut, Copy, Paste, Select All, Clear Selection, Bold, Italic, Underline) stay with its
// items and are named here too.

#include <QKeySequence>
#include <QString>

class QWidget;

namespace quill {

class TfrmMain;

// Binds the keys to the window's commands and names them in the buttons' tooltips.
void BindKeys(TfrmMain& window);

// A button's hint with its key: "Bold (Ctrl+B)"; the hint alone when it has none.
QString HintWithKey(const QString& hint, const QKeySequence& key);

} // namespace quill
