// The hint language's precedence: file over the desktop's interface language over the
// environment, English last; and the reading of the file's first bytes.
#include "editor/HintLanguage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using qlui::HintLanguageSources;

// One row of the precedence table. Each environment variable is given as the resolver would read
// it, with nullptr for unset. file holds the hint file's bytes, or std::nullopt when there is no
// file, which is a different case from an empty string. expected is the index the resolver must
// return.
struct Case {
    const char* name;
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    const char* language;  // LANGUAGE, the desktop's list
    std::optional<std::string> file;
    int32_t expected;
};

TEST(HintLanguage, PrecedenceOfItsSources) {
    // Each row tests one rule. In "only the desktop list's first entry counts", LANGUAGE=nl_NL:de
    // gives an unknown pair, and the result 3 comes from LANG=es_ES rather than from "de" (2), so
    // the resolver never moves on to the list's second entry. The rows also set a desktop English,
    // which falls through to the environment, against an English LC_ALL, which returns 0 and
    // stops. LC_ALL="" counts as unset, and ":de" reads as an empty first entry.
    const Case cases[] = {
        {"nothing set", nullptr, nullptr, nullptr, nullptr, std::nullopt, 0},
        {"LANG alone", nullptr, nullptr, "fr_FR.UTF-8", nullptr, std::nullopt, 1},
        {"English desktop leaves the environment", nullptr, nullptr, "fr_FR.UTF-8", "en_GB:en", std::nullopt, 1},
        {"German desktop over LANG=fr", nullptr, nullptr, "fr_FR.UTF-8", "de_DE:en", std::nullopt, 2},
        {"only the desktop list's first entry counts", nullptr, nullptr, "es_ES", "nl_NL:de", std::nullopt, 3},
        {"desktop in capitals", nullptr, nullptr, nullptr, "IT", std::nullopt, 4},
        {"file PT with a line feed over everything", "de_DE", nullptr, "fr_FR", "es", std::string("PT\n"), 5},
        {"file in lower case", nullptr, nullptr, nullptr, "de", std::string("pt\n"), 5},
        {"file with one byte is ignored", nullptr, nullptr, "it_IT", nullptr, std::string("d"), 4},
        {"file with an unknown pair is ignored", nullptr, nullptr, "it_IT", "de", std::string("xx\n"), 2},
        {"empty file is ignored", nullptr, nullptr, "pt_BR", nullptr, std::string(), 5},
        {"LC_ALL=C is passed over", "C", nullptr, "es_ES", nullptr, std::nullopt, 3},
        {"LC_ALL=POSIX is passed over", "POSIX", nullptr, "de_DE.UTF-8", nullptr, std::nullopt, 2},
        {"LC_ALL before LC_MESSAGES before LANG", "it_IT", "fr_FR", "de_DE", nullptr, std::nullopt, 4},
        {"LC_MESSAGES before LANG", "", "fr_FR", "de_DE", nullptr, std::nullopt, 1},
        {"English in LC_ALL ends the search", "en_US", "fr_FR", "de_DE", nullptr, std::nullopt, 0},
        {"empty desktop list", nullptr, nullptr, "fr", "", std::nullopt, 1},
        {"desktop list starting with a colon", nullptr, nullptr, "fr", ":de", std::nullopt, 1},
    };
    // A fresh sources struct for each row means no field carries over from the previous case.
    // Streaming the name makes a failure report its row.
    for (const Case& c : cases) {
        HintLanguageSources s;
        s.lcAll = c.lcAll;
        s.lcMessages = c.lcMessages;
        s.lang = c.lang;
        s.interfaceLanguage = c.language;
        s.hintsFile = c.file;
        EXPECT_EQ(qlui::resolveHintLanguage(s), c.expected) << c.name;
    }
}

// Mixed case still matches: 'd','E' reads as "de" (2). 'n','l' is not a known pair, which is why
// "nl_NL" in the desktop list falls through.
TEST(HintLanguage, PairsAreLowerCasedByBit) {
    EXPECT_EQ(qlui::languageOfPair('F', 'R'), 1);
    EXPECT_EQ(qlui::languageOfPair('d', 'E'), 2);
    EXPECT_EQ(qlui::languageOfPair('n', 'l'), std::nullopt);
    // Bit 0x20 turns '\0' into ' ': a pair of zero bytes names nothing.
    EXPECT_EQ(qlui::languageOfPair('\0', '\0'), std::nullopt);
}

}  // namespace
