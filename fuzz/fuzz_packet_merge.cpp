// Fuzzes the day-by-day merge of two journals against their base: each input byte makes
// one day (in the base or not; left, changed or removed on each side), and whatever the
// days, every body written on either side since the base is in the result, what one side
// removed and the other left is gone, and merging the same file again changes nothing.
#include "storage/journal_merge.h"
#include "storage/memtable.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

using namespace quill;

namespace {

using Days = std::map<double, std::string>;

struct Journal {
    MemTable table{"tblJournal"};
    Field& date = table.AddField("JournalDate", FieldType::DateTime);
    Field& body = table.AddField("JournalEntry", FieldType::Blob);
    explicit Journal(const Days& days)
    {
        table.SetIndexFieldNames("JournalDate");
        table.CreateTable();
        table.Open();
        for (const auto& [day, text] : days) {
            table.Insert();
            date.SetAsDateTime(day);
            body.SetAsString(text);
            table.Post();
        }
    }
    JournalSide side() { return {table, date, body}; }
};

std::string Both(std::string_view ours, std::string_view theirs)
{
    return std::string(ours) + "|" + std::string(theirs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Days base, ours, theirs;
    for (std::size_t i = 0; i < size && i < 200; ++i) {
        const double date = 40000 + (data[i] >> 6) * 1000 + static_cast<double>(i);
        const std::string original = "b" + std::to_string(i);
        const bool inBase = data[i] & 1;
        if (inBase)
            base[date] = original;
        const int oursDoes = (data[i] >> 1) & 3, theirsDoes = (data[i] >> 3) & 3;
        for (auto [side, does, name] : {std::tuple{&ours, oursDoes, "o"}, std::tuple{&theirs, theirsDoes, "t"}}) {
            if (does == 1)
                (*side)[date] = name + std::to_string(i);
            else if (does == 2)
                (*side)[date] = original + "x"; // changed alike on both sides when both do it
            else if (does == 3 && inBase)
                (*side)[date] = original;
        }
    }
    Journal b(base), o(ours), t(theirs);
    const DaySnapshot baseDays = SnapshotOf(b.side());
    MergeJournal(o.side(), t.side(), &baseDays, Both);
    Days merged;
    for (const auto& [day, bytes] : SnapshotOf(o.side()))
        merged[day] = bytes->Load().str();
    for (const Days* side : {&ours, &theirs})
        for (const auto& [day, text] : *side)
            if ((!base.count(day) || base[day] != text) &&
                (!merged.count(day) || merged[day].find(text) == std::string::npos))
                std::abort(); // a body written since the base is lost
    for (const auto& [day, text] : base) {
        const bool oursLeft = ours.count(day) && ours[day] == text;
        const bool theirsLeft = theirs.count(day) && theirs[day] == text;
        if (((!ours.count(day) && theirsLeft) || (!theirs.count(day) && oursLeft)) && merged.count(day))
            std::abort(); // a removal on one side did not hold
    }
    const DaySnapshot theirsDays = SnapshotOf(t.side());
    if (MergeJournal(o.side(), t.side(), &theirsDays, Both).Changed())
        std::abort(); // the same file merged twice
    return 0;
}
