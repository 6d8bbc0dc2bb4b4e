/*
 * Merges two journal tables day by day. Each side is snapshotted into a map from date to shared
 * body, and the days of ours, theirs and the base are united in date order. Each day's bodies are
 * compared, and they are loaded only when pointers and sizes cannot decide. A day's outcome is
 * written into ours through Store, which edits the day's row or inserts one; IsConflictCopyName
 * separately matches file names against the sync tools' conflict-copy patterns.
 */
#include "storage/journal_merge.h"

#include "storage/memtable.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace quill {

namespace {

using Body = std::shared_ptr<const Blob>; // null: no row

Body BodyOf(const DaySnapshot& days, double date)
{
    const auto found = days.find(date);
    return found == days.end() ? Body() : found->second;
}

// Bodies are read, one pair at a time, only when nothing else tells them apart.
bool Same(const Body& a, const Body& b)
{
    // A missing body equals only another missing one, and the same pointer equals itself without a
    // load.
    if (!a || !b || a == b)
        return a == b;
    if (a->Size() != b->Size())
        return false;
    const Bytes left = a->Load();
    return left == b->Load();
}

void Store(const JournalSide& side, double date, std::string_view body)
{
    MemTable& table = side.table;
    try {
        // An existing row of the day is edited and keeps its date; otherwise a new row gets the
        // date.
        if (!table.IsEmpty() && table.FindKey(date)) {
            table.Edit();
        } else {
            table.Insert();
            side.date.SetAsDateTime(date);
        }
        side.body.SetAsString(body);
        table.Post();
    } catch (...) {
        // The half-filled row is dropped, so the table leaves edit mode before the error goes on.
        table.Cancel();
        throw;
    }
}

} // namespace

DaySnapshot SnapshotOf(const JournalSide& side)
{
    DaySnapshot days;
    // A row with a null body maps to an empty blob rather than null, so the day still counts as
    // present; emplace keeps the first row walked for a date.
    for (side.table.First(); !side.table.Eof(); side.table.Next())
        if (const std::optional<double> date = side.date.AsDateTimeIfDay())
            days.emplace(*date, side.body.BlobValue() ? side.body.BlobValue()
                                                      : std::make_shared<const Blob>(nullptr, std::vector<Blob::Piece>{}));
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
                // Here ours equals the base and theirs differs without a row, so ours holds the
                // row theirs removed.
                ours.table.FindKey(date);
                ours.table.Delete();
                report.removed.push_back(date);
            } else {
                Store(ours, date, t->Load().view());
                (o ? report.replaced : report.added).push_back(date);
            }
            continue;
        }
        // Changed on both sides, or no base to tell: nothing is dropped.
        if (!o) {
            // Only theirs has the day. When only ours has it, ours is kept: either there is no
            // base to tell a removal from an addition, or ours changed the day.
            Store(ours, date, t->Load().view());
            report.added.push_back(date);
        } else if (t) {
            Store(ours, date, combine(o->Load().view(), t->Load().view()));
            report.combined.push_back(date);
        }
    }
    return report;
}

bool IsConflictCopyName(std::string_view name, std::string_view journalName)
{
    // For "Journal.cds" the stem is "Journal" and the extension ".cds"; a name without a dot is
    // all stem, with no extension.
    const std::size_t dot = journalName.find_last_of('.');
    const std::string_view stem = journalName.substr(0, dot);
    const std::string_view extension = dot == std::string_view::npos ? std::string_view() : journalName.substr(dot);
    if (name.size() <= stem.size() + extension.size() || !name.starts_with(stem) || !name.ends_with(extension))
        return false;
    std::string_view middle = name.substr(stem.size(), name.size() - stem.size() - extension.size());
    auto take = [&middle](std::string_view prefix) {
        if (!middle.starts_with(prefix))
            return false;
        middle.remove_prefix(prefix.size());
        return true;
    };
    // Both helpers check before they consume, so a failed match leaves middle as it was.
    auto takeDigits = [&middle](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            if (i >= middle.size() || middle[i] < '0' || middle[i] > '9')
                return false;
        middle.remove_prefix(count);
        return true;
    };
    // Syncthing's form, traced for ".sync-conflict-20261213-101010-ABCDEFG": the prefix, eight
    // digits, a dash, six digits, a dash, then one or more letters or digits up to the extension.
    if (take(".sync-conflict-"))
        return takeDigits(8) && take("-") && takeDigits(6) && take("-") && !middle.empty() &&
               std::all_of(middle.begin(), middle.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
    // " (… conflicted copy …)", perhaps with " (2)" after it.
    if (!take(" ("))
        return false;
    // The first ')' ends the part, which must hold no '(' and must contain "conflicted copy".
    const std::size_t close = middle.find(')');
    if (close == std::string_view::npos || middle.substr(0, close).find('(') != std::string_view::npos ||
        middle.substr(0, close).find("conflicted copy") == std::string_view::npos)
        return false;
    middle.remove_prefix(close + 1);
    if (middle.empty())
        return true;
    // Only a trailing " (digits)" may follow: " (2)" leaves "2)", whose ')' is cut before the
    // digit is taken, while " ()" fails on the size check.
    return take(" (") && !middle.empty() && middle.back() == ')' && middle.size() > 1 &&
           (middle.remove_suffix(1), takeDigits(middle.size())) && middle.empty();
}

} // namespace quill
