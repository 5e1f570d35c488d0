// The tools' shared command-line parsing: where options may stand, what ends them, and the
// sentences a user reads when a line is wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/cli/CommandLine.h"

namespace quillimore::cli {
namespace {

// Every case below parses against these three options: --out and --seconds take a value (the true
// flag), while --instance stands alone and is only checked with has().
constexpr OptionSpec kSpecs[] = {{"--out", true}, {"--seconds", true}, {"--instance", false}};

// Prepends a program name so the vector has argv's shape, whose first entry is skipped rather than
// read as a word. The vector is taken by value, so inserting into it leaves the caller's list
// untouched.
std::optional<CommandLine> parse(std::vector<const char*> args, std::string& error) {
    args.insert(args.begin(), "tool");
    return parseCommandLine(static_cast<int>(args.size()), args.data(), kSpecs, error);
}

// The same two words and the same options appear in three different orders. Every order must give
// identical results, so options are collected wherever they stand and the words keep their
// relative order.
TEST(CommandLine, OptionsStandBeforeBetweenOrAfterTheWords) {
    struct Case {
        std::vector<const char*> args;
    };
    const Case cases[] = {
        {{"--instance", "scan", "a.clap", "--out", "x"}},
        {{"scan", "--out", "x", "a.clap", "--instance"}},
        {{"scan", "a.clap", "--instance", "--out", "x"}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto line = parse(c.args, error);
        ASSERT_TRUE(line) << error;
        EXPECT_EQ(line->words, (std::vector<std::string>{"scan", "a.clap"}));
        EXPECT_TRUE(line->has("--instance"));
        ASSERT_NE(line->value("--out"), nullptr);
        EXPECT_EQ(*line->value("--out"), "x");
        EXPECT_FALSE(line->help);
    }
}

// Each case pairs a wrong line with the exact sentence expected in error. A value-taking option
// counts as having no value when the line ends or another option follows, even --help. Any
// dash-led token not in kSpecs is unknown, a single-letter one too.
TEST(CommandLine, WrongLinesAreRefusedInPlainWords) {
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--bogus", "1"}, "unknown option --bogus"},
        {{"a.wav", "-x"}, "unknown option -x"},
        {{"--out"}, "--out needs a value"},
        {{"--out", "--instance"}, "--out needs a value"},
        {{"--out", "--help"}, "--out needs a value"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse(c.args, error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

// One line checks three rules. A dash-led token right after a value-taking option is its value, so
// "-1" is kept. A repeated option keeps the last value given. Everything after "--" is a word,
// even "--instance" and a lone "-". An option never given yields nullptr.
TEST(CommandLine, ValuesThatLookLikeNumbersOrWordsAfterTheEndMarkerAreKept) {
    std::string error;
    const auto line = parse({"--seconds", "-1", "--out", "a", "--out", "b", "--", "--instance", "-"}, error);
    ASSERT_TRUE(line) << error;
    EXPECT_EQ(*line->value("--seconds"), "-1") << "a negative number is a value, for the tool to judge";
    EXPECT_EQ(*line->value("--out"), "b") << "the last one given holds";
    EXPECT_EQ(line->words, (std::vector<std::string>{"--instance", "-"}));
    EXPECT_FALSE(line->has("--instance"));
    EXPECT_EQ(line->value("--missing"), nullptr);
}

// --help and -h are not in kSpecs, yet both parse successfully and set help instead of failing as
// unknown options.
TEST(CommandLine, HelpIsKnownToEveryTool) {
    for (const char* help : {"--help", "-h"}) {
        std::string error;
        const auto line = parse({"scan", help}, error);
        ASSERT_TRUE(line) << error;
        EXPECT_TRUE(line->help);
    }
}

}  // namespace
}  // namespace quillimore::cli
