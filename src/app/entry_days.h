#pragma once

// Which days hold an entry. A row whose body was emptied (no character but line ends, no
// picture) is kept as it is stored, so that the files and the recovery log stay as they
// are, but it is no entry: the skipping day moves pass over it and the calendar does not
// mark it, as the search never lists it.

#include "app/journalstore.h"

namespace quill {

// Whether `date` has a row whose body holds something.
bool HoldsEntry(MemTable& table, const JournalFields& fields, double date);

} // namespace quill
