// The program with a 20-year journal: start-up until today's entry is shown (also after a
// run that did not close, with its recovery log to take back), a move to the next day that
// stores a modified entry, and the close that writes, checks and backs up the journal.
#include "journal_generator.h"
#include "running_program.h"

#include "app/application.h"
#include "app/program.h"
#include "app/tfrmlogin.h"
#include "app/tfrmmain.h"
#include "platform/datadir.h"
#include "platform/regional.h"
#include "platform/richedit/find_dialog.h"
#include "storage/fileio.h"
#include "storage/memtable.h"
#include "storage/recovery.h"
#include "storage/sealed.h"
#include "support/scripted_dialogs.h"

#include <QDate>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <filesystem>

#include <unistd.h>

using namespace quill;

namespace {

const std::string& TodaysJournal()
{
    static const std::string path = bench::TwentyYearJournalUntilToday(QUILLMERE_BENCH_DATA);
    return path;
}

constexpr const char* kPassword = "correct horse battery staple";

// The same journal encrypted with the password, with its settings beside it.
const std::string& TodaysEncryptedFolder()
{
    static const std::string folder = [] {
        const std::string plain = TodaysJournal();
        const std::string sealed = plain.substr(0, plain.size() - 4) + "-encrypted";
        if (!std::filesystem::exists(sealed + "/Journal.cds")) {
            std::filesystem::create_directories(sealed);
            std::filesystem::copy_file(plain, sealed + "/Journal.cds", std::filesystem::copy_options::overwrite_existing);
            bench::EncryptJournal(sealed + "/Journal.cds", sealed + "/Settings.cds", kPassword);
        }
        return sealed;
    }();
    return folder;
}

// A data folder holding a copy of the journal, encrypted or not.
struct DataFolder {
    QTemporaryDir dir;
    explicit DataFolder(bool encrypted = false)
    {
        if (encrypted) {
            for (const char* name : {"Journal.cds", "Settings.cds"})
                std::filesystem::copy_file(TodaysEncryptedFolder() + "/" + name, dir.filePath(name).toStdString());
        } else {
            std::filesystem::copy_file(TodaysJournal(), dir.filePath("Journal.cds").toStdString());
        }
        testing::SetDataDirectory(dir.path());
    }
    ~DataFolder() { testing::SetDataDirectory({}); }
};

// The seven windows made, the password passed and today's entry shown.
std::unique_ptr<Program> Start(bool encrypted = false)
{
    auto program = std::make_unique<Program>();
    bench::PassLoginWhenAsked(encrypted ? QString(kPassword) : QString());
    frmMain->show();
    return program;
}

// The key derivation alone, as the password prompt runs it on a journal encrypted by the
// program.
void BM_KeyDerivation(benchmark::State& state)
{
    Salt salt{};
    for (auto _ : state)
        benchmark::DoNotOptimize(SealKey::Derive(kPassword, salt, DefaultKeyParams()));
    state.SetLabel(std::to_string(DefaultKeyParams().memoryBytes >> 20) + " MiB, " +
                   std::to_string(DefaultKeyParams().passes) + " passes");
}

// Arg 1: the journal encrypted (the key derivation included).
void BM_StartUpUntilTodaysEntryIsShown(benchmark::State& state)
{
    testing::ScopedDialogs dialogs;
    const bool encrypted = state.range(0) == 1;
    DataFolder data(encrypted);
    for (auto _ : state) {
        auto program = Start(encrypted);
        state.PauseTiming();
        if (frmMain->Editor->TextLength() == 0)
            state.SkipWithError("today's entry is not shown");
        frmMain->close();
        QApplication::processEvents();
        program.reset();
        state.ResumeTiming();
    }
}

// Start-up after a run that stored state.range(0) entries and did not close: the log holds
// them, the last hundred days' entries each written anew.
void BM_StartUpTakingBackARecoveryLog(benchmark::State& state)
{
    testing::ScopedDialogs dialogs;
    const auto records = static_cast<int>(state.range(0));
    std::vector<std::string> bodies;
    for (int i = 0; i < records; ++i)
        bodies.push_back(bench::GenerateBody(1000 + static_cast<std::uint64_t>(i), false, 0));
    const double today = EncodeEntryDate({QDate::currentDate().year(), QDate::currentDate().month(),
                                          QDate::currentDate().day()});
    for (auto _ : state) {
        state.PauseTiming();
        auto data = std::make_unique<DataFolder>();
        RecoveryLog log(RecoveryLogPathOf(data->dir.filePath("Journal.cds").toStdString()));
        for (int i = 0; i < records; ++i)
            log.Append(today - 1 - i, bodies[static_cast<std::size_t>(i)]);
        state.ResumeTiming();
        auto program = Start();
        state.PauseTiming();
        if (frmMain->RecoveredEntries() != records)
            state.SkipWithError("the log was not taken back");
        frmMain->close();
        QApplication::processEvents();
        program.reset();
        data.reset();
        state.ResumeTiming();
    }
}

// Arg 1: encrypted, the recovery log's record sealed.
void BM_NextDayStoringAModifiedEntry(benchmark::State& state)
{
    testing::ScopedDialogs dialogs;
    const bool encrypted = state.range(0) == 1;
    DataFolder data(encrypted);
    auto program = Start(encrypted);
    frmMain->ShowDate(frmMain->CurrentDate() - 3000);
    for (auto _ : state) {
        state.PauseTiming();
        QTest::keyClicks(frmMain->Editor, "x");
        state.ResumeTiming();
        frmMain->btnNextClick();
    }
    frmMain->close();
    QApplication::processEvents();
    program->DestroyWindows();
}

// Arg 1: encrypted, the journal written sealed.
void BM_CloseWithOneChangedEntry(benchmark::State& state)
{
    testing::ScopedDialogs dialogs;
    const bool encrypted = state.range(0) == 1;
    for (auto _ : state) {
        state.PauseTiming();
        DataFolder data(encrypted);
        auto program = Start(encrypted);
        QTest::keyClicks(frmMain->Editor, "one more line");
        state.ResumeTiming();
        frmMain->close();
        QApplication::processEvents();
        program->DestroyWindows();
        state.PauseTiming();
        program.reset();
        state.ResumeTiming();
    }
}

// The journal as another computer wrote it: today's 20-year journal with 30 days changed
// there (one of them today's, which this run changes too).
const std::string& JournalWrittenElsewhere()
{
    static const std::string path = [] {
        const std::string plain = TodaysJournal();
        const std::string other = plain.substr(0, plain.size() - 4) + "-elsewhere.cds";
        if (!std::filesystem::exists(other)) {
            MemTable table("tblJournal");
            const JournalFields f = DeclareJournalFields(table);
            table.SetFileName(plain);
            table.Open();
            const double today = Today();
            for (int day = 0; day < 30; ++day) {
                table.FindKey(today - day * 200);
                table.Edit();
                MemoryStream body(bench::GenerateBody(90000 + static_cast<std::uint64_t>(day), false, 0));
                f.JournalEntry.LoadFromStream(body);
                table.Post();
            }
            table.WriteCopy(other);
            table.MarkWritten();
        }
        return other;
    }();
    return path;
}

// The close after the file was replaced with the other computer's (30 days apart), merged
// day by day before the write; the plain close is BM_CloseWithOneChangedEntry/0.
void BM_CloseMergingAnotherComputersJournal(benchmark::State& state)
{
    testing::ScopedDialogs dialogs;
    for (auto _ : state) {
        state.PauseTiming();
        DataFolder data;
        auto program = Start();
        QTest::keyClicks(frmMain->Editor, "one more line");
        const std::string journal = data.dir.filePath("Journal.cds").toStdString();
        std::filesystem::copy_file(JournalWrittenElsewhere(), journal + ".synced");
        std::filesystem::rename(journal + ".synced", journal);
        ::sync(); // the copy's pages are not the close's to write
        state.ResumeTiming();
        frmMain->close();
        QApplication::processEvents();
        program->DestroyWindows();
        state.PauseTiming();
        if (dialogs->texts().isEmpty())
            state.SkipWithError("nothing was merged");
        program.reset();
        state.ResumeTiming();
    }
}

// What the program does when the journal's folder tells of a change while nothing changed
// the journal: a look at the file and at the folder for conflict copies.
void BM_IdleCheckWithNothingChanged(benchmark::State& state)
{
    testing::ScopedDialogs dialogs;
    DataFolder data;
    auto program = Start();
    for (auto _ : state) {
        frmMain->Sync().MergeIfChanged();
        frmMain->Sync().MergeConflictCopies();
    }
    frmMain->close();
    QApplication::processEvents();
    program->DestroyWindows();
}

} // namespace

BENCHMARK(BM_CloseMergingAnotherComputersJournal)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_IdleCheckWithNothingChanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeyDerivation)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUpUntilTodaysEntryIsShown)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_StartUpTakingBackARecoveryLog)->Arg(0)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_NextDayStoringAModifiedEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_CloseWithOneChangedEntry)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

QUILLMERE_APP_BENCH_MAIN()
