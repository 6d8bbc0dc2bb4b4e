// quillmere-tool export. One entry at a time: a typical day (about 5 kB of formatted RTF)
// written as HTML and as Markdown, beside its plain text as `quillmere-tool text` makes it.
// And the whole 20-year journal (a picture every tenth day) exported as Markdown and as HTML
// by the tool, against `quillmere-tool text` of it in the same run, each run timed as a
// shell times it; a summary line gives each export's multiple of the text run.
#include "entry_html.h"
#include "entry_markdown.h"
#include "journal_generator.h"
#include "timed_run.h"

#include "platform/richedit/plain_text.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace quill;

namespace {

const std::string& TypicalDay()
{
    static const std::string day = bench::GenerateBody(42, false, 0);
    return day;
}

void BM_ExportPlainText(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BodyPlainLines(TypicalDay()).toStdString());
}
BENCHMARK(BM_ExportPlainText)->Unit(benchmark::kMicrosecond);

void BM_ExportDayAsHtml(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tool::EntryBodyHtml(TypicalDay(), "../pictures/", "2024-03-05"));
}
BENCHMARK(BM_ExportDayAsHtml)->Unit(benchmark::kMicrosecond);

void BM_ExportDayAsMarkdown(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(tool::EntryBodyMarkdown(TypicalDay(), "../pictures/", "2024-03-05"));
}
BENCHMARK(BM_ExportDayAsMarkdown)->Unit(benchmark::kMicrosecond);

const std::string& TwentyYears()
{
    static const std::string path = bench::TwentyYearJournalUntilToday(QUILLMERE_BENCH_DATA);
    return path;
}

// The median run of each command, in milliseconds.
std::map<std::string, double> g_medianMs;

// Runs the tool once per iteration. An export goes into a new folder each time, made and
// removed outside the time; the text goes into a file.
void BM_Tool(benchmark::State& state, const char* name, QStringList arguments)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("export"));
    arguments.replaceInStrings(QStringLiteral("JOURNAL"), QString::fromStdString(TwentyYears()));
    arguments.replaceInStrings(QStringLiteral("FOLDER"), folder);
    std::vector<double> times;
    for (auto _ : state) {
        QDir(folder).removeRecursively();
        const double seconds = bench::TimedRun(QStringLiteral(QUILLMERE_TOOL), arguments, dir.filePath(QStringLiteral("out.txt")));
        if (seconds < 0) {
            state.SkipWithError("quillmere-tool failed");
            return;
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    std::sort(times.begin(), times.end());
    g_medianMs[name] = 1000 * times[times.size() / 2];
}

} // namespace

BENCHMARK_CAPTURE(BM_Tool, text, "text", {QStringLiteral("text"), QStringLiteral("JOURNAL")})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, export_markdown, "markdown",
                  {QStringLiteral("export"), QStringLiteral("JOURNAL"), QStringLiteral("FOLDER"), QStringLiteral("--format"),
                   QStringLiteral("markdown")})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_Tool, export_html, "html", {QStringLiteral("export"), QStringLiteral("JOURNAL"), QStringLiteral("FOLDER")})
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    TwentyYears(); // made before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double textMs = g_medianMs["text"];
    for (const char* format : {"markdown", "html"}) {
        const double ms = g_medianMs[format];
        if (textMs > 0 && ms > 0)
            std::printf("quillmere-tool export --format %s: %.1f ms, quillmere-tool text: %.1f ms (%.2fx; bar 4x), median of 5\n",
                        format, ms, textMs, ms / textMs);
    }
    return 0;
}
