// The program with a journal of photos (1,825 days, a 1 MB JPEG each) beside the 20-year
// journal: start-up until today's entry is shown and the memory it holds then; 150 moves
// through photo days, 20 ms apart, a character typed in each; the close after one changed
// day against copying the file; and the memory each of these takes.
#include "journal_generator.h"
#include "running_program.h"

#include "app/application.h"
#include "app/program.h"
#include "app/tfrmlogin.h"
#include "app/tfrmmain.h"
#include "platform/datadir.h"
#include "storage/recovery.h"
#include "support/scripted_dialogs.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>
#include <unistd.h>

using namespace quill;

namespace {

const std::string& Journal(bool photos)
{
    static const std::string j20 = bench::TwentyYearJournalUntilToday(QUILLMERE_BENCH_DATA);
    static const std::string photo = bench::PhotoJournalUntilToday(QUILLMERE_BENCH_DATA);
    return photos ? photo : j20;
}

// A figure of /proc/self/status in MB: "VmRSS" now, "VmHWM" the peak since ResetPeak.
double StatusMB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return 0;
}

double ResidentMB()
{
    malloc_trim(0); // what the heap keeps for later is not the program's to count
    return StatusMB("VmRSS");
}

void ResetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// A data folder whose journal is a hard link to the generated one: the program never writes
// a journal in place (a close writes a new file that takes its place), so the generated file
// stays as it is and no gigabytes are copied for each run.
struct DataFolder {
    QTemporaryDir dir;
    QTemporaryDir state;
    explicit DataFolder(bool photos)
    {
        std::filesystem::create_hard_link(Journal(photos), dir.filePath("Journal.cds").toStdString());
        testing::SetDataDirectory(dir.path());
        qputenv("XDG_STATE_HOME", state.path().toLocal8Bit());
    }
    ~DataFolder() { testing::SetDataDirectory({}); }
    std::string journal() const { return dir.filePath("Journal.cds").toStdString(); }
};

std::unique_ptr<Program> Start()
{
    auto program = std::make_unique<Program>();
    bench::PassLoginWhenAsked();
    frmMain->show();
    return program;
}

void Finish(std::unique_ptr<Program>& program)
{
    frmMain->close();
    QApplication::processEvents();
    program.reset();
}

// Arg 1: the photo journal; 0: the 20-year journal, the baseline of the same run.
void BM_StartUpUntilTodaysEntryIsShown(benchmark::State& state)
{
    testing::ScopedDialogs dialogs;
    const bool photos = state.range(0) == 1;
    DataFolder data(photos);
    double resident = 0;
    for (auto _ : state) {
        auto program = Start();
        state.PauseTiming();
        QApplication::processEvents();
        resident = ResidentMB();
        if (frmMain->Editor->TextLength() == 0)
            state.SkipWithError("today's entry is not shown");
        Finish(program);
        state.ResumeTiming();
    }
    state.counters["resident_MB"] = resident;
}

// 150 moves to the day before, each a photo day, 20 ms apart as the input comes, a
// character typed in each: how long a move takes, how far the last falls behind its input,
// the memory after them and the size of the recovery log.
void BM_MovesThroughPhotoDays(benchmark::State& state)
{
    testing::ScopedDialogs dialogs;
    const bool photos = state.range(0) == 1;
    for (auto _ : state) {
        DataFolder data(photos);
        auto program = Start();
        QApplication::processEvents();
        constexpr int kMoves = 150;
        QElapsedTimer clock;
        clock.start();
        double longest = 0, total = 0, lag = 0;
        for (int i = 0; i < kMoves; ++i) {
            const qint64 due = i * 20;
            while (clock.elapsed() < due)
                QApplication::processEvents(QEventLoop::AllEvents, 1);
            QElapsedTimer move;
            move.start();
            frmMain->btnPreviousClick();
            QApplication::processEvents();
            const double ms = static_cast<double>(move.nsecsElapsed()) / 1e6;
            longest = std::max(longest, ms);
            total += ms;
            QTest::keyClick(frmMain->Editor, Qt::Key_X);
            lag = static_cast<double>(clock.elapsed() - due);
        }
        QApplication::processEvents();
        state.counters["move_ms_mean"] = total / kMoves;
        state.counters["move_ms_longest"] = longest;
        state.counters["lag_of_last_ms"] = lag;
        state.counters["resident_after_MB"] = ResidentMB();
        state.counters["recovery_log_MB"] =
            static_cast<double>(RecoveryLog(RecoveryLogPathOf(data.journal())).Size()) / 1e6;
        if (!dialogs->texts().isEmpty())
            state.SkipWithError(dialogs->texts().join(' ').toStdString().c_str());
        state.PauseTiming();
        Finish(program);
        state.ResumeTiming();
    }
}

// The close after one changed day, and its peak memory; Arg 0 times `cp` and `sync` of the
// same file instead, the bar's baseline.
void BM_CloseAfterOneChangedDay(benchmark::State& state)
{
    testing::ScopedDialogs dialogs;
    const bool copy = state.range(0) == 0;
    for (auto _ : state) {
        state.PauseTiming();
        DataFolder data(true);
        std::unique_ptr<Program> program;
        if (!copy) {
            program = Start();
            QTest::keyClicks(frmMain->Editor, "one more line");
        }
        ::sync();
        ResetPeak();
        state.ResumeTiming();
        if (copy) {
            const std::string command = "cp '" + data.journal() + "' '" + data.journal() + ".copy' && sync";
            if (std::system(command.c_str()) != 0)
                state.SkipWithError("cp failed");
        } else {
            frmMain->close();
            QApplication::processEvents();
            program->DestroyWindows();
        }
        state.PauseTiming();
        state.counters["peak_MB"] = StatusMB("VmHWM");
        program.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_StartUpUntilTodaysEntryIsShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MovesThroughPhotoDays)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_CloseAfterOneChangedDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

QUILLMERE_APP_BENCH_MAIN()
