/*
 * Runs the counting of a StatisticsRun. Start opens the walk, and Step copies bodies into batches
 * for about 8 milliseconds at a time, reposting itself with a zero timer while batches may still
 * go out. Submit hands each batch to a std::async thread that counts it with CountEntry and posts
 * Wake back, which runs Step again. Collect folds finished batches into the figures. End comes
 * after the walk and every batch are done, or at the first exception, and cancels what is left.
 */
#include "search/statistics_run.h"

#include <QTimer>

#include <chrono>
#include <thread>

namespace quill {

namespace {

using Clock = std::chrono::steady_clock;

// As the search's steps: well inside the time after which a window seems not to answer.
constexpr auto kStepBudget = std::chrono::milliseconds(8);
// Large enough that handing a batch over costs nothing next to counting it.
constexpr std::size_t kBatchBytes = 512u << 10;
constexpr std::size_t kBatchRows = 64;

std::size_t MostBatchesInFlight()
{
    // hardware_concurrency may report 0, so one thread is assumed, which still allows two batches.
    return 2 * std::max(1u, std::thread::hardware_concurrency());
}

} // namespace

StatisticsRun::StatisticsRun(const JournalAccess& journal, QObject* parent) : QObject(parent), walk_(journal) {}

StatisticsRun::~StatisticsRun()
{
    *cancelled_ = true;
    counting_.clear(); // waits for the batches under way, which stop at their next row
}

void StatisticsRun::Start()
{
    running_ = true;
    try {
        walk_.Start();
    } catch (const std::exception& e) {
        End(QString::fromUtf8(e.what()));
        return;
    }
    Step();
}

void StatisticsRun::Wake()
{
    // The flag is cleared before stepping, so a batch that finishes during this step can post the
    // next wake.
    wakePosted_ = false;
    if (running_)
        Step();
}

void StatisticsRun::Step()
{
    stepPosted_ = false;
    if (!running_)
        return;
    try {
        Collect();
        const auto deadline = Clock::now() + kStepBudget;
        if (!walked_)
            walk_.Resume();
        // When the in-flight limit stops the loop no timer is posted; the Wake from the next
        // finished batch carries on.
        while (!walked_ && counting_.size() < MostBatchesInFlight()) {
            if (walk_.AtEnd()) {
                walked_ = true;
                // The last, partly filled batch goes out once the walk ends.
                Submit();
                break;
            }
            const std::string_view body = walk_.Body();
            // Each row keeps its body's offset and size within the batch's single string.
            batch_.rows.push_back({walk_.Date(), batch_.bytes.size(), body.size()});
            batch_.bytes.append(body);
            reached_ = walk_.Date();
            walk_.Advance();
            if (batch_.bytes.size() >= kBatchBytes || batch_.rows.size() >= kBatchRows)
                Submit();
            if (Clock::now() >= deadline) {
                if (!stepPosted_) {
                    stepPosted_ = true;
                    QTimer::singleShot(0, this, &StatisticsRun::Step);
                }
                break;
            }
        }
        Collect();
    } catch (const std::exception& e) {
        End(QString::fromUtf8(e.what()));
        return;
    }
    // Only when the walk is over and no batch is still counting does the run end with no failure.
    if (walked_ && counting_.empty()) {
        End({});
        return;
    }
    Q_EMIT Progress();
}

void StatisticsRun::Submit()
{
    if (batch_.rows.empty())
        return;
    auto counted = std::make_shared<Counted>();
    // The batch moves into the thread, which shares the cancel flag and uses this for wakePosted_
    // and Wake; the destructor and End clear counting_, waiting for each thread, before the run
    // goes.
    auto thread = std::async(std::launch::async, [this, counted, batch = std::move(batch_), cancelled = cancelled_] {
        try {
            const std::string_view bytes = batch.bytes;
            for (const Row& row : batch.rows) {
                if (*cancelled)
                    break;
                counted->days.emplace_back(row.date, CountEntry(bytes.substr(row.offset, row.size)));
            }
        } catch (...) {
            counted->failure = std::current_exception();
        }
        // done is set after the days and any failure, so Collect sees them complete.
        counted->done = true;
        // One wake-up waiting at a time is enough; the run waits for this thread when it goes.
        if (!*cancelled && !wakePosted_.exchange(true))
            QMetaObject::invokeMethod(this, &StatisticsRun::Wake, Qt::QueuedConnection);
    });
    counting_.push_back({std::move(counted), std::move(thread)});
    // Resets the moved-from batch for the next rows.
    batch_ = Batch{};
}

void StatisticsRun::Collect()
{
    for (auto it = counting_.begin(); it != counting_.end();) {
        const std::shared_ptr<Counted> counted = it->counted;
        if (!counted->done) {
            ++it;
            continue;
        }
        // Erasing destroys the future, which waits for its thread; that thread is already past
        // done, so the wait is short.
        it = counting_.erase(it); // its thread is ending, if it has not ended yet
        // A batch's exception reaches Step's handler and ends the run; batches not yet collected
        // are dropped by End.
        if (counted->failure)
            std::rethrow_exception(counted->failure);
        for (const auto& [date, figures] : counted->days)
            figures_.Add(date, figures);
    }
}

void StatisticsRun::End(const QString& failure)
{
    failure_ = failure;
    running_ = false;
    *cancelled_ = true;
    counting_.clear();
    Q_EMIT Ended();
}

} // namespace quill
