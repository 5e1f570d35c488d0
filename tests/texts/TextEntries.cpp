// TextEntries.cpp - flattens the localised tables for the tests.
#include "tests/texts/TextEntries.h"

#include <cstddef>

#include "panel/texts/LocalisedTexts.h"

namespace qltest {
namespace {

// Each language and id of a table becomes one entry paired with row 0's entry of the same id, so a
// translation can be checked against its English; row 0 entries pair with themselves.
template <std::size_t L, std::size_t N>
void addTable(std::vector<TextEntry>& out, const char* name, const char* const (&t)[L][N]) {
  for (std::size_t lang = 0; lang < L; ++lang)
    for (std::size_t id = 0; id < N; ++id)
      out.push_back({name, static_cast<int32_t>(lang), static_cast<int32_t>(id), t[lang][id], t[0][id]});
}

// Tables with one text per language give every entry id 0.
template <std::size_t L>
void addRow(std::vector<TextEntry>& out, const char* name, const char* const (&t)[L]) {
  for (std::size_t lang = 0; lang < L; ++lang)
    out.push_back({name, static_cast<int32_t>(lang), 0, t[lang], t[0]});
}

}  // namespace

std::vector<TextEntry> allTextEntries() {
  std::vector<TextEntry> out;
  addTable(out, "kHints", qlui::kHints);
  addTable(out, "kParamStoriesL", qlui::kParamStoriesL);
  addTable(out, "kTourTitle", qlui::kTourTitle);
  addTable(out, "kTourBody", qlui::kTourBody);
  addTable(out, "kTourBtn", qlui::kTourBtn);
  addTable(out, "kWelcomeLine", qlui::kWelcomeLine);
  addRow(out, "kWelcomeTitle", qlui::kWelcomeTitle);
  addRow(out, "kLangNames", qlui::kLangNames);
  addRow(out, "kLangCodes", qlui::kLangCodes);
  // Parameter labels exist only in English, so they take language -1, which keeps them out of any
  // selection of translated rows (language above 0); each label is its own English.
  for (int32_t p = 0; p < qlui::kParamTextCount; ++p)
    out.push_back({"kParamLabels", -1, p, qlui::kParamLabels[p], qlui::kParamLabels[p]});
  return out;
}

// A null text is printed as (null), so a hole in a table still gets a readable failure message.
std::string describe(const TextEntry& e) {
  return std::string(e.table) + "[" + std::to_string(e.language) + "][" + std::to_string(e.id) +
         "] \"" + (e.text ? e.text : "(null)") + "\"";
}

}  // namespace qltest
