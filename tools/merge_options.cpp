/*
 * Reads merge's arguments into MergeOptions: --base takes the argument after it as BASE, any other
 * argument that starts with '-' and is longer than one character is refused, and exactly two
 * operands must remain, JOURNAL then OTHER, so a lone '-' counts as an operand.
 */
#include "merge_options.h"

#include "command.h"

namespace quill::tool {

MergeOptions ParseMergeArguments(const std::vector<std::string>& args)
{
    MergeOptions options;
    std::vector<std::string> operands;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--base") {
            if (i + 1 >= args.size())
                throw UsageError{"missing the file after --base"};
            options.base = args[++i];
        } else if (args[i].size() > 1 && args[i][0] == '-') {
            throw UsageError{"unknown option " + args[i]};
        } else {
            operands.push_back(args[i]);
        }
    }
    if (operands.size() != 2)
        throw UsageError{std::string("expects ") + kMergeUsage};
    options.journal = operands[0];
    options.other = operands[1];
    return options;
}

} // namespace quill::tool
