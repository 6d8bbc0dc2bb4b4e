// Opening, walking, looking up and closing large journals through the table engine.
#include "journal_generator.h"

#include "storage/fileio.h"
#include "storage/memtable.h"
#include "storage/recovery.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

using namespace quill;

namespace {

// Pairs a table with its two fields. The fields are set from `table` in their initialisers, so
// `table` must stay declared first: members are built in declaration order.
struct Journal {
    MemTable table{"tblJournal"};
    Field& date = table.AddField("JournalDate", FieldType::DateTime);
    Field& entry = table.AddField("JournalEntry", FieldType::Blob);

    explicit Journal(const std::string& path)
    {
        table.SetFileName(path);
        // The table is indexed on the date field, which is why the benchmarks below pass dates to
        // FindKey.
        table.SetIndexFieldNames("JournalDate");
    }
    void open()
    {
        // A missing file is created before opening, so a path that does not yet exist still gives
        // an open, empty table.
        if (!FileExists(table.FileName()))
            table.CreateTable();
        table.Open();
        table.SetLogChanges(false);
    }
};

// The two journals of the benchmarks, generated once into the build folder.
const std::string& JournalFile(int which)
{
    // Cache of the two journal paths, indexed by `which`, which must be 0 or 1. An empty string
    // means the path is not yet worked out.
    static std::string paths[2];
    if (paths[which].empty()) {
        std::filesystem::create_directories(QUILLMERE_BENCH_DATA);
        bench::JournalShape shape;
        // Journal 0 covers 3650 days with no pictures; journal 1 covers 7300 days with a picture
        // every tenth day.
        shape.days = which == 0 ? 3650 : 7300;
        shape.pictureEvery = which == 0 ? 0 : 10;
        paths[which] = std::string(QUILLMERE_BENCH_DATA) + (which == 0 ? "/journal-10y.cds" : "/journal-20y-pictures.cds");
        // A file left by an earlier run is reused as it stands, so the journal is only generated
        // when absent.
        if (!FileExists(paths[which]))
            bench::GenerateJournal(paths[which], shape);
    }
    return paths[which];
}

void SetLabel(benchmark::State& state, int which)
{
    state.SetLabel(which == 0 ? "10 years" : "20 years, pictures");
    // File size in millions of bytes, so 52,000,000 bytes reports as 52.
    state.counters["MB"] = static_cast<double>(std::filesystem::file_size(JournalFile(which))) / 1e6;
}

void BM_Open(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    const std::string& path = JournalFile(which);
    // Each iteration constructs, opens, counts and closes a fresh Journal, so all four steps are
    // inside the timing.
    for (auto _ : state) {
        Journal j(path);
        j.open();
        benchmark::DoNotOptimize(j.table.RecordCount());
        j.table.Close();
    }
    SetLabel(state, which);
}

void BM_WalkReadingEveryBody(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    Journal j(JournalFile(which));
    j.open();
    for (auto _ : state) {
        std::size_t bytes = 0;
        // Walks every record in index order and copies each body into a stream. The byte total
        // keeps the reads from being optimised away.
        for (j.table.First(); !j.table.Eof(); j.table.Next()) {
            MemoryStream body;
            j.entry.SaveToStream(body);
            bytes += body.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    SetLabel(state, which);
}

void BM_FindKeyOfEveryDate(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    Journal j(JournalFile(which));
    j.open();
    // The dates are gathered once, outside the timed loop, so only FindKey is measured. Items
    // processed equals iterations times the number of dates.
    std::vector<double> dates;
    for (j.table.First(); !j.table.Eof(); j.table.Next())
        dates.push_back(j.date.AsDateTime());
    for (auto _ : state)
        for (double d : dates)
            benchmark::DoNotOptimize(j.table.FindKey(d));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(dates.size()));
    SetLabel(state, which);
}

// Close after one changed entry: the whole file is written anew, flushed and renamed.
void BM_CloseAfterOneChange(benchmark::State& state)
{
    const int which = static_cast<int>(state.range(0));
    // The benchmark works on a `.work` copy, overwritten each run, so the generated journal is
    // never changed by the Post and Close.
    const std::string copy = JournalFile(which) + ".work";
    std::filesystem::copy_file(JournalFile(which), copy, std::filesystem::copy_options::overwrite_existing);
    const std::string body = bench::GenerateBody(42, false, 0);
    for (auto _ : state) {
        // Only Close is timed. Opening, editing the last record and destroying the Journal all
        // happen while timing is paused.
        state.PauseTiming();
        auto j = std::make_unique<Journal>(copy);
        j->open();
        j->table.Last();
        j->table.Edit();
        j->entry.LoadFromStream(MemoryStream(body));
        j->table.Post();
        state.ResumeTiming();
        j->table.Close();
        state.PauseTiming();
        j.reset();
        state.ResumeTiming();
    }
    SetLabel(state, which);
}

// Lookups and inserts in tables of growing size, to show they grow as log n.
std::unique_ptr<Journal> TableOfSize(std::int64_t n)
{
    auto j = std::make_unique<Journal>(std::string());
    j->table.CreateTable();
    for (std::int64_t d = 0; d < n; ++d) {
        j->table.Insert();
        // The sizes used are powers of two and 7919 is odd, so d*7919 mod n hits every key from 0
        // to n-1 once, in scattered order. For example, with n=512 and d=1 the key is 239.
        j->date.SetAsDateTime(static_cast<double>((d * 7919) % n));
        j->table.Post();
    }
    return j;
}

void BM_FindKeyScaling(benchmark::State& state)
{
    const auto j = TableOfSize(state.range(0));
    std::int64_t d = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(j->table.FindKey(static_cast<double>(d)));
        // 4099 is odd, so stepping by it modulo a power-of-two n cycles through every stored key.
        // Each lookup therefore asks for a date that exists.
        d = (d + 4099) % state.range(0);
    }
    state.SetComplexityN(state.range(0));
}

void BM_InsertScaling(benchmark::State& state)
{
    const auto j = TableOfSize(state.range(0));
    // The keys 0.5, 1.5, ... fall between the existing whole-number dates. The table grows during
    // the run, so N is only its starting size.
    double d = 0.5;
    for (auto _ : state) {
        j->table.Insert();
        j->date.SetAsDateTime(d);
        j->table.Post();
        d += 1;
    }
    state.SetComplexityN(state.range(0));
}

} // namespace

// One stored day appended to the recovery log (range 1), or written without the sync
// (range 0), to show what the sync to disk costs.
void BM_RecoveryAppend(benchmark::State& state)
{
    const std::string body = bench::GenerateBody(11, false, 0);
    const std::string path = (std::filesystem::temp_directory_path() / "bench-journal.recovery").string();
    RecoveryLog log(path);
    // The log is removed before and after the run, so every run starts from an empty file.
    log.Remove();
    for (auto _ : state) {
        if (state.range(0) == 1) {
            log.Append(40000, body);
        } else {
            // The unsynced case writes the same encoded record, opening and closing the file each
            // iteration just as the synced case appends one record per iteration.
            std::FILE* f = std::fopen(path.c_str(), "ab");
            const std::string record = RecoveryLog::EncodeRecord(40000, body);
            std::fwrite(record.data(), 1, record.size(), f);
            std::fclose(f);
        }
    }
    log.Remove();
    state.SetLabel(state.range(0) == 1 ? "synced" : "not synced");
}

BENCHMARK(BM_RecoveryAppend)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Open)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkReadingEveryBody)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindKeyOfEveryDate)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloseAfterOneChange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
// Sizes go 512, 4096, 32768 and 262144, and the timings are fitted to log N.
BENCHMARK(BM_FindKeyScaling)->RangeMultiplier(8)->Range(1 << 9, 1 << 18)->Complexity(benchmark::oLogN);
BENCHMARK(BM_InsertScaling)->RangeMultiplier(8)->Range(1 << 9, 1 << 18)->Complexity(benchmark::oLogN);

BENCHMARK_MAIN();
