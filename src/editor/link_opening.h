#pragma once

// Opening a clicked link. Entries come from imported documents too, so a link's text may not
// say where it goes: links that would run a script or start a program are never opened, and
// a link that goes elsewhere than it shows asks first.

#include <QString>

class QWidget;

namespace quill {

// What a click on a link does.
struct LinkDecision {
    enum class Action { Open, Ask, Refuse };
    Action action = Action::Open;
    QString target;  // what is opened (or refused)
    QString message; // the question, or why the link is refused
};

// Decides about a link whose target is `linkText` (as the editor reports it: a link field's
// target, or the address as written) and which shows `shown`.
// - `javascript:`, `vbscript:` and `data:` targets are refused;
// - a local file that is a program, a script (by its "#!"), a desktop launcher or another
//   kind the desktop would run is refused, with its name and the reason;
// - a target that is another address than the one shown asks "This link opens TARGET. Open it?".
LinkDecision DecideLink(const QString& linkText, const QString& shown);

// Acts on the decision: opens through the desktop's opener, asks through the dialog seam
// (Open or Cancel), or says why the link is not opened.
void OpenLink(QWidget* parent, const QString& linkText, const QString& shown);

} // namespace quill
