// TourCardsInEveryLanguageTest.cpp - the welcome card and every tour card, drawn in each language in
// a real frame, stay on the canvas, keep their place beside the control and keep their buttons apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/fixtures/PanelFixtures.h"
#include "gfx/RecordingCanvas.h"
#include "panel/QuillimorePanel.h"
#include "panel/TextStyle.h"
#include "panel/texts/LocalisedTexts.h"

namespace {

namespace gfx = quillimore::gfx;
using Ctrl = qlui::PanelState::Ctrl;
using Rect = qlui::Layout960::Rect;

// What one overlay card looked like: its frame, whether a pointer was drawn, its title's position
// and its button hits.
struct Card {
  Rect frame{};
  bool found = false;
  bool pointer = false;
  float titleX = 0;
  std::vector<qlui::Hit> buttons;
};

class TourCards : public ::testing::Test {
 protected:
  void SetUp() override {
    fonts = qlui::loadEmbeddedFonts(vg);
    ASSERT_GE(fonts.sans, 0);
    ASSERT_GE(fonts.bold, 0);
    base = *qlui::fixtures::make("default");
    base.tourVisible = false;
    vg.beginFrame(960, 660);
    qlui::drawPanel(vg, fonts, base, &hits);
    plainRecords = vg.records().size();
  }

  // Draws the frame with the card shown; the card is the last overlay, so whatever was recorded
  // beyond the plain frame's records is the card's.
  Card draw(int32_t language, int32_t step, bool longTour, float cardWidth, const std::string& title) {
    qlui::PanelState s = base;
    s.tourVisible = true;
    s.tourStep = step;
    s.tourLong = longTour;
    s.language = language;
    vg.beginFrame(960, 660);
    qlui::drawPanel(vg, fonts, s, &hits);
    Card c;
    const auto& recs = vg.records();
    for (std::size_t i = plainRecords; i < recs.size(); ++i) {
      const gfx::DrawRecord& r = recs[i];
      if (r.kind == gfx::DrawRecord::Kind::Fill && r.calls.size() == 1 &&
          r.calls[0].kind == gfx::PathCall::RoundedRect && r.calls[0].a[2] == cardWidth && !c.found) {
        c.frame = {r.calls[0].a[0], r.calls[0].a[1], r.calls[0].a[2], r.calls[0].a[3]};
        c.found = true;
      }
      if (!c.found && r.kind == gfx::DrawRecord::Kind::Fill && r.calls.size() == 4 &&
          r.calls[0].kind == gfx::PathCall::MoveTo)
        c.pointer = true;
      if (r.kind == gfx::DrawRecord::Kind::Text && r.text == title) c.titleX = r.x;
    }
    for (const qlui::Hit& h : hits.items)
      if (h.ctrl == Ctrl::TourButton && h.index >= 0 && h.index < qlui::kTourButtonCount) c.buttons.push_back(h);
    return c;
  }

  float titleWidth(const std::string& title) { return qlui::specWidth(vg, fonts, qlui::Type::tourTitle, title); }

  gfx::RecordingCanvas vg;
  qlui::PanelFonts fonts;
  qlui::PanelState base;
  qlui::HitMap hits;
  std::size_t plainRecords = 0;
};

bool inside(const Rect& inner, const Rect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w &&
         inner.y + inner.h <= outer.y + outer.h;
}

bool overlap(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

void expectButtonsApart(const Card& c, const std::string& what) {
  for (std::size_t i = 0; i < c.buttons.size(); ++i) {
    EXPECT_TRUE(inside(c.buttons[i].rect, c.frame)) << what << " button " << c.buttons[i].index;
    for (std::size_t j = i + 1; j < c.buttons.size(); ++j)
      EXPECT_FALSE(overlap(c.buttons[i].rect, c.buttons[j].rect))
          << what << " buttons " << c.buttons[i].index << " and " << c.buttons[j].index;
  }
}

TEST_F(TourCards, EveryStepFitsAndKeepsItsPlaceInEveryLanguage) {
  const Rect canvas{8, 8, 944, 644};
  for (bool longTour : {false, true}) {
    const int32_t steps = longTour ? qlui::kTourTextCount : 8;
    for (int32_t step = 0; step < steps; ++step) {
      const Card english = draw(0, step, longTour, 320, qlui::tourTitle(0, step));
      ASSERT_TRUE(english.found) << "step " << step;
      // Every control is drawn in this frame, so each English card has its place and its pointer.
      ASSERT_TRUE(english.pointer) << "step " << step;
      for (int32_t l = 0; l < qlui::kLanguageCount; ++l) {
        const std::string title = qlui::tourTitle(l, step);
        const Card c = draw(l, step, longTour, 320, title);
        const std::string what = "language " + std::to_string(l) + " step " + std::to_string(step) +
                                 (longTour ? " long" : " short");
        ASSERT_TRUE(c.found) << what;
        EXPECT_TRUE(inside(c.frame, canvas)) << what;
        // A card that no longer fits beside its control would be centred without a pointer.
        EXPECT_EQ(c.pointer, english.pointer) << what;
        EXPECT_LE(c.titleX + titleWidth(title), c.frame.x + 296) << what << ": " << title;
        expectButtonsApart(c, what);
      }
    }
  }
}

TEST_F(TourCards, WelcomeCardFitsInEveryLanguage) {
  for (int32_t l = 0; l < qlui::kLanguageCount; ++l) {
    const Card c = draw(l, -1, false, 460, qlui::welcomeTitle(l));
    const std::string what = "language " + std::to_string(l);
    ASSERT_TRUE(c.found) << what;
    EXPECT_TRUE(inside(c.frame, Rect{0, 0, 960, 660})) << what;
    ASSERT_EQ(c.buttons.size(), 2u) << what;
    expectButtonsApart(c, what);
    // The two buttons stay right of the text column's start.
    for (const qlui::Hit& b : c.buttons) EXPECT_GE(b.rect.x, 272.0f) << what;
  }
}

}  // namespace
