/*
 * Counts the words and pictures of journal entries and sums them by calendar day. CountEntry turns
 * an entry body into figures, and Add files those figures under the entry's day in an ordered map
 * keyed by Julian day number. The other queries only read that map, for runs of consecutive days,
 * monthly totals and single days. Days with neither words nor pictures never enter the map, so
 * every key is a day with something in it.
 */
#include "search/journal_stats.h"

#include "platform/richedit/plain_text.h"
#include "platform/richedit/rtf_reader.h"
#include "storage/datetime.h"

#include <cmath>

namespace quill {

namespace {

bool Unspaced(char32_t c)
{
    // Every script written without spaces lies at U+2E80 or above.
    if (c < 0x2E80)
        return false;
    // Each such character counts as a word by itself, so three of them in a row count three.
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}

bool InWord(char32_t c)
{
    // ASCII is settled without a table lookup; beyond it, letters, numbers and combining marks
    // belong to a word, so accents do not split one.
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    const QChar::Category category = QChar::category(c);
    return QChar::isLetterOrNumber(c) || category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining;
}

bool IsApostrophe(char16_t c)
{
    return c == u'\'' || c == 0x2019;
}

QDate DayOf(double date)
{
    const CivilDate civil = DecodeEntryDate(std::floor(date));
    return QDate(civil.year, civil.month, civil.day);
}

} // namespace

std::int64_t CountWords(QStringView text)
{
    std::int64_t words = 0;
    bool inWord = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        char32_t c = text[i].unicode();
        qsizetype units = 1;
        // A valid surrogate pair is read as one code point and both units are skipped; a lone
        // surrogate is taken as a unit of its own.
        if (QChar::isHighSurrogate(c) && i + 1 < n && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            units = 2;
        }
        if (Unspaced(c)) {
            ++words;
            // An unspaced character also ends any word before it, so "abc" followed by one Han
            // character counts two.
            inWord = false;
        } else if (InWord(c)) {
            if (!inWord)
                ++words;
            inWord = true;
        } else if (!(inWord && IsApostrophe(text[i].unicode()) && i + 1 < n && InWord(text[i + 1].unicode()) &&
                     !Unspaced(text[i + 1].unicode()))) {
            inWord = false;
        }
        i += units;
    }
    return words;
}

EntryFigures CountEntry(std::string_view body)
{
    QString text;
    int pictures = 0;
    // When the body does not read as RTF, the words come from its plain-text form instead.
    if (!rtf::ReadRtfPlainText(body, text, nullptr, nullptr, nullptr, &pictures))
        text = BodyPlainText(body);
    return {CountWords(text), pictures};
}

void JournalStatistics::Add(double date, const EntryFigures& figures)
{
    // An entry with nothing in it is skipped, so it neither starts nor extends a run.
    if (figures.words == 0 && figures.pictures == 0)
        return;
    // floor drops the fraction of the date, so 5.75 and 5.1 give the same day.
    const QDate day = DayOf(date);
    if (!day.isValid())
        return;
    EntryFigures& sum = days_[day.toJulianDay()];
    sum.words += figures.words;
    sum.pictures += figures.pictures;
    words_ += figures.words;
    pictures_ += figures.pictures;
}

JournalStatistics::Run JournalStatistics::LongestRun() const
{
    Run longest;
    Run current;
    qint64 previous = 0;
    for (const auto& [day, figures] : days_) {
        // The map yields days in ascending order, and `current.days > 0` keeps the first day from
        // being compared with the initial previous of 0. For days 10, 11, 12, 20 and 21 the result
        // is 10 to 12, three days.
        if (current.days > 0 && day == previous + 1) {
            ++current.days;
            current.last = QDate::fromJulianDay(day);
        } else {
            current = {1, QDate::fromJulianDay(day), QDate::fromJulianDay(day)};
        }
        // Strictly greater keeps the earlier run when two are the same length.
        if (current.days > longest.days)
            longest = current;
        previous = day;
    }
    return longest;
}

JournalStatistics::Run JournalStatistics::CurrentRun(const QDate& today) const
{
    qint64 day = today.toJulianDay();
    // A today with no entry yet does not break the run: with entries on the 5th, 6th and 7th and
    // today the 8th, the count starts from the 7th and gives three days, the first being the 5th.
    if (!days_.contains(day))
        --day;
    Run run;
    // When neither today nor yesterday has an entry, an empty Run is returned.
    if (!days_.contains(day))
        return run;
    run.last = QDate::fromJulianDay(day);
    for (; days_.contains(day); --day)
        ++run.days;
    run.first = QDate::fromJulianDay(day + 1);
    return run;
}

std::map<QDate, std::int64_t> JournalStatistics::WordsPerMonth() const
{
    std::map<QDate, std::int64_t> months;
    if (days_.empty())
        return months;
    const QDate first = FirstDay();
    const QDate last = LastDay();
    // Every month from the first to the last gets a zero, so months without writing still appear
    // in the result.
    for (QDate month(first.year(), first.month(), 1); month <= last; month = month.addMonths(1))
        months[month] = 0;
    for (const auto& [day, figures] : days_) {
        const QDate date = QDate::fromJulianDay(day);
        months[QDate(date.year(), date.month(), 1)] += figures.words;
    }
    return months;
}

std::int64_t JournalStatistics::WordsOn(const QDate& day) const
{
    const auto found = days_.find(day.toJulianDay());
    // -1 marks a day with no entry, while a day with only pictures gives 0.
    return found == days_.end() ? -1 : found->second.words;
}

std::int64_t JournalStatistics::MostWordsInYear(int year) const
{
    std::int64_t most = 0;
    for (auto it = days_.lower_bound(QDate(year, 1, 1).toJulianDay());
         it != days_.end() && it->first <= QDate(year, 12, 31).toJulianDay(); ++it)
        most = std::max(most, it->second.words);
    return most;
}

QDate JournalStatistics::FirstDay() const
{
    return days_.empty() ? QDate() : QDate::fromJulianDay(days_.begin()->first);
}

QDate JournalStatistics::LastDay() const
{
    return days_.empty() ? QDate() : QDate::fromJulianDay(days_.rbegin()->first);
}

} // namespace quill
