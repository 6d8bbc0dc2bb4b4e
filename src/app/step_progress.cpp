/*
 * Shows a small window-modal progress window for a long step, but only once the step has run for a
 * while, and then updates it at a limited rate. Report is called repeatedly with the bytes done
 * and the total: a call with nothing done starts the step's clock, and done reaching total hides
 * the window and ends the step. The window is built on the first Show and kept for later steps.
 */
#include "app/step_progress.h"

#include "storage/fileio.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace quill {

StepProgress::StepProgress(QWidget* owner, QString what) : owner_(owner), what_(std::move(what)) {}

StepProgress::~StepProgress() = default;

void StepProgress::Report(std::uint64_t done, std::uint64_t total)
{
    // The clock restarts at a step's first report, or whenever no step is running.
    if (done == 0 || !step_.isValid())
        step_.start();
    // This also covers a total of 0, which ends the step before the division below.
    if (done >= total) {
        if (window_)
            window_->hide();
        step_.invalidate();
        return;
    }
    if (step_.elapsed() < kShowAfterMs)
        return;
    if (!Shown())
        Show();
    else if (painted_.elapsed() < kPaintEveryMs)
        return;
    label_->setText(what_ + QStringLiteral(" %1 of %2").arg(QString::fromStdString(SizeText(done)),
                                                            QString::fromStdString(SizeText(total))));
    // The bar runs from 0 to 1000, so it shows thousandths: 3 MB of 8 MB gives 375.
    bar_->setValue(static_cast<int>(done * 1000 / total));
    // The window system's events only (exposure, painting): no timer, no input, no file
    // watcher, so nothing that could start work on the journal runs meanwhile.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    // Painted at once, so the new text shows even while the caller keeps working.
    window_->repaint();
    painted_.start();
}

QString StepProgress::Text() const
{
    return label_ ? label_->text() : QString();
}

void StepProgress::Show()
{
    if (!window_) {
        window_ = std::make_unique<QWidget>(owner_, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
        window_->setWindowTitle(QStringLiteral("Quillmere"));
        window_->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(window_.get());
        label_ = new QLabel(window_.get());
        label_->setMinimumWidth(320);
        bar_ = new QProgressBar(window_.get());
        bar_->setRange(0, 1000);
        bar_->setTextVisible(false);
        layout->addWidget(label_);
        layout->addWidget(bar_);
    }
    window_->show();
    // Centred over the owner window.
    if (owner_)
        window_->move(owner_->geometry().center() - window_->rect().center());
}

} // namespace quill
