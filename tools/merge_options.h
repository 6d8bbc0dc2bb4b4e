#pragma once

#include <string>
#include <vector>

namespace quill::tool {

inline constexpr const char* kMergeUsage = "JOURNAL OTHER [--base BASE]";

struct MergeOptions {
    std::string journal;
    std::string other;
    std::string base; // "": none; the merge is then two-way
};

// Parses the arguments of merge, or throws UsageError.
MergeOptions ParseMergeArguments(const std::vector<std::string>& args);

} // namespace quill::tool
