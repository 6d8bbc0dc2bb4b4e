/*
 * Finds the date's row by key, which makes it the current row, then checks that row's body for
 * content.
 */
#include "app/entry_days.h"

#include "platform/richedit/plain_text.h"

namespace quill {

bool HoldsEntry(MemTable& table, const JournalFields& fields, double date)
{
    return table.FindKey(date) && BodyHasContent(fields.JournalEntry.BlobView());
}

} // namespace quill
