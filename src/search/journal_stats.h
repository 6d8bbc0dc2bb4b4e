#pragma once

// Figures of a journal: entries, words, pictures, runs of days written, words by month and
// by day. QtCore only, so that quillmere-tool counts with the same code as the window.

#include <QDate>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <string_view>

namespace quill {

// Words of a plain text: runs of letters, digits and accents, an apostrophe between two
// letters inside the word ("don't" is one); a character of a script written without spaces
// (Chinese, Japanese kana) is a word of its own.
std::int64_t CountWords(QStringView text);

struct EntryFigures {
    std::int64_t words = 0;
    std::int64_t pictures = 0;
};

// The words of an entry's plain text, as the search extracts it, and its pictures.
EntryFigures CountEntry(std::string_view body);

// Adds up the figures of a journal's entries. An entry with neither a word nor a picture
// (a day emptied by its writer) is no entry; two rows of one day count as one day.
class JournalStatistics {
public:
    void Add(double date, const EntryFigures& figures);

    std::int64_t Entries() const { return static_cast<std::int64_t>(days_.size()); }
    std::int64_t Words() const { return words_; }
    std::int64_t Pictures() const { return pictures_; }

    struct Run {
        int days = 0;
        QDate first;
        QDate last;
    };
    // The longest run of consecutive days written (the earliest of equal ones).
    Run LongestRun() const;
    // The run that reaches `today`, or yesterday while today is not written yet; 0 days
    // when neither is written.
    Run CurrentRun(const QDate& today) const;

    // Words written in each month, by the month's first day, from the first month with an
    // entry to the last, months without words included.
    std::map<QDate, std::int64_t> WordsPerMonth() const;
    // The words of one day; -1 when the day has no entry.
    std::int64_t WordsOn(const QDate& day) const;
    // The most words written on one day of `year`; 0 when none.
    std::int64_t MostWordsInYear(int year) const;
    QDate FirstDay() const;
    QDate LastDay() const;

private:
    std::map<qint64, EntryFigures> days_; // by Julian day
    std::int64_t words_ = 0;
    std::int64_t pictures_ = 0;
};

} // namespace quill
