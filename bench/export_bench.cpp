// quillmere-tool export, one entry at a time: a typical day (about 5 kB of formatted RTF)
// written as HTML and as Markdown, beside its plain text as `quillmere-tool text` makes it.
#include "entry_html.h"
#include "entry_markdown.h"
#include "journal_generator.h"

#include "platform/richedit/plain_text.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
