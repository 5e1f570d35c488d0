// LocalisedFallbackTest.cpp - the English fallback of every per-language lookup.
#include <gtest/gtest.h>

#include <string>

#include "panel/texts/LocalisedTexts.h"

namespace {

// A small table with the holes the real tables may have while a translation is unfinished.
const char* const kSample[qlui::kLanguageCount][3] = {
    {"one", "two", ""},
    {"un", "", nullptr},
    {nullptr, "zwei", "drei"},
    {},
    {"uno", "due", "tre"},
    {"um", "dois", "três"},
};

TEST(LocalisedFallback, MissingOrEmptyTranslationGivesTheEnglishEntry) {
  struct Case {
    int32_t language, id;
    std::string expected;
  };
  const Case cases[] = {
      {1, 0, "un"},   {1, 1, "two"},  // empty translation
      {2, 0, "one"},                  // null translation
      {3, 0, "one"},  {3, 1, "two"},  // whole row missing
      {2, 2, "drei"},                 // a translation of an empty English entry is still used
      {1, 2, ""},                     // null here and empty in English: empty, never null
      {5, 2, "três"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qlui::localised(kSample, c.language, c.id), c.expected)
        << "language " << c.language << " id " << c.id;
}

TEST(LocalisedFallback, LanguageOutOfRangeGivesEnglish) {
  for (int32_t language : {-1, 6, 7, -2147483647 - 1, 2147483647}) {
    EXPECT_STREQ(qlui::localised(kSample, language, 0), "one");
    EXPECT_STREQ(qlui::hintText(language, 0), qlui::kHints[0][0]);
    EXPECT_STREQ(qlui::paramStory(language, 9), qlui::kParamStoriesL[0][9]);
    EXPECT_STREQ(qlui::tourTitle(language, 3), qlui::kTourTitle[0][3]);
    EXPECT_STREQ(qlui::tourBody(language, 17), qlui::kTourBody[0][17]);
    EXPECT_STREQ(qlui::tourButton(language, qlui::kTourBtnDone), "Done");
    EXPECT_STREQ(qlui::welcomeTitle(language), "Quillimore");
    EXPECT_STREQ(qlui::welcomeLine(language, 2), qlui::kWelcomeLine[0][2]);
    EXPECT_STREQ(qlui::langCode(language), "EN");
    EXPECT_STREQ(qlui::langName(language), "English");
  }
}

TEST(LocalisedFallback, IdOutOfRangeGivesEmptyTextNotNull) {
  for (int32_t id : {-1, qlui::kHintCount, 1000}) EXPECT_STREQ(qlui::hintText(1, id), "");
  for (int32_t id : {-1, qlui::kParamTextCount}) {
    EXPECT_STREQ(qlui::paramStory(0, id), "");
    EXPECT_STREQ(qlui::paramLabel(id), "");
  }
  for (int32_t id : {-1, qlui::kTourTextCount}) {
    EXPECT_STREQ(qlui::tourTitle(2, id), "");
    EXPECT_STREQ(qlui::tourBody(2, id), "");
  }
  EXPECT_STREQ(qlui::tourButton(0, qlui::kTourButtonCount), "");
  EXPECT_STREQ(qlui::welcomeLine(4, qlui::kWelcomeLineCount), "");
}

TEST(LocalisedFallback, UnusedHintIsEmptyInEveryLanguage) {
  for (int32_t language = -1; language <= qlui::kLanguageCount; ++language) {
    const char* text = qlui::hintText(language, 25);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "") << "language " << language;
  }
}

// The keyboard caption is assembled from four hints of the panel's language; each piece must come
// from that language, or from English piece by piece, never a mix that drops a piece.
TEST(LocalisedFallback, KeyboardCaptionPiecesFollowTheLanguage) {
  for (int32_t language = -1; language <= qlui::kLanguageCount; ++language) {
    for (int32_t k = 0; k < qlui::kKeyCaptionPieces; ++k) {
      const int32_t id = qlui::kKeyCaptionFirst + k;
      const char* piece = qlui::hintText(language, id);
      const bool translated = qlui::isLanguage(language) && qlui::kHints[language][id] != nullptr &&
                              qlui::kHints[language][id][0] != '\0';
      EXPECT_STREQ(piece, translated ? qlui::kHints[language][id] : qlui::kHints[0][id])
          << "language " << language << " piece " << id;
      EXPECT_NE(piece[0], '\0');
    }
  }
}

}  // namespace
