// Languages.cpp - codes and names of the six languages.
#include "panel/texts/Languages.h"

#include "panel/texts/Localised.h"

namespace qlui {

const char* const kLangCodes[kLanguageCount] = {"EN", "FR", "DE", "ES", "IT", "PT"};

const char* const kLangNames[kLanguageCount] = {
    "English", "Français", "Deutsch", "Español", "Italiano", "Português",
};

const char* langCode(int32_t language) noexcept { return localised(kLangCodes, language); }

const char* langName(int32_t language) noexcept { return localised(kLangNames, language); }

}  // namespace qlui
