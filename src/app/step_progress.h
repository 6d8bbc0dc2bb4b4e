#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>

class QLabel;
class QProgressBar;

namespace quill {

// A window that says what a long step is doing and how far it is, shown once the step has
// run for a second. The step runs on this thread and reports as it goes; the window is
// painted from within those reports, which let the window system's events through but no
// timer, input or file watcher (any of them could start other work on the table being
// written).
class StepProgress {
public:
    StepProgress(QWidget* owner, QString what);
    ~StepProgress();
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;

    // `done` of `total` bytes; 0 starts the step again, `total` ends it.
    void Report(std::uint64_t done, std::uint64_t total);
    bool Shown() const { return window_ && window_->isVisible(); }
    QString Text() const;

    static constexpr qint64 kShowAfterMs = 1000;
    static constexpr qint64 kPaintEveryMs = 100;

private:
    void Show();

    QWidget* owner_;
    QString what_;
    QElapsedTimer step_;
    QElapsedTimer painted_;
    std::unique_ptr<QWidget> window_;
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
};

} // namespace quill
