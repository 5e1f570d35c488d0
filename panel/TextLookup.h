// TextLookup: the panel's access to the localised tables, with the English fallback: an entry of
// another language is used when the language is 0..5 and the entry is not empty, else English.
#pragma once

#include <string_view>

namespace qlui::text {

// The language a row is read from: 0..5, anything else counts as English (0).
int languageRow(int language);

std::string_view paramLabel(int param);                                // English only; "" outside 0..28
std::string_view hint(int language, int id, std::string_view english);  // english: the caller's literal
std::string_view langCode(int language);                                // "EN" outside 0..5
std::string_view tourTitle(int language, int step);
std::string_view tourBody(int language, int step);
std::string_view tourButton(int language, int index);                   // the English literal when missing
std::string_view welcomeTitle(int language);                            // "Quillimore" when missing
std::string_view welcomeLine(int language, int line);

}  // namespace qlui::text
