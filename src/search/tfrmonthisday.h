#pragma once

#include "search/journal_walk.h"
#include "search/on_this_day.h"
#include "ui/rbbutton.h"
#include "ui/rbpanel.h"

#include <QLabel>
#include <QListWidget>
#include <QWidget>

#include <functional>
#include <vector>

namespace quill {

// The "On This Day" window, beside the main window without being modal: the entries of the
// main window's day in every earlier year, newest first, each with how long ago it was and
// the beginning of its text. Enter or a double click shows that day in the main window.
class TfrmOnThisDay : public QWidget {
    Q_OBJECT

public:
    using ShowDateFunction = std::function<void(double date)>;

    explicit TfrmOnThisDay(QWidget* parent = nullptr);

    // The journal read and the main window's way to show a day.
    void Connect(const JournalAccess& journal, ShowDateFunction showDate);

    // Lists the entries for `day`, the newest selected.
    void ShowDay(double day);
    // The main window moved to `day`. A day of the list (one of its rows opened) keeps the
    // list, read afresh, with that row selected; another day is listed in its place.
    void FollowDay(double day);

    // The day the list is for, and what it lists.
    double Day() const { return day_; }
    const std::vector<EarlierEntry>& Entries() const { return entries_; }

    TRbPanel* RbPanel1;
    QLabel* lblNone; // shown instead of the list when no earlier year has an entry
    QListWidget* ListBox1;
    TRbButton* btnClose;

    // Shows the selected row's day in the main window.
    void ListBox1DblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fill(double select);

    JournalAccess journal_;
    ShowDateFunction showDate_;
    double day_ = 0;
    std::vector<EarlierEntry> entries_;
};

} // namespace quill
