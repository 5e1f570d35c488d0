// Tool: a command-line tool's name and usage, and the ways it ends early, so every tool words
// them alike: --help prints the usage and exits 0; a failure of the work says
// "program: what failed" and exits 1; a line that cannot run says why, shows the usage and
// exits 2.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "tools/cli/CommandLine.h"

namespace quillimore::cli {

struct Tool {
    const char* program;  // "quillimore-host"
    const char* usage;    // the whole usage text, ending in a newline

    int fail(const std::string& message) const;
    int usageError(const std::string& message, bool withUsage = true) const;
    // The parsed line, or nothing when the tool is to end now (after --help or a wrong line);
    // `exitStatus` is then what it ends with.
    std::optional<CommandLine> parse(int argc, const char* const* argv, std::span<const OptionSpec> specs,
                                     int& exitStatus) const;
    // The one file a command takes after its name ("scan FILE"), or null when it is missing or
    // followed by more words; `exitStatus` is then what the tool ends with. `noun` names the
    // file in the message: "scan needs a bundle".
    const std::string* commandFile(const CommandLine& line, const char* noun, int& exitStatus) const;
};

}  // namespace quillimore::cli
