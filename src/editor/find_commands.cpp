/*
 * Drives the editor's modeless find dialog. OpenFind seeds it from the selection, and FindAgain
 * repeats its search or opens it when it has no text yet. SayWhenNothingFound ties the editor's
 * no-match signal to a message.
 */
#include "editor/find_commands.h"

#include "platform/richedit/find_dialog.h"
#include "platform/dialogs.h"
#include "platform/richedit/richedit.h"

namespace quill {

void OpenFind(RichEdit& editor)
{
    editor.ShowFindDialog(editor.SelText().left(FindDialog::kMaxTextLength));
}

void FindAgain(RichEdit& editor)
{
    FindDialog* dialog = editor.ExistingFindDialog();
    if (!dialog || dialog->FindWhat().isEmpty()) {
        OpenFind(editor);
        return;
    }
    dialog->FindNext();
}

QString NothingFoundText(const QString& text)
{
    return QStringLiteral("\u201c%1\u201d was not found in this entry.").arg(text);
}

void SayWhenNothingFound(RichEdit& editor)
{
    // The message is parented to the dialog while it is visible, else to the editor's window. The
    // editor is both sender and context, so the connection ends with it.
    QObject::connect(&editor, &RichEdit::OnNothingFound, &editor, [&editor](const QString& text) {
        FindDialog* dialog = editor.ExistingFindDialog();
        ShowInformation(dialog && dialog->isVisible() ? static_cast<QWidget*>(dialog) : editor.window(),
                        NothingFoundText(text));
    });
}

} // namespace quill
