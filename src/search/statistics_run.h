#pragma once

#include "search/journal_stats.h"
#include "search/journal_walk.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace quill {

// Counts a journal's figures between the window's events: the user-interface thread walks
// the table in short steps and hands copies of the bodies, in batches, to threads that
// count them; the figures grow as the batches come back.
class StatisticsRun : public QObject {
    Q_OBJECT

public:
    explicit StatisticsRun(const JournalAccess& journal, QObject* parent = nullptr);
    ~StatisticsRun() override; // what is still counted is dropped

    void Start();
    bool Running() const { return running_; }
    const JournalStatistics& Figures() const { return figures_; }
    // After a failure: its text.
    const QString& Failure() const { return failure_; }
    // The date of the last row handed over.
    double Reached() const { return reached_; }

Q_SIGNALS:
    void Progress();
    void Ended();

private:
    struct Row {
        double date;
        std::size_t offset;
        std::size_t size;
    };
    struct Batch {
        std::string bytes;
        std::vector<Row> rows;
    };
    // What a batch's thread counted; `done` is set once it is all there.
    struct Counted {
        std::vector<std::pair<double, EntryFigures>> days;
        std::exception_ptr failure;
        std::atomic<bool> done{false};
    };
    struct Counting {
        std::shared_ptr<Counted> counted;
        std::future<void> thread;
    };

    void Step();
    void Wake();
    void Submit();
    void Collect();
    void End(const QString& failure);

    JournalWalk walk_;
    JournalStatistics figures_;
    Batch batch_;
    std::vector<Counting> counting_;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> wakePosted_{false};
    bool walked_ = false;
    bool running_ = false;
    bool stepPosted_ = false;
    double reached_ = 0;
    QString failure_;
};

} // namespace quill
