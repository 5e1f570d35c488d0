// Tour targets, card placement (seen through the close cross) and button sets; the welcome card.
#include <gtest/gtest.h>

#include "PanelTestSupport.h"
#include "panel/fixtures/PanelFixtures.h"

namespace qlui::testing {
namespace {

TEST(TourTarget, UnionOfTheStepsHitsInThisFrame) {
  Recorded r;
  r.draw(*fixtures::make("default"));
  const float u = 936.0f / 29.0f;
  const Rect keys = tourTarget(r.hits, 0);
  EXPECT_NEAR(keys.x, 12, 1e-4f);
  EXPECT_EQ(keys.y, 591);
  EXPECT_NEAR(keys.x + keys.w, 12 + 28 * u + u - 1, 1e-3f);
  EXPECT_EQ(keys.h, 39);
  EXPECT_EQ(tourTarget(r.hits, 4), (Rect{712, 11, 114, 22}));            // the three speed segments
  EXPECT_EQ(tourTarget(r.hits, 1), (Rect{12, 68, 252, 252}));           // the map
  EXPECT_EQ(tourTarget(r.hits, 17), (Rect{896, 639, 30, 16}));          // the language chip
  const Rect exciter = tourTarget(r.hits, 15);                          // six cells, 3 × 2
  EXPECT_NEAR(exciter.w, 140, 1e-3f);
  EXPECT_EQ(exciter.h, 44);
  EXPECT_EQ(tourTarget(r.hits, -1), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(tourTarget(r.hits, 18), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(tourTarget(HitMap{}, 3), (Rect{0, 0, 0, 0}));
}

struct TourFixture : ::testing::Test {
  RecordingCanvas vg;
  PanelFonts fonts;
  HitMap hits;
  PanelState st;
  void SetUp() override {
    fonts = loadEmbeddedFonts(vg);
    st.tourVisible = true;
  }
  // Draws the card for a target; returns the card's top-left from the close-cross hit.
  std::pair<float, float> card(int step, bool longTour, Rect target) {
    st.tourStep = step;
    st.tourLong = longTour;
    hits.items.clear();
    vg.beginFrame(960, 660);
    draw::Frame f{vg, fonts, st, hits};
    draw::drawTour(f, target);
    for (const Hit& h : hits.items)
      if (h.ctrl == Ctrl::TourButton && h.index == 6) return {h.rect.x - 296, h.rect.y - 6};
    return {-1e9f, -1e9f};
  }
  float height() const {
    for (const auto& r : vg.records())
      if (r.kind == DrawRecord::Kind::Fill && r.calls.size() == 1 && r.calls[0].kind == PathCall::RoundedRect &&
          r.calls[0].a[2] == 320)
        return r.calls[0].a[3];
    return 0;
  }
  std::vector<int> buttons() const {
    std::vector<int> out;
    for (const Hit& h : hits.items)
      if (h.ctrl == Ctrl::TourButton && h.index != 6) out.push_back(h.index);
    return out;
  }
};

TEST_F(TourFixture, PlacementBelowAboveBesideOrPointAtTheCentre) {
  const float u = 936.0f / 29.0f;
  const Rect keyboard{12, 591, 28 * u + u - 1, 39};
  struct Case { Rect target; const char* where; };
  const Case cases[] = {
      {{446, 9, 216, 26}, "below"},
      {keyboard, "above"},
      {{896, 639, 30, 16}, "above"},
      {{0, 0, 0, 0}, "point"},
  };
  for (const Case& c : cases) {
    const auto [x, y] = card(1, false, c.target);
    const float h = height();
    ASSERT_GT(h, 0);
    const std::string w = c.where;
    if (w == "below") {
      EXPECT_FLOAT_EQ(y, c.target.y + c.target.h + 10);
      EXPECT_FLOAT_EQ(x, std::clamp(c.target.x + c.target.w / 2 - 160, 8.0f, 632.0f));
    } else if (w == "above") {
      EXPECT_FLOAT_EQ(y, c.target.y - 10 - h);
      EXPECT_FLOAT_EQ(x, std::clamp(c.target.x + c.target.w / 2 - 160, 8.0f, 632.0f));
    } else {
      // No target: as if aimed at the point (480, 330), with a pointer but no spotlight.
      EXPECT_FLOAT_EQ(x, 320);
      EXPECT_FLOAT_EQ(y, 340);
      int spot = 0;
      for (const auto& r : vg.records())
        if (r.kind == DrawRecord::Kind::Stroke && r.state.strokeWidth == 2) ++spot;
      EXPECT_EQ(spot, 0);
    }
  }
  // A target as tall as the canvas leaves only the place beside it.
  const auto [x, y] = card(1, false, {100, 0, 50, 660});
  EXPECT_FLOAT_EQ(x, 160);
  EXPECT_FLOAT_EQ(y, 330 - height() / 2);
}

TEST_F(TourFixture, ButtonSetsAtTheEndOfEachTour) {
  struct Case { int step; bool longTour; std::vector<int> expect; };
  const std::vector<Case> cases = {
      {0, false, {3, 2}},
      {6, false, {3, 2}},
      {7, false, {4, 5, 2}},   // end of the short tour: See everything, Done, Previous
      {7, true, {3, 2}},
      {17, true, {5, 2}},
      {40, false, {4, 5, 2}},  // past the end: the last card
  };
  for (const Case& c : cases) {
    card(c.step, c.longTour, {446, 9, 216, 26});
    EXPECT_EQ(buttons(), c.expect) << c.step << (c.longTour ? " long" : " short");
  }
  // Progress dots: one per step of the tour.
  card(2, true, {446, 9, 216, 26});
  int dots = 0;
  for (const auto& r : vg.records())
    if (r.kind == DrawRecord::Kind::Fill && r.calls.size() == 1 && r.calls[0].kind == PathCall::Circle) ++dots;
  EXPECT_EQ(dots, 18);
}

TEST_F(TourFixture, WelcomeCardDimsThePanelAndOffersTwoButtons) {
  st.tourStep = -1;
  hits.items.clear();
  vg.beginFrame(960, 660);
  draw::Frame f{vg, fonts, st, hits};
  draw::drawTour(f, {0, 0, 0, 0});
  ASSERT_EQ(hits.items.size(), 3u);
  EXPECT_EQ(hits.items[0].ctrl, Ctrl::TourButton);
  EXPECT_EQ(hits.items[0].index, -1);
  EXPECT_EQ(hits.items[0].rect, (Rect{0, 0, 960, 660}));
  EXPECT_EQ(hits.items[1].index, 1);  // Take the tour
  EXPECT_EQ(hits.items[2].index, 0);  // Skip
  const Hit& take = hits.items[1];
  const Hit& skip = hits.items[2];
  EXPECT_FLOAT_EQ(take.rect.x + take.rect.w, 688);
  EXPECT_FLOAT_EQ(skip.rect.x + skip.rect.w, 680 - take.rect.w);
  EXPECT_GE(skip.rect.w, 56);
  EXPECT_EQ(take.rect.h, 26);

  st.tourVisible = false;
  hits.items.clear();
  draw::drawTour(f, {0, 0, 0, 0});
  EXPECT_TRUE(hits.items.empty());
}

}  // namespace
}  // namespace qlui::testing
