#include "storage/journal_merge.h"

#include "storage/memtable.h"

#include <set>

namespace quill {

namespace {

using Body = std::optional<Bytes>;

Body BodyOf(const DaySnapshot& days, double date)
{
    const auto found = days.find(date);
    return found == days.end() ? Body() : Body(found->second);
}

bool Same(const Body& a, const Body& b)
{
    return a.has_value() == b.has_value() && (!a || a->view() == b->view());
}

void Store(const JournalSide& side, double date, std::string_view body)
{
    MemTable& table = side.table;
    try {
        if (!table.IsEmpty() && table.FindKey(date)) {
            table.Edit();
        } else {
            table.Insert();
            side.date.SetAsDateTime(date);
        }
        side.body.SetAsString(body);
        table.Post();
    } catch (...) {
        table.Cancel();
        throw;
    }
}

} // namespace

DaySnapshot SnapshotOf(const JournalSide& side)
{
    DaySnapshot days;
    for (side.table.First(); !side.table.Eof(); side.table.Next())
        if (const std::optional<double> date = side.date.AsDateTimeIfDay())
            days.emplace(*date, side.body.BlobBytes()); // the first row of a day, as a lookup finds it
    return days;
}

MergeReport MergeJournal(const JournalSide& ours, const JournalSide& theirs, const DaySnapshot* base,
                         const CombineBodies& combine)
{
    const DaySnapshot mine = SnapshotOf(ours);
    const DaySnapshot other = SnapshotOf(theirs);
    std::set<double> days;
    for (const DaySnapshot* snapshot : {&mine, &other, base})
        if (snapshot)
            for (const auto& [date, body] : *snapshot)
                days.insert(date);

    MergeReport report;
    for (const double date : days) {
        const Body o = BodyOf(mine, date);
        const Body t = BodyOf(other, date);
        if (Same(o, t))
            continue;
        const Body b = base ? BodyOf(*base, date) : Body();
        if (base && Same(t, b))
            continue; // changed here only
        if (base && Same(o, b)) {
            // Changed there only: their body, or their removal.
            if (!t) {
                ours.table.FindKey(date);
                ours.table.Delete();
                report.removed.push_back(date);
            } else {
                Store(ours, date, t->view());
                (o ? report.replaced : report.added).push_back(date);
            }
            continue;
        }
        // Changed on both sides, or no base to tell: nothing is dropped.
        if (!o) {
            Store(ours, date, t->view());
            report.added.push_back(date);
        } else if (t) {
            Store(ours, date, combine(o->view(), t->view()));
            report.combined.push_back(date);
        }
    }
    return report;
}

} // namespace quill
