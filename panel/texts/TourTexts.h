// TourTexts.h - texts of the guided tour and of the welcome card, in six languages.
#pragma once

#include <cstdint>

#include "panel/texts/Languages.h"

namespace qlui {

// One title and one text per tour step; steps 0..7 make the short tour, 0..17 the long one.
inline constexpr int32_t kTourTextCount = 18;
// Button index, also the index of the button's hit.
inline constexpr int32_t kTourButtonCount = 6;
inline constexpr int32_t kTourBtnSkip = 0;
inline constexpr int32_t kTourBtnTakeTour = 1;
inline constexpr int32_t kTourBtnPrevious = 2;
inline constexpr int32_t kTourBtnNext = 3;
inline constexpr int32_t kTourBtnSeeEverything = 4;
inline constexpr int32_t kTourBtnDone = 5;
inline constexpr int32_t kWelcomeLineCount = 4;

// All [language][...], UTF-8; rows may hold empty entries, so read them through the functions.
extern const char* const kTourTitle[kLanguageCount][kTourTextCount];
extern const char* const kTourBody[kLanguageCount][kTourTextCount];
extern const char* const kTourBtn[kLanguageCount][kTourButtonCount];
// The product's name in every language.
extern const char* const kWelcomeTitle[kLanguageCount];
extern const char* const kWelcomeLine[kLanguageCount][kWelcomeLineCount];

// [any-thread] Each returns the entry in `language`, else the English one; "" for an index out of
// range. The English button captions and the welcome title are never empty, so the card always has
// its labels.
const char* tourTitle(int32_t language, int32_t step) noexcept;
const char* tourBody(int32_t language, int32_t step) noexcept;
const char* tourButton(int32_t language, int32_t index) noexcept;
const char* welcomeTitle(int32_t language) noexcept;
const char* welcomeLine(int32_t language, int32_t line) noexcept;

}  // namespace qlui
