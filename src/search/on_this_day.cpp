#include "search/on_this_day.h"

#include "platform/regional.h"
#include "platform/richedit/plain_text.h"
#include "platform/richedit/rtf_reader.h"

#include <algorithm>

namespace quill {

bool ShowsOnDay(const QDate& entry, const QDate& day)
{
    if (!entry.isValid() || !day.isValid() || entry.year() >= day.year())
        return false;
    if (entry.month() != day.month())
        return false;
    if (entry.day() == day.day())
        return true;
    // 29 February, in a year that has none, is remembered on the 28th.
    return entry.month() == 2 && entry.day() == 29 && day.day() == 28 && !QDate::isLeapYear(day.year());
}

std::vector<EarlierEntry> EntriesOnThisDay(const JournalAccess& journal, double day)
{
    std::vector<EarlierEntry> found;
    if (!journal.table || journal.table->IsEmpty())
        return found;
    const QDate today = ToQDate(day);
    JournalWalk walk(journal);
    for (walk.Start(); !walk.AtEnd(); walk.Advance()) {
        const QDate date = ToQDate(walk.Date());
        if (ShowsOnDay(date, today))
            found.push_back({walk.Date(), today.year() - date.year(), EntryExcerpt(walk.Body())});
    }
    // The walk goes in date order; the newest comes first.
    std::reverse(found.begin(), found.end());
    return found;
}

QString EntryExcerpt(std::string_view body, int length)
{
    QString text;
    // Read paragraph by paragraph until there is enough, with room for the white space
    // that is run together.
    const rtf::PlainTextCheck enough = [length](QStringView read) { return read.size() >= 2 * length; };
    if (!rtf::ReadRtfPlainText(body, text, &enough))
        text = BodyPlainText(body.substr(0, std::min<std::size_t>(body.size(), 8 * static_cast<std::size_t>(length))));
    QString excerpt;
    excerpt.reserve(length);
    bool space = false;
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar::LineSeparator || c == QChar::ObjectReplacementCharacter) {
            space = !excerpt.isEmpty();
            continue;
        }
        if (space) {
            excerpt += u' ';
            space = false;
        }
        excerpt += c;
        if (excerpt.size() >= length)
            break;
    }
    if (excerpt.size() > length)
        excerpt.truncate(length);
    // A character outside the basic plane is not cut in two.
    if (!excerpt.isEmpty() && excerpt.back().isHighSurrogate())
        excerpt.chop(1);
    return excerpt;
}

QString YearsAgoText(int years)
{
    return years == 1 ? QStringLiteral("1 year ago") : QStringLiteral("%1 years ago").arg(years);
}

} // namespace quill
