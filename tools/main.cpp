// quillmere-tool: inspect, export and script a Quillmere journal from the command line.
#include "command.h"
#include "journal.h"

#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>

namespace quill::tool {

namespace {
std::map<std::string, Command>& Commands()
{
    // Built on first use, so RegisterCommand works even when it is called from another file's
    // static initializer, whatever order those run in.
    static std::map<std::string, Command> commands;
    return commands;
}

void PrintUsage(std::FILE* out)
{
    std::fprintf(out, "Usage: quillmere-tool COMMAND ARGUMENTS\n\nCommands:\n");
    // std::map keeps the commands sorted by name, so the usage text lists them alphabetically.
    for (const auto& [name, command] : Commands())
        std::fprintf(out, "  %s %s\n      %s\n", name.c_str(), command.usage.c_str(), command.summary.c_str());
    std::fprintf(out, "\nDATE is YYYY-MM-DD. An encrypted journal asks for its password on the terminal,\n"
                      "or takes the first line of the file of --password-file FILE.\n"
                      "A failure prints its message and exits with 1; wrong usage prints this text\n"
                      "and exits with 2.\n");
}
} // namespace

void WriteOut(std::string_view bytes)
{
    // Empty output skips fwrite. A short write is reported as a failure.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
        throw std::runtime_error("Cannot write to standard output");
}

bool RegisterCommand(Command command)
{
    std::string name = command.name;
    Commands().emplace(std::move(name), std::move(command));
    return true;
}

} // namespace quill::tool

int main(int argc, char** argv)
{
    using namespace quill::tool;
    // args[0] is the command name, and the rest is passed to it.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        PrintUsage(stdout);
        return 0;
    }
    const auto found = args.empty() ? Commands().end() : Commands().find(args[0]);
    if (found == Commands().end()) {
        PrintUsage(stderr);
        return 2;
    }
    try {
        // The option is removed before the command runs, so commands never see it and it may
        // appear anywhere after the command name.
        TakePasswordFileOption(args);
        return found->second.run(std::vector<std::string>(args.begin() + 1, args.end()));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "quillmere-tool %s: %s\n\n", found->first.c_str(), e.message.c_str());
        PrintUsage(stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
