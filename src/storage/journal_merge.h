#pragma once

// Merging two versions of a journal day by day: the one in memory ("ours") and one written
// elsewhere ("theirs": the file as another computer's program wrote it and a sync tool
// brought it, or a sync tool's conflict copy), against what both came from ("the base")
// when it is known. Nothing is ever dropped: a day changed on one side only takes that
// side's body, a day added on either side is kept, a day changed on both sides keeps both
// bodies, ours first; a day removed on one side goes only where the other side left it as
// it was.

#include "storage/blob.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quill {

class Field;
class MemTable;

// A journal table with its two fields.
struct JournalSide {
    MemTable& table;
    Field& date;
    Field& body;
};

// The body of each day of a journal as it was at one moment (the days whose date is no day
// left out; of several rows of one day, the one a lookup finds), as the table keeps it:
// taking a snapshot reads and copies no body.
using DaySnapshot = std::map<double, std::shared_ptr<const Blob>>;
DaySnapshot SnapshotOf(const JournalSide& side);

// Makes one body of the two bodies of a day written on both sides, ours first.
using CombineBodies = std::function<std::string(std::string_view ours, std::string_view theirs)>;

struct MergeReport {
    std::vector<double> added;    // days only theirs had, now ours too
    std::vector<double> replaced; // days only theirs changed, now with their body
    std::vector<double> combined; // days changed on both sides, now with both bodies
    std::vector<double> removed;  // days theirs removed and ours left as they were
    bool Changed() const { return !added.empty() || !replaced.empty() || !combined.empty() || !removed.empty(); }
};

// Merges `theirs` into `ours`, which takes the result (inserted, edited and deleted rows);
// `theirs` is only read. With `base`, a three-way merge; without, every day that differs
// keeps both bodies.
MergeReport MergeJournal(const JournalSide& ours, const JournalSide& theirs, const DaySnapshot* base,
                         const CombineBodies& combine);

// Whether `name` is a copy that a sync tool left beside the file `journalName` ("Journal.cds")
// when two computers changed it: Syncthing's "Journal.sync-conflict-20261213-101010-ABCDEFG.cds",
// Nextcloud's "Journal (conflicted copy 2026-12-13 101010).cds", Dropbox's
// "Journal (Ann's conflicted copy 2026-12-13).cds" (with " (1)" and so on after it).
bool IsConflictCopyName(std::string_view name, std::string_view journalName);

} // namespace quill
