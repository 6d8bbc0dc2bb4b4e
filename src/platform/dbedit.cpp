/*
 * Keeps a line edit and one table field in step through the table's data link. The table calls
 * RecordChanged when its row or state changes; it reloads the text and makes the edit read-only
 * outside Edit and Insert. The table calls UpdateRecord when it wants the value stored; it
 * converts the typed text to the 8-bit code page and writes it. userEdited_ records typing so that
 * untouched text is never written, and loading_ keeps that write from reloading the field.
 */
#include "platform/dbedit.h"

#include "platform/ansi.h"

#include <stdexcept>

namespace quill {

TDBEdit::TDBEdit(MemTable& table, Field& field, QWidget* parent) : QLineEdit(parent), table_(table), field_(field)
{
    // A string field's size becomes the edit's length limit; other types, or a size of 0, keep the
    // default limit.
    if (field.DataType() == FieldType::String && field.Size() > 0)
        setMaxLength(field.Size());
    // textEdited fires only for user typing and not for setText, so loading a value never counts
    // as an edit.
    connect(this, &QLineEdit::textEdited, this, [this] { userEdited_ = true; });
    table_.AttachDataLink(this);
    RecordChanged();
}

TDBEdit::~TDBEdit()
{
    table_.DetachDataLink(this);
}

void TDBEdit::SetBound(bool bound)
{
    if (bound == bound_)
        return;
    bound_ = bound;
    // Rebinding forgets any typing, so the field's value is shown again rather than kept.
    userEdited_ = false;
    if (bound_)
        RecordChanged();
    else
        setReadOnly(false);
}

void TDBEdit::UpdateRecord()
{
    if (!bound_ || !userEdited_)
        return;
    const auto bytes = ToAnsi(text());
    if (!bytes) {
        QString refused;
        // Each character is tried on its own, so the message lists exactly the ones the code page
        // refuses.
        for (QChar ch : text())
            if (!ToAnsi(QString(ch)))
                refused += ch;
        throw std::runtime_error(("The " + field_.FieldName() + " cannot hold the character" +
                                  (refused.size() > 1 ? "s \"" : " \"") + refused.toStdString() +
                                  "\". Please use only letters, digits and signs of Western European languages.")
                                     .c_str());
    }
    userEdited_ = false;
    loading_ = true;
    try {
        field_.SetAsString(*bytes);
    } catch (...) {
        loading_ = false;
        throw;
    }
    loading_ = false;
}

void TDBEdit::RecordChanged()
{
    // A value this editor just stored is already shown; anything else is read again.
    if (loading_ || !bound_)
        return;
    const TableState state = table_.State();
    const bool editing = state == TableState::Edit || state == TableState::Insert;
    setReadOnly(!editing);
    // Otherwise a change of row, or leaving edit, discards the typed text and shows the stored
    // value.
    if (userEdited_ && editing)
        return; // keep what the user is typing while the row stays in edit
    userEdited_ = false;
    const std::string value = field_.AsString();
    setText(FromAnsi(value));
}

} // namespace quill
