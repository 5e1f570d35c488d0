// Hints.h - the info line's hint sentences and the keyboard caption, in six languages.
#pragma once

#include <cstdint>

#include "panel/texts/Languages.h"

namespace qlui {

// Ids 0..42. Which id the info line shows is the editor's choice; 25 is unused and empty everywhere.
inline constexpr int32_t kHintCount = 43;
// Ids 33..36 are the four pieces of the keyboard caption, drawn one after another in alternating
// colours, so each translation keeps the spaces at its joins.
inline constexpr int32_t kKeyCaptionFirst = 33;
inline constexpr int32_t kKeyCaptionPieces = 4;

// [language][id], UTF-8. Read through hintText: rows may hold empty entries.
extern const char* const kHints[kLanguageCount][kHintCount];

// [any-thread] Hint `id` in `language`, English when the language is out of range or the
// translation is empty; "" for an id out of range.
const char* hintText(int32_t language, int32_t id) noexcept;

}  // namespace qlui
