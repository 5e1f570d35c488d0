// TextCompletenessTest.cpp - every language row is a full translation of the English row.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "panel/texts/LocalisedTexts.h"
#include "tests/texts/TextEntries.h"

namespace {

bool isEmpty(const char* s) { return s == nullptr || s[0] == '\0'; }

// Entries of the per-language tables in rows 1..5 (the translations).
std::vector<qltest::TextEntry> translations() {
  std::vector<qltest::TextEntry> out;
  for (const qltest::TextEntry& e : qltest::allTextEntries())
    if (e.language > 0) out.push_back(e);
  return out;
}

TEST(TextCompleteness, EveryTranslationPresentWhereEnglishHasText) {
  for (const qltest::TextEntry& e : translations()) {
    if (isEmpty(e.english)) {
      EXPECT_TRUE(isEmpty(e.text)) << "English is empty, translation is not: " << qltest::describe(e);
    } else {
      EXPECT_FALSE(isEmpty(e.text)) << "missing translation: " << qltest::describe(e);
    }
  }
}

// A sentence left in English in a translated row is a forgotten entry, not a translation.
TEST(TextCompleteness, SentencesAreNotLeftInEnglish) {
  for (const qltest::TextEntry& e : translations()) {
    if (isEmpty(e.text) || std::string(e.table) == "kWelcomeTitle" ||
        std::string(e.table) == "kLangCodes" || std::string(e.table) == "kLangNames")
      continue;
    if (std::string(e.english).size() > 20) {
      EXPECT_STRNE(e.text, e.english) << qltest::describe(e);
    }
  }
}

std::vector<std::string> digitRuns(const std::string& s) {
  std::vector<std::string> runs;
  std::string cur;
  for (char c : s) {
    if (std::isdigit(static_cast<unsigned char>(c))) {
      cur += c;
    } else if (!cur.empty()) {
      runs.push_back(cur);
      cur.clear();
    }
  }
  if (!cur.empty()) runs.push_back(cur);
  std::sort(runs.begin(), runs.end());
  return runs;
}

// Values in the texts (0 = off, x100, 70 to 320 %, 62 %, the 85 factory presets...) are facts about
// the instrument; a translation must carry the same numbers, no more and no fewer.
TEST(TextCompleteness, NumbersMatchTheEnglishEntry) {
  for (const qltest::TextEntry& e : translations()) {
    if (isEmpty(e.text) || isEmpty(e.english)) continue;
    EXPECT_EQ(digitRuns(e.text), digitRuns(e.english)) << qltest::describe(e);
  }
}

// `name` as a whole word ("Forget" counts in "Set Forget to", not in "Forgetting").
bool hasWord(const std::string& text, const std::string& name) {
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool startOk = at == 0 || !letter(text[at - 1]);
    const bool endOk = at + name.size() == text.size() || !letter(text[at + name.size()]);
    if (startOk && endOk) return true;
  }
  return false;
}

// Controls, switches and menu headings are labelled in English on the panel whatever the language,
// so a sentence that names one must name it as the panel shows it.
TEST(TextCompleteness, PanelNamesStayAsThePanelShowsThem) {
  const char* names[] = {"Imprint", "Sympathy", "Speed", "Bypass memory", "Freeze memory here",
                         "Clear memory", "Your memories", "Yours", "Forget", "Engrave", "Carve",
                         "Decay", "Damper", "Saw", "Square", "Bow", "Mallet", "LFO rate",
                         "LFO amt", "MIDI", "MPE", "DAW", "Quillimore", "x100"};
  for (const qltest::TextEntry& e : translations()) {
    if (isEmpty(e.text) || isEmpty(e.english)) continue;
    const std::string english = e.english, text = e.text;
    for (const char* name : names) {
      if (!hasWord(english, name)) continue;
      EXPECT_TRUE(hasWord(text, name)) << name << " lost in " << qltest::describe(e);
    }
  }
}

}  // namespace
