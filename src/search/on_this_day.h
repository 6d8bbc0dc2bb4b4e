#pragma once

// On This Day: what was written on a day's date in the years before it.

#include "search/journal_walk.h"

#include <QDate>
#include <QString>

#include <string_view>
#include <vector>

namespace quill {

// The characters of an entry's text shown with it.
constexpr int kExcerptLength = 200;

struct EarlierEntry {
    double date = 0;
    int yearsAgo = 0;
    QString excerpt; // the first characters of its plain text, white space run together
};

// Whether an entry of `entry` shows on `day`: the same month and day in an earlier year.
// 29 February shows on 28 February of a year that has no 29 February.
bool ShowsOnDay(const QDate& entry, const QDate& day);

// The entries of `day`'s date in every earlier year, newest first, read through one walk of
// the journal; only the bodies of those entries are read.
std::vector<EarlierEntry> EntriesOnThisDay(const JournalAccess& journal, double day);

// The first `length` characters of a body's plain text, paragraph ends and runs of white
// space as one space. A long body is read only as far as that takes.
QString EntryExcerpt(std::string_view body, int length = kExcerptLength);

// "1 year ago", "5 years ago".
QString YearsAgoText(int years);

} // namespace quill
