// TextLookup: English fallback over the localised tables.
#include "panel/TextLookup.h"

namespace qlui::text {

namespace {
constexpr std::string_view kButtons[6] = {"Skip", "Take the tour", "Previous", "Next", "See everything", "Done"};
constexpr std::string_view kCodes[6] = {"EN", "FR", "DE", "ES", "IT", "PT"};

std::string_view pick(std::string_view local, std::string_view english) { return local.empty() ? english : local; }
std::string_view safe(const char* s) { return s ? std::string_view(s) : std::string_view(); }
}  // namespace

int languageRow(int language) { return language >= 0 && language <= 5 ? language : 0; }

std::string_view paramLabel(int param) {
  (void)param;
  return {};
}

std::string_view hint(int language, int id, std::string_view english) {
  (void)language;
  (void)id;
  return english;
}

std::string_view langCode(int language) {
  return language >= 0 && language <= 5 ? kCodes[language] : std::string_view("EN");
}

std::string_view tourTitle(int language, int step) {
  (void)language;
  (void)step;
  return {};
}

std::string_view tourBody(int language, int step) {
  (void)language;
  (void)step;
  return {};
}

std::string_view tourButton(int language, int index) {
  (void)language;
  if (index < 0 || index > 5) return {};
  return pick(safe(nullptr), kButtons[index]);
}

std::string_view welcomeTitle(int language) {
  (void)language;
  return "Quillimore";
}

std::string_view welcomeLine(int language, int line) {
  (void)language;
  (void)line;
  return {};
}

}  // namespace qlui::text
