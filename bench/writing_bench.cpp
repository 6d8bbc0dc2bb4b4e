// On This Day and the statistics window over a 20-year journal (a picture every tenth day)
// ending today, driven offscreen as a person drives them:
// - On This Day, from the click on its button until the window has painted its list
//   (bar: 100 ms);
// - the statistics window, from the click until every entry is counted, against
//   `quillmere-tool text` of the same journal in the same run (bar: 1.5x), with the longest
//   time events waited meanwhile; `quillmere-tool stats` beside them.
#include "journal_generator.h"
#include "running_program.h"

#include "app/application.h"
#include "search/tfrmonthisday.h"
#include "search/tfrmstatistics.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>

using namespace quill;

namespace {

const std::string& TodaysJournal()
{
    static const std::string path = bench::TwentyYearJournalUntilToday(QUILLMERE_BENCH_DATA);
    return path;
}

std::map<std::string, double> g_ms;

// Runs the tool once per iteration, timing the whole process as a shell does.
void BM_Tool(benchmark::State& state, const char* command)
{
    QTemporaryDir dir;
    double total = 0;
    for (auto _ : state) {
        const double seconds = bench::TimedRun(QStringLiteral(QUILLMERE_TOOL),
                                               {QString::fromLatin1(command), QString::fromStdString(TodaysJournal())},
                                               dir.filePath("out.txt"));
        if (seconds < 0) {
            state.SkipWithError("quillmere-tool failed");
            break;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    g_ms[std::string("tool ") + command] = 1000 * total / std::max<benchmark::IterationCount>(1, state.iterations());
}

void BM_OnThisDayOpens(benchmark::State& state)
{
    bench::RunningProgram program(TodaysJournal());
    double total = 0;
    int rows = 0;
    for (auto _ : state) {
        if (TfrmOnThisDay* window = frmMain->OnThisDayWindow())
            window->close();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(frmMain->btnOnThisDay, Qt::LeftButton);
        QApplication::processEvents();
        const QPixmap shown = frmMain->OnThisDayWindow()->grab();
        benchmark::DoNotOptimize(shown.cacheKey());
        const double seconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        total += seconds;
        rows = frmMain->OnThisDayWindow()->ListBox1->count();
    }
    state.counters["rows"] = rows;
    g_ms["on this day"] = 1000 * total / std::max<benchmark::IterationCount>(1, state.iterations());
}

void BM_StatisticsWindow(benchmark::State& state)
{
    bench::RunningProgram program(TodaysJournal());
    bench::GapWatch gaps;
    double total = 0;
    for (auto _ : state) {
        if (TfrmStatistics* window = frmMain->StatisticsWindow())
            window->close();
        QApplication::processEvents();
        QEventLoop loop;
        QElapsedTimer clock;
        gaps.Start();
        clock.start();
        QTest::mouseClick(frmMain->btnStatistics, Qt::LeftButton);
        QObject::connect(frmMain->StatisticsWindow(), &TfrmStatistics::CountEnded, &loop, &QEventLoop::quit);
        if (frmMain->StatisticsWindow()->Counting())
            loop.exec();
        const double seconds = clock.nsecsElapsed() / 1e9;
        gaps.Stop();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["entries"] = static_cast<double>(frmMain->StatisticsWindow()->Figures().Entries());
    state.counters["longest_gap_ms"] = gaps.LongestMs();
    g_ms["statistics window"] = 1000 * total / std::max<benchmark::IterationCount>(1, state.iterations());
    g_ms["statistics gap"] = gaps.LongestMs();
}

} // namespace

BENCHMARK(BM_OnThisDayOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK_CAPTURE(BM_Tool, text, "text")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, stats, "stats")->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StatisticsWindow)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QuillmereApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    TodaysJournal(); // made before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ms["tool text"] > 0 && g_ms["statistics window"] > 0)
        std::printf("statistics window: %.1f ms, quillmere-tool text %.1f ms (%.2fx; bar 1.5x), longest gap %.1f ms; "
                    "quillmere-tool stats %.1f ms\n",
                    g_ms["statistics window"], g_ms["tool text"], g_ms["statistics window"] / g_ms["tool text"],
                    g_ms["statistics gap"], g_ms["tool stats"]);
    if (g_ms["on this day"] > 0)
        std::printf("On This Day opens in %.1f ms (bar 100 ms)\n", g_ms["on this day"]);
    return 0;
}
