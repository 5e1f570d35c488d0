// CommandLine: the tools' shared option parsing. Options may stand before, between or after the
// words (a file, a command); "--" ends the options; --help and -h are always known. Errors are
// sentences a user can act on: "unknown option --x", "--out needs a value".
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillimore::cli {

struct OptionSpec {
    std::string_view name;  // "--out"
    bool takesValue = false;
};

struct CommandLine {
    std::vector<std::string> words;                            // everything not an option, in order
    std::vector<std::pair<std::string, std::string>> options;  // in order; a flag's value is ""
    bool help = false;

    bool has(std::string_view name) const;
    // The last value given for `name`, or null.
    const std::string* value(std::string_view name) const;
};

// argv[0] is the program and is skipped. A word that starts with "-" and is not "-" itself is an
// option and must be one of `specs`. An option that takes a value takes the next argument, unless
// there is none or the next is itself a known option.
std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::span<const OptionSpec> specs,
                                            std::string& error);

}  // namespace quillimore::cli
