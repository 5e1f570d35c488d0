// ParamTexts.h - parameter labels (English only) and the one-sentence story of each parameter.
#pragma once

#include <cstdint>

#include "panel/texts/Languages.h"

namespace qlui {

// One entry per plug-in parameter, indexed by its id (the plug-in's parameter order).
inline constexpr int32_t kParamTextCount = 29;

// Knob labels; two parameters share "Decay" (body and exciter). Shown in English in every language.
extern const char* const kParamLabels[kParamTextCount];
// [language][parameter id], UTF-8. Read through paramStory: rows may hold empty entries.
extern const char* const kParamStoriesL[kLanguageCount][kParamTextCount];

// [any-thread] Label of a parameter, "" for an id out of range.
const char* paramLabel(int32_t param) noexcept;
// [any-thread] Story of a parameter with the English fallback; "" for an id out of range.
const char* paramStory(int32_t language, int32_t param) noexcept;

}  // namespace qlui
