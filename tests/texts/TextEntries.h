// TextEntries.h - every entry of every localised table as a flat list, for checks that cover them all.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qltest {

struct TextEntry {
  const char* table;   // table name, for failure messages
  int32_t language;    // row; -1 for an English-only table
  int32_t id;          // entry within the row
  const char* text;    // as stored: may be null
  const char* english; // the English entry of the same id
};

// Per-language entries of kHints, kParamStoriesL, kTourTitle, kTourBody, kTourBtn, kWelcomeTitle,
// kWelcomeLine, kLangNames and kLangCodes, plus the English-only kParamLabels.
std::vector<TextEntry> allTextEntries();

std::string describe(const TextEntry& e);

}  // namespace qltest
