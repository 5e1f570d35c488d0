// HintLanguage: the precedence of the hint language's three sources.
#include "editor/HintLanguage.h"

#include <cstdlib>

namespace qlui {
namespace {

// Reads only the first two bytes, so "de_AT.UTF-8" and "de" both give German; fewer than two
// bytes, or a NUL in either of the first two places, gives nothing.
std::optional<int32_t> pairOf(std::string_view text) noexcept {
    if (text.size() < 2 || text[0] == 0 || text[1] == 0) return std::nullopt;
    return languageOfPair(text[0], text[1]);
}

// Null becomes an empty view, which pairOf rejects, so an unset variable counts as absent.
std::string_view view(const char* text) noexcept { return text == nullptr ? std::string_view{} : std::string_view(text); }

}  // namespace

std::optional<int32_t> languageOfPair(char first, char second) noexcept {
    static constexpr char kPairs[6][3] = {"en", "fr", "de", "es", "it", "pt"};
    // OR-ing 0x20 maps A-Z onto a-z and leaves a-z unchanged, so "DE" and "de" match alike; no
    // other byte becomes a lower-case letter.
    const char a = static_cast<char>(first | 0x20);
    const char b = static_cast<char>(second | 0x20);
    // The row in kPairs is the language index.
    for (int32_t i = 0; i < 6; ++i)
        if (kPairs[i][0] == a && kPairs[i][1] == b) return i;
    return std::nullopt;
}

std::string_view firstLanguageEntry(const char* languageList) noexcept {
    const std::string_view all = view(languageList);
    // With no colon, find gives npos and substr(0, npos) keeps the whole list.
    return all.substr(0, all.find(':'));
}

int32_t resolveHintLanguage(const HintLanguageSources& sources) noexcept {
    int32_t language = 0;
    // Only the first variable with a known pair counts, so LC_ALL "fr" with LANG "de" gives 1.
    for (const char* variable : {sources.lcAll, sources.lcMessages, sources.lang}) {
        if (const auto found = pairOf(view(variable))) {
            language = *found;
            break;
        }
    }
    // English in the desktop's list is no choice of its own: it leaves the environment's.
    if (const auto desktop = pairOf(firstLanguageEntry(sources.interfaceLanguage)); desktop && *desktop != 0)
        language = *desktop;
    // Applied last, the file overrides both earlier steps: environment de, LANGUAGE es and file
    // "it" give 4.
    if (sources.hintsFile)
        if (const auto filed = pairOf(*sources.hintsFile)) language = *filed;
    return language;
}

HintLanguageSources hintLanguageSourcesOfProcess() {
    HintLanguageSources s;
    s.lcAll = std::getenv("LC_ALL");
    s.lcMessages = std::getenv("LC_MESSAGES");
    s.lang = std::getenv("LANG");
    s.interfaceLanguage = std::getenv("LANGUAGE");
    return s;
}

}  // namespace qlui
