// HintLanguage: which of the six languages the info line speaks, chosen once per editor from the
// environment, the desktop's interface language and the per-user "hints-lang.txt".
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qlui {

// Language index of a two-letter pair after ASCII lower-casing (bit 0x20 set on both bytes):
// en 0, fr 1, de 2, es 3, it 4, pt 5; nullopt for any other pair.
std::optional<int32_t> languageOfPair(char first, char second) noexcept;

// Everything the choice reads, so tests can hand in any machine. Null pointers are unset
// variables; `interfaceLanguage` is the first entry of the desktop's interface-language list
// (on Linux the LANGUAGE variable), `hintsFile` the first bytes of "hints-lang.txt" when it opened.
struct HintLanguageSources {
    const char* lcAll = nullptr;
    const char* lcMessages = nullptr;
    const char* lang = nullptr;
    const char* interfaceLanguage = nullptr;
    std::optional<std::string> hintsFile;
};

// File over interface language over environment, English last:
// - LC_ALL, LC_MESSAGES, LANG in this order; one with a missing first or second byte ("C") or an
//   unknown pair ("POSIX" gives "po") is passed over; the first known pair counts;
// - the interface language's first two bytes, when they name German, Spanish, French, Italian or
//   Portuguese (English there leaves what the environment said);
// - the file's first two bytes, when at least two were read and they name a language.
int32_t resolveHintLanguage(const HintLanguageSources& sources) noexcept;

// The first entry of a colon-separated LANGUAGE list ("de_AT:de:en" gives "de_AT"); "" for null.
std::string_view firstLanguageEntry(const char* languageList) noexcept;

// [editor-thread] The environment of this process; the file is the caller's to read.
HintLanguageSources hintLanguageSourcesOfProcess();

}  // namespace qlui
