// quillmere-genjournal: writes large test journals for the benchmarks.
#include "journal_generator.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    using namespace quill;
    bench::JournalShape shape;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    shape.lastDay = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}; // today, unless --end says otherwise
    std::string out;
    std::string passwordFile;
    bool photos = false;
    // Options that take a value match only when one follows. --photos sets 1825 days, so a --days
    // after it wins and one before it is overwritten. The first argument not starting with '-' is
    // the output; an unknown option, an option without its value, a second output or an --end
    // whose date does not parse clears the output and ends the loop, which leads to the usage
    // text.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--days" && hasValue)
            shape.days = std::stoi(argv[++i]);
        else if (arg == "--picture-every" && hasValue)
            shape.pictureEvery = std::stoi(argv[++i]);
        else if (arg == "--seed" && hasValue)
            shape.seed = std::stoull(argv[++i]);
        else if (arg == "--end" && hasValue && ParseIsoDate(argv[i + 1], shape.lastDay))
            ++i;
        else if (arg == "--photos")
            photos = true, shape.days = 1825;
        else if (arg == "--password-file" && hasValue)
            passwordFile = argv[++i];
        else if (out.empty() && arg[0] != '-')
            out = arg;
        else
            out.clear(), i = argc;
    }
    // Exit code 2 for bad usage, 1 for a failure while writing, 0 otherwise.
    if (out.empty() || shape.days <= 0) {
        std::fprintf(stderr, "Usage: quillmere-genjournal OUT.cds [--days N] [--picture-every K] [--seed S] [--end YYYY-MM-DD]\n"
                             "                           [--photos]   (1,825 days before --days, each a paragraph and a 1 MB JPEG)\n"
                             "                           [--password-file FILE]   (encrypted, with Settings.cds beside it)\n");
        return 2;
    }
    try {
        if (photos)
            bench::GeneratePhotoJournal(out, shape.days, shape.lastDay, 1'000'000, shape.seed);
        else
            bench::GenerateJournal(out, shape);
        if (!passwordFile.empty()) {
            // Only the first line of the password file is used.
            std::ifstream in(passwordFile);
            std::string password;
            std::getline(in, password);
            // Settings.cds goes into the directory part of OUT, or into the current directory when
            // OUT has no slash.
            const std::string folder = out.find('/') == std::string::npos ? "." : out.substr(0, out.find_last_of('/'));
            bench::EncryptJournal(out, folder + "/Settings.cds", password);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
