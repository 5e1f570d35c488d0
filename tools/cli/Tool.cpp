// Tool: the early endings on standard output and error.
#include "tools/cli/Tool.h"

#include <cstdio>

namespace quillimore::cli {

// Work failures go to standard error as "program: message" with exit status 1, apart from
// usageError's status 2.
int Tool::fail(const std::string& message) const {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    return 1;
}

int Tool::usageError(const std::string& message, bool withUsage) const {
    std::fprintf(stderr, "%s: %s\n", program, message.c_str());
    if (withUsage) std::fputs(usage, stderr);
    return 2;
}

// A parse error becomes a usage error (status 2, usage shown). --help wins over everything else,
// prints the usage to standard output and sets status 0. In both cases nothing is returned.
std::optional<CommandLine> Tool::parse(int argc, const char* const* argv, std::span<const OptionSpec> specs,
                                       int& exitStatus) const {
    std::string error;
    auto line = parseCommandLine(argc, argv, specs, error);
    if (!line) {
        exitStatus = usageError(error);
        return std::nullopt;
    }
    if (line->help) {
        std::fputs(usage, stdout);
        exitStatus = 0;
        return std::nullopt;
    }
    return line;
}

// words[0] is the command's name. "scan" alone gives "scan needs a bundle", an empty line gives
// "the command needs ...", and "scan a b" gives "unexpected argument b". The pointer points into
// line.words, so it lives only as long as line.
const std::string* Tool::commandFile(const CommandLine& line, const char* noun, int& exitStatus) const {
    const auto& words = line.words;
    if (words.size() < 2) {
        exitStatus = usageError((words.empty() ? std::string("the command") : words[0]) + " needs " + noun);
        return nullptr;
    }
    if (words.size() > 2) {
        exitStatus = usageError("unexpected argument " + words[2]);
        return nullptr;
    }
    return &words[1];
}

}  // namespace quillimore::cli
