// Spelling as you type, each figure beside the editor without spelling (/0) in the same run
// (/1 checks with the en_US dictionary):
// - a key typed at the end of a 1 MB entry, from the key until the editor has painted it
//   with the paragraph checked (bar: within a frame, 16 ms);
// - opening a 1 MB entry until its first screen is painted (bar: at most 10 % slower);
// - a 10 MB entry laid out and checked in the background: step_ms is the longest time
//   between two turns of the event loop (bar: 50 ms).
#include "journal_generator.h"

#include "platform/richedit/richedit.h"
#include "platform/richedit/spelling_marks.h"
#include "platform/spelling/dictionaries.h"
#include "platform/spelling/speller.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace quill;

namespace {

const std::string& Entry(int megabytes)
{
    static std::map<int, std::string> entries;
    std::string& entry = entries[megabytes];
    if (entry.empty())
        entry = bench::GenerateEntry(static_cast<std::size_t>(megabytes) * 1000000, 0);
    return entry;
}

Speller* English()
{
    static std::unique_ptr<Speller> speller = [] {
        const auto dictionary = FindDictionary(InstalledDictionaries(), QStringLiteral("en_US"));
        return dictionary ? std::make_unique<Speller>(*dictionary) : nullptr;
    }();
    return speller.get();
}

// An editor as the program shows it, with or without spelling.
struct CheckedEditor {
    RichEdit edit;
    richtext::SpellingMarks marks{&edit};

    explicit CheckedEditor(bool checked)
    {
        edit.resize(760, 420);
        edit.show();
        if (checked)
            marks.SetCheck([](const QString& word) { return English()->IsCorrect(word); });
        QApplication::processEvents();
    }

    bool LaidOut() const
    {
        const QTextLayout* layout = edit.document()->lastBlock().layout();
        return layout && layout->lineCount() > 0;
    }
    bool Settled() const { return LaidOut() && marks.Idle(); }
    void Settle()
    {
        while (!Settled())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
};

bool Skip(benchmark::State& state)
{
    if (state.range(0) == 1 && !English()) {
        state.SkipWithError("en_US is not installed");
        return true;
    }
    return false;
}

void Label(benchmark::State& state, const char* what)
{
    state.SetLabel(std::string(what) + (state.range(0) == 1 ? ", spelling checked" : ", without spelling"));
}

void BM_KeyAtTheEndOf1MB(benchmark::State& state)
{
    if (Skip(state))
        return;
    CheckedEditor editor(state.range(0) == 1);
    editor.edit.StreamIn(Entry(1), sfRichText);
    editor.Settle();
    editor.edit.moveCursor(QTextCursor::End);
    editor.edit.setFocus();
    editor.Settle();
    const QString keys = QStringLiteral("a wrnog entry ");
    int next = 0;
    double longest = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const QString key = keys.mid(next++ % keys.size(), 1);
        QKeyEvent press(QEvent::KeyPress, key == u' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, key);
        QApplication::sendEvent(&editor.edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key == u' ' ? Qt::Key_Space : Qt::Key_A, Qt::NoModifier, key);
        QApplication::sendEvent(&editor.edit, &release);
        do
            QApplication::processEvents();
        while (!editor.marks.Idle());
        editor.edit.viewport()->repaint();
        longest = std::max(longest, clock.nsecsElapsed() / 1e6);
    }
    state.counters["longest_ms"] = longest;
    Label(state, "1 MB entry");
}
BENCHMARK(BM_KeyAtTheEndOf1MB)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_Open1MB(benchmark::State& state)
{
    if (Skip(state))
        return;
    CheckedEditor editor(state.range(0) == 1);
    for (auto _ : state) {
        state.PauseTiming();
        editor.edit.Clear();
        QApplication::processEvents();
        state.ResumeTiming();
        editor.edit.StreamIn(Entry(1), sfRichText);
        QApplication::processEvents();
        const QPixmap screen = editor.edit.viewport()->grab();
        benchmark::DoNotOptimize(screen.cacheKey());
    }
    Label(state, "1 MB entry");
}
BENCHMARK(BM_Open1MB)->Arg(0)->Arg(1)->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_Check10MB(benchmark::State& state)
{
    if (Skip(state))
        return;
    CheckedEditor editor(state.range(0) == 1);
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        editor.edit.Clear();
        QApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer sinceTurn;
        sinceTurn.start();
        editor.edit.StreamIn(Entry(10), sfRichText);
        sinceTurn.restart(); // the load itself is the layout's bar, not this one
        QTimer turns;
        QObject::connect(&turns, &QTimer::timeout, [&] { longest = std::max(longest, sinceTurn.restart() * 1.0); });
        turns.start(0);
        editor.Settle();
        longest = std::max(longest, sinceTurn.elapsed() * 1.0);
    }
    state.counters["step_ms"] = longest;
    Label(state, "10 MB entry laid out and checked");
}
BENCHMARK(BM_Check10MB)->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Entry(1);
    Entry(10);
    English(); // loaded before anything is timed
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
