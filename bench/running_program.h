#pragma once

// The program running offscreen over a copy of a journal, and a watch on how long events
// wait, for the benchmarks of its windows.

#include "app/application.h"
#include "app/program.h"
#include "app/tfrmlogin.h"
#include "app/tfrmmain.h"
#include "platform/datadir.h"
#include "support/scripted_dialogs.h"
#include "timed_run.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace quill::bench {

// Passes the password prompt, with `password`, when it comes up.
inline void PassLoginWhenAsked(const QString& password = {})
{
    QTimer::singleShot(0, [password] {
        if (auto* login = qobject_cast<TfrmLogin*>(QApplication::activeModalWidget())) {
            if (!password.isEmpty())
                login->edtPassword->setText(password);
            login->btnLoginClick();
        }
    });
}

// The program, started once with a copy of `journal`, the password prompt passed.
class RunningProgram {
public:
    explicit RunningProgram(const std::string& journal)
    {
        std::filesystem::copy_file(journal, dir_.filePath("Journal.cds").toStdString());
        testing::SetDataDirectory(dir_.path());
        program_ = std::make_unique<Program>();
        PassLoginWhenAsked();
        frmMain->show();
    }
    ~RunningProgram()
    {
        frmMain->close();
        QApplication::processEvents();
        program_->DestroyWindows();
        testing::SetDataDirectory({});
    }

private:
    testing::ScopedDialogs dialogs_;
    QTemporaryDir dir_;
    std::unique_ptr<Program> program_;
};

// The longest time between two ticks of a short timer while it runs.
class GapWatch {
public:
    GapWatch()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longestMs_ = std::max(longestMs_, clock_.nsecsElapsed() / 1e6);
            clock_.restart();
        });
    }
    void Start()
    {
        clock_.start();
        timer_.start();
    }
    void Stop()
    {
        longestMs_ = std::max(longestMs_, clock_.nsecsElapsed() / 1e6);
        timer_.stop();
    }
    double LongestMs() const { return longestMs_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double longestMs_ = 0;
};

} // namespace quill::bench

// The main function of a benchmark of the running program: offscreen unless the environment
// names a platform.
#define QUILLMERE_APP_BENCH_MAIN()                                                                                     \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                            \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        quill::QuillmereApplication app(argc, argv);                                                                   \
        benchmark::Initialize(&argc, argv);                                                                            \
        benchmark::RunSpecifiedBenchmarks();                                                                           \
        benchmark::Shutdown();                                                                                         \
        return 0;                                                                                                      \
    }
