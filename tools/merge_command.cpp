// merge: another version of the journal (a copy from another computer, a sync tool's
// conflict copy) merged into the journal day by day. A day written on both keeps both
// bodies, which takes the GUI libraries to make: the work is done by quillmere-merge, beside
// this program, which the tool becomes.
#include "command.h"
#include "merge_options.h"
#include "sibling_program.h"

namespace quill::tool {

namespace {

int Merge(const std::vector<std::string>& args)
{
    ParseMergeArguments(args);
    BecomeSibling("quillmere-merge", args);
}

const bool registered = RegisterCommand(
    {"merge", kMergeUsage,
     "merges OTHER (another computer's journal, a conflict copy) into JOURNAL day by day; a day changed in both keeps "
     "both entries, and a line a day says what came in",
     Merge});

} // namespace

} // namespace quill::tool
