// TextLookup: the panel's reads of the localised tables.
#include "panel/TextLookup.h"

#include "panel/texts/LocalisedTexts.h"

namespace qlui::text {

namespace {
// The English literals the panel keeps for the buttons; they equal the English table entries.
constexpr std::string_view kButtons[6] = {"Skip", "Take the tour", "Previous", "Next", "See everything", "Done"};

// A null pointer becomes an empty view. pick therefore treats missing and "" entries alike,
// falling back to the English text in both cases.
std::string_view safe(const char* s) { return s ? std::string_view(s) : std::string_view(); }
std::string_view pick(std::string_view local, std::string_view english) { return local.empty() ? english : local; }
}  // namespace

// Any out-of-range language reads row 0.
int languageRow(int language) { return isLanguage(language) ? language : 0; }

std::string_view paramLabel(int param) { return safe(qlui::paramLabel(param)); }

// An invalid language or hint id returns the caller's English literal unchanged, without touching
// kHints.
std::string_view hint(int language, int id, std::string_view english) {
  if (!isLanguage(language) || id < 0 || id >= kHintCount) return english;
  return pick(safe(kHints[language][id]), english);
}

std::string_view langCode(int language) { return pick(safe(qlui::langCode(language)), "EN"); }
// Tour titles, tour bodies and welcome lines have no fallback here. A missing entry comes back
// empty.
std::string_view tourTitle(int language, int step) { return safe(qlui::tourTitle(language, step)); }
std::string_view tourBody(int language, int step) { return safe(qlui::tourBody(language, step)); }

// The index is range-checked before kButtons is read. kButtons has 6 entries, so kTourButtonCount
// must not exceed 6.
std::string_view tourButton(int language, int index) {
  if (index < 0 || index >= kTourButtonCount) return {};
  return pick(safe(qlui::tourButton(language, index)), kButtons[index]);
}

std::string_view welcomeTitle(int language) { return pick(safe(qlui::welcomeTitle(language)), "Quillimore"); }
std::string_view welcomeLine(int language, int line) { return safe(qlui::welcomeLine(language, line)); }

}  // namespace qlui::text
