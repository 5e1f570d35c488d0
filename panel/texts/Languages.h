// Languages.h - the six languages of the panel's texts: index, footer code and display name.
#pragma once

#include <cstdint>

namespace qlui {

// Row index of every per-language table: 0 EN, 1 FR, 2 DE, 3 ES, 4 IT, 5 PT.
inline constexpr int32_t kLanguageCount = 6;

// Two-letter codes, upper case: the footer chip shows them and the hint-language file stores them.
extern const char* const kLangCodes[kLanguageCount];
// Each language's name in that language, for the info line's value.
extern const char* const kLangNames[kLanguageCount];

// True for an index that names a row; anything else is read as English by every lookup.
constexpr bool isLanguage(int32_t language) noexcept {
  return language >= 0 && language < kLanguageCount;
}

// [any-thread] Code and name of a language, English ("EN", "English") for an index out of range.
const char* langCode(int32_t language) noexcept;
const char* langName(int32_t language) noexcept;

}  // namespace qlui
