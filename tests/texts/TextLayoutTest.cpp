// TextLayoutTest.cpp - every language's texts fit the places the panel draws them, measured with the
// embedded fonts in the styles of those places. Where one does not fit, the translation is what gets
// shortened, not the layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "panel/texts/LocalisedTexts.h"
#include "tests/texts/PanelTextMetrics.h"

namespace {

using qltest::PanelTextMetrics;

class TextLayout : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m.loaded()); }
  PanelTextMetrics m;
};

// The footer's sentence starts at x = 12 and is neither wrapped nor clipped; the value beside it is
// right-aligned at x = 862. A value (a label, two spaces and a number with its unit) stays within
// 20 characters of the mono face; 8 units keep the two apart.
float infoRoom(PanelTextMetrics& m) {
  return 862.0f - 12.0f - 8.0f - m.width(qlui::Type::railTick, std::string(20, '0'));
}

// The checks below only mean something if the measure is real: widths grow with the text and a
// sentence twice the room's length does not fit.
TEST_F(TextLayout, TheMeasureSeesAnOverlongSentence) {
  const float one = m.width(qlui::Type::infoText, "M");
  EXPECT_GT(one, 0.0f);
  EXPECT_NEAR(m.width(qlui::Type::infoText, "MMMM"), 4 * one, one);
  const float room = infoRoom(m);
  ASSERT_GT(room, 0.0f);
  EXPECT_GT(m.width(qlui::Type::infoText, std::string(static_cast<std::size_t>(2 * room / one) + 1, 'M')), room);
  float widest = 0;
  const float h = m.wrappedHeight(qlui::Type::tourBody, "a few words that must wrap onto more than one line", 60, 15, &widest);
  EXPECT_GT(h, 15.0f);
  EXPECT_GT(widest, 0.0f);
}

TEST_F(TextLayout, InfoLineSentencesFitBesideTheValue) {
  const float room = infoRoom(m);
  for (int32_t l = 0; l < qlui::kLanguageCount; ++l) {
    for (int32_t id = 0; id < qlui::kHintCount; ++id) {
      if (id >= qlui::kKeyCaptionFirst && id < qlui::kKeyCaptionFirst + qlui::kKeyCaptionPieces)
        continue;  // caption pieces, drawn on the keyboard strip
      const std::string s = qlui::hintText(l, id);
      EXPECT_LE(m.width(qlui::Type::infoText, s), room) << "language " << l << " hint " << id << ": " << s;
    }
  }
}

// A parameter's sentence is its story, with a suffix for the two machine-wide settings and the LFO
// note when the other LFO knob is at zero; the whole line must fit.
TEST_F(TextLayout, ParameterSentencesWithTheirSuffixesFit) {
  const float room = infoRoom(m);
  for (int32_t l = 0; l < qlui::kLanguageCount; ++l) {
    for (int32_t p = 0; p < qlui::kParamTextCount; ++p) {
      std::string s = qlui::paramStory(l, p);
      if (p >= 27) s += "  \u00b7  shared by every instance";
      if (p == 17 || p == 18) s += std::string("  \u00b7  ") + qlui::hintText(l, 42);
      EXPECT_LE(m.width(qlui::Type::infoText, s), room) << "language " << l << " parameter " << p << ": " << s;
    }
  }
}

// The caption is right-aligned at x = 948 over the keys; it must start inside the strip (x >= 12).
TEST_F(TextLayout, KeyboardCaptionFitsAboveTheKeys) {
  for (int32_t l = 0; l < qlui::kLanguageCount; ++l) {
    float total = 0;
    for (int32_t k = 0; k < qlui::kKeyCaptionPieces; ++k)
      total += m.width(qlui::Type::knobZone, qlui::hintText(l, qlui::kKeyCaptionFirst + k));
    EXPECT_LE(total, 936.0f) << "language " << l;
  }
}

float buttonWidth(PanelTextMetrics& m, int32_t language, int32_t index) {
  return std::max(56.0f, m.width(qlui::Type::segment, qlui::tourButton(language, index)) + 20.0f);
}

// Tour card: 320 wide, text column from x + 14, 292 wide; the close cross sits at x + 296.
TEST_F(TextLayout, TourCardsFitTheCanvasAndTheirColumn) {
  for (int32_t l = 0; l < qlui::kLanguageCount; ++l) {
    for (int32_t s = 0; s < qlui::kTourTextCount; ++s) {
      const std::string title = qlui::tourTitle(l, s), body = qlui::tourBody(l, s);
      EXPECT_LE(m.width(qlui::Type::tourTitle, title), 278.0f) << "title runs into the close cross: " << title;
      float widest = 0;
      const float hb = m.wrappedHeight(qlui::Type::tourBody, body, 292, 15, &widest);
      EXPECT_LE(widest, 292.0f) << "a word wider than the column: " << body;
      EXPECT_LE(98.0f + hb, 644.0f) << "card taller than the canvas: " << body;
      // A card much taller than the English one may lose the place beside its control.
      const float hbEnglish = m.wrappedHeight(qlui::Type::tourBody, qlui::tourBody(0, s), 292, 15);
      EXPECT_LE(hb, hbEnglish + 15.0f) << "language " << l << " step " << s << ": " << body;
    }
  }
}

// Buttons on one row: "Previous" from the left; the main button ends at the right, with "Done"
// beside it at the end of the short tour. None may overlap another.
TEST_F(TextLayout, TourButtonRowsDoNotOverlap) {
  for (int32_t l = 0; l < qlui::kLanguageCount; ++l) {
    const float prev = buttonWidth(m, l, qlui::kTourBtnPrevious);
    const float done = buttonWidth(m, l, qlui::kTourBtnDone);
    const float next = buttonWidth(m, l, qlui::kTourBtnNext);
    const float see = buttonWidth(m, l, qlui::kTourBtnSeeEverything);
    // Previous spans 14..14+prev; the right-hand group ends at 306.
    EXPECT_LE(14 + prev, 306 - see - 8 - done) << "short tour end, language " << l;
    EXPECT_LE(14 + prev, 306 - next) << "language " << l;
    EXPECT_LE(14 + prev, 306 - done) << "long tour end, language " << l;
  }
}

// Welcome card: 460 wide at x = 250, texts from x = 272 and 416 wide, lines 16 apart.
TEST_F(TextLayout, WelcomeCardFitsInEveryLanguage) {
  for (int32_t l = 0; l < qlui::kLanguageCount; ++l) {
    float s = 0;
    for (int32_t k = 0; k < qlui::kWelcomeLineCount; ++k) {
      float widest = 0;
      s += m.wrappedHeight(qlui::Type::tourBody, qlui::welcomeLine(l, k), 416, 16, &widest) + 8;
      EXPECT_LE(widest, 416.0f) << "language " << l << " line " << k;
    }
    EXPECT_LE(116.0f + s, 644.0f) << "language " << l;
    EXPECT_LE(m.width(qlui::Type::tourHead, qlui::welcomeTitle(l)), 416.0f);
    const float take = buttonWidth(m, l, qlui::kTourBtnTakeTour);
    const float skip = buttonWidth(m, l, qlui::kTourBtnSkip);
    EXPECT_GE(680 - take - skip, 272.0f) << "buttons leave the card's text column, language " << l;
  }
}

}  // namespace
