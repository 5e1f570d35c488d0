// CommandLine: one pass over argv against the tool's table of options.
#include "tools/cli/CommandLine.h"

#include <algorithm>

namespace quillimore::cli {
namespace {

bool isHelp(std::string_view arg) { return arg == "--help" || arg == "-h"; }

const OptionSpec* find(std::span<const OptionSpec> specs, std::string_view name) {
    const auto it = std::find_if(specs.begin(), specs.end(), [&](const OptionSpec& s) { return s.name == name; });
    return it == specs.end() ? nullptr : &*it;
}

// A lone '-' counts as a word, not an option.
bool looksLikeOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

bool CommandLine::has(std::string_view name) const {
    return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.first == name; });
}

// Scans from the end, so the last occurrence wins: --out a --out b gives b. A flag stored without
// a value gives a pointer to an empty string.
const std::string* CommandLine::value(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (it->first == name) return &it->second;
    }
    return nullptr;
}

std::optional<CommandLine> parseCommandLine(int argc, const char* const* argv, std::span<const OptionSpec> specs,
                                            std::string& error) {
    CommandLine line;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        // A null argv entry becomes an empty string, kept as a word.
        const std::string_view arg = argv[i] != nullptr ? argv[i] : "";
        // After '--' every argument is a word, --help included.
        if (optionsEnded || !looksLikeOption(arg)) {
            line.words.emplace_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // Help is recorded wherever it appears and parsing goes on.
        if (isHelp(arg)) {
            line.help = true;
            continue;
        }
        const OptionSpec* spec = find(specs, arg);
        if (spec == nullptr) {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        }
        if (!spec->takesValue) {
            line.options.emplace_back(arg, "");
            continue;
        }
        const std::string_view next = i + 1 < argc && argv[i + 1] != nullptr ? argv[i + 1] : "";
        // A missing value, a help flag or a known option name in the value's place is refused; any
        // other text, -3 for one, is taken as the value.
        if (i + 1 >= argc || isHelp(next) || find(specs, next) != nullptr) {
            error = std::string(arg) + " needs a value";
            return std::nullopt;
        }
        line.options.emplace_back(arg, next);
        ++i;
    }
    return line;
}

}  // namespace quillimore::cli
