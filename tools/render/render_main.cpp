// quillmere-render: what `quillmere-tool render` runs. It takes the command's arguments, which
// the tool has checked: JOURNAL DATE FILE.png [WIDTH].
#include "entry_image.h"

#include "command.h"
#include "journal.h"

#include "storage/stream.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <stdexcept>

namespace {

// The drawing width when the command has no fourth argument.
constexpr int kEditorWidth = 745;

int Run(int argc, char** argv)
{
    using namespace quill::tool;
    std::vector<std::string> args(argv + 1, argv + argc);
    // Taken out before counting, so a --password-file option and its path are not counted among
    // JOURNAL DATE FILE.png [WIDTH].
    TakePasswordFileOption(args);
    if (args.size() < 3 || args.size() > 4)
        throw UsageError{"expects JOURNAL DATE FILE.png [WIDTH]"};
    const std::string date = args[1];
    const std::string file = args[2];
    // Width and date are parsed before the journal is opened, so a bad argument fails without
    // touching the file.
    const int width = args.size() == 4 ? ParseWidthArgument(args[3]) : kEditorWidth;
    const double day = ParseDateArgument(date);

    JournalTable journal(args[0]);
    journal.Open();
    // IsEmpty is asked first so FindKey is not asked of an empty table; either way a missing day
    // throws before anything is drawn.
    if (journal.table.IsEmpty() || !journal.table.FindKey(day))
        throw std::runtime_error("No entry for " + date);
    quill::MemoryStream body;
    journal.journalEntry.SaveToStream(body);

    // Drawn the same whatever display there is, or none.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt reads QT_QPA_PLATFORM when QApplication is built, so the variable is set first, and the
    // application is built before DrawEntry is called.
    QApplication application(argc, argv);
    const QImage image = DrawEntry(body.bytes(), width);
    if (!image.save(QString::fromLocal8Bit(file.c_str()), "PNG"))
        throw std::runtime_error("Cannot write " + file);
    return 0;
}

} // namespace

// Exit codes: 2 for a usage error, 1 for any other exception, 0 on success.
int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const quill::tool::UsageError& e) {
        std::fprintf(stderr, "quillmere-render: %s\n", e.message.c_str());
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
