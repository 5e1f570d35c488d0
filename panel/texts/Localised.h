// Localised.h - the one lookup rule shared by every per-language table: empty falls back to English.
#pragma once

#include <cstddef>
#include <cstdint>

#include "panel/texts/Languages.h"

namespace qlui {

// Entry [language][id] of a per-language table of texts. A language out of range, or a translation
// that is missing (null) or empty, yields the English entry of the same id, so a half-translated row
// shows English sentence by sentence instead of blank lines. An id out of range, or an entry empty
// in English too, yields "" (never null): callers draw and measure the result without checks.
template <std::size_t Languages, std::size_t Entries>
const char* localised(const char* const (&table)[Languages][Entries], int32_t language,
                      int32_t id) noexcept {
  static_assert(Languages == static_cast<std::size_t>(kLanguageCount));
  if (id < 0 || static_cast<std::size_t>(id) >= Entries) return "";
  if (isLanguage(language)) {
    const char* text = table[language][id];
    if (text != nullptr && text[0] != '\0') return text;
  }
  const char* english = table[0][id];
  return english != nullptr ? english : "";
}

// The same rule for a table with one text per language.
template <std::size_t Languages>
const char* localised(const char* const (&table)[Languages], int32_t language) noexcept {
  static_assert(Languages == static_cast<std::size_t>(kLanguageCount));
  if (isLanguage(language)) {
    const char* text = table[language];
    if (text != nullptr && text[0] != '\0') return text;
  }
  return table[0] != nullptr ? table[0] : "";
}

}  // namespace qlui
