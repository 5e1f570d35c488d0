// Tour targets, card placement (seen through the close cross) and button sets; the welcome card.
#include <gtest/gtest.h>

#include <array>

#include "PanelTestSupport.h"
#include "editor/fixtures/PanelFixtures.h"
#include "panel/TextLookup.h"

namespace qlui::testing {
namespace {

TEST(TourTarget, UnionOfTheStepsHitsInThisFrame) {
  Recorded r;
  r.draw(*fixtures::make("default"));
  // u is the width of one key cell, 936 shared over 29 cells; the last cell starts at 12 + 28u and
  // is u − 1 wide, so the union's right edge is 12 + 29u − 1 = 947.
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
  // Steps outside the tour (here −1 and 18) and an empty hit map all give an all-zero rect, which
  // callers treat as having no target.
  EXPECT_EQ(tourTarget(r.hits, -1), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(tourTarget(r.hits, 18), (Rect{0, 0, 0, 0}));
  EXPECT_EQ(tourTarget(HitMap{}, 3), (Rect{0, 0, 0, 0}));
}

// Every test here starts with the tour shown; without tourVisible, drawTour adds no hits at all,
// as the welcome-card test checks at its end.
struct TourFixture : FrameFixture {
  void SetUp() override {
    FrameFixture::SetUp();
    st.tourVisible = true;
  }
  // Draws the card for a target; returns the card's top-left from the close-cross hit.
  std::pair<float, float> card(int step, bool longTour, Rect target) {
    // The step and tour length are set before frame() so that the drawn card reads them.
    st.tourStep = step;
    st.tourLong = longTour;
    draw::Frame f = frame();
    draw::drawTour(f, target);
    for (const Hit& h : hits.items)
      if (h.ctrl == Ctrl::TourButton && h.index == 6) return {h.rect.x - 296, h.rect.y - 6};
    // A far-off sentinel makes every position check fail loudly when no cross was drawn.
    return {-1e9f, -1e9f};
  }
  float height() const {
    // The card is the only filled rounded rect 320 wide, and its fourth path argument is its
    // height; 0 means no card was found, which callers assert against.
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
  // This is the same key-row union that tourTarget gives for step 0 in the default frame.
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
      // The 320-wide card is centred on the target and clamped to 8..632 across the 960-wide
      // canvas; for the top target, 446 + 108 − 160 = 394 stays, and y = 9 + 26 + 10 = 45. For the
      // language chip, 911 − 160 = 751 clamps to 632.
      EXPECT_FLOAT_EQ(x, std::clamp(c.target.x + c.target.w / 2 - 160, 8.0f, 632.0f));
    } else if (w == "above") {
      EXPECT_FLOAT_EQ(y, c.target.y - 10 - h);
      EXPECT_FLOAT_EQ(x, std::clamp(c.target.x + c.target.w / 2 - 160, 8.0f, 632.0f));
    } else {
      // No target: as if aimed at the point (480, 330), with a pointer but no spotlight.
      EXPECT_FLOAT_EQ(x, 320);
      EXPECT_FLOAT_EQ(y, 340);
      // Stroke width 2 marks the spotlight outlines, so any such record would mean a spotlight was
      // drawn.
      int spot = 0;
      for (const auto& r : vg.records())
        if (r.kind == DrawRecord::Kind::Stroke && r.state.strokeWidth == 2) ++spot;
      EXPECT_EQ(spot, 0);
    }
  }
  // A target as tall as the canvas leaves only the place beside it.
  const auto [x, y] = card(1, false, {100, 0, 50, 660});
  // The card goes 10 right of the target's right edge (100 + 50 + 10) and is centred on the
  // canvas's middle row, 330.
  EXPECT_FLOAT_EQ(x, 160);
  EXPECT_FLOAT_EQ(y, 330 - height() / 2);
}

// The pointer triangle (a filled three-point path in colFresh) of the last card drawn.
std::vector<std::pair<float, float>> pointerOf(const RecordingCanvas& vg) {
  // The pointer is recognised as a four-call fill that starts with MoveTo and is painted solid
  // colFresh; only its first three points are returned, and an empty result fails the size check
  // in callers.
  for (const auto& r : vg.records())
    if (r.kind == DrawRecord::Kind::Fill && r.calls.size() == 4 && r.calls[0].kind == PathCall::MoveTo &&
        r.state.fill == quillimore::gfx::Paint::solid(colFresh()))
      return {{r.calls[0].a[0], r.calls[0].a[1]}, {r.calls[1].a[0], r.calls[1].a[1]}, {r.calls[2].a[0], r.calls[2].a[1]}};
  return {};
}

TEST_F(TourFixture, SpotlightPointerDotsAndCounter) {
  struct Case { Rect target; const char* where; };
  const Case cases[] = {
      {{446, 9, 216, 26}, "below"},
      {{944, 644, 16, 16}, "above"},       // the grip: the pointer's tip is clamped to the card
      {{100, 0, 50, 660}, "beside"},
      {{0, 0, 0, 0}, "below"},             // no target: aimed at (480, 330), no spotlight
  };
  for (const Case& c : cases) {
    const auto [x, y] = card(3, true, c.target);
    const float h = height();
    // Widths of 0.5 or less count as no target, so the aim falls back to the canvas point (480,
    // 330).
    const bool present = c.target.w > 0.5f;
    const float cx = present ? c.target.x + c.target.w / 2 : 480, cy = present ? c.target.y + c.target.h / 2 : 330;
    const auto p = pointerOf(vg);
    ASSERT_EQ(p.size(), 3u) << c.where;
    const std::string w = c.where;
    if (w == "below" || w == "above") {
      // The tip follows the target's centre but stays 14 inside the card's edges; for the grip,
      // 952 − 160 = 792 clamps the card to x = 632, so the tip stops at 632 + 306 = 938 instead of
      // 952.
      const float a = std::clamp(cx, x + 14, x + 306);
      // The base sits 1 inside the card's edge so that the triangle overlaps the card's border,
      // and the tip stands 8 beyond it.
      const float tip = w == "below" ? y - 8 : y + h + 8, base = w == "below" ? y + 1 : y + h - 1;
      EXPECT_FLOAT_EQ(p[0].first, a) << w;
      EXPECT_FLOAT_EQ(p[0].second, tip) << w;
      EXPECT_FLOAT_EQ(p[1].first, a - 8);
      EXPECT_FLOAT_EQ(p[2].first, a + 8);
      EXPECT_FLOAT_EQ(p[1].second, base);
    } else {
      // Beside the target, the triangle points left: its tip is 8 left of the card's edge (a =
      // 160), its base is 1 inside, and its height is clamped 14 in from the card's top and
      // bottom.
      const float a = c.target.x + c.target.w + 10, b = std::clamp(cy, y + 14, y + h - 14);
      EXPECT_FLOAT_EQ(p[0].first, a - 8);
      EXPECT_FLOAT_EQ(p[0].second, b);
      EXPECT_FLOAT_EQ(p[1].first, a + 1);
      EXPECT_FLOAT_EQ(p[1].second, b - 8);
      EXPECT_FLOAT_EQ(p[2].second, b + 8);
    }
    // Spotlight: two rounded outlines around the target, only when there is one.
    std::vector<std::array<float, 5>> spots;
    for (const auto& r : vg.records())
      if (r.kind == DrawRecord::Kind::Stroke && r.state.strokeWidth == 2 && r.calls.size() == 1 &&
          r.calls[0].kind == PathCall::RoundedRect) {
        spots.push_back({r.calls[0].a[0], r.calls[0].a[1], r.calls[0].a[2], r.calls[0].a[3], r.calls[0].a[4]});
        // Alpha is set to 1 before comparing, so only the hue must match colFresh.
        EXPECT_EQ(r.state.stroke.inner.withAlpha(1), colFresh());
      }
    ASSERT_EQ(spots.size(), present ? 2u : 0u) << w;
    if (present) {
      const Rect t = c.target;
      // The inner outline stands 4 px out with radius 5, and the outer one stands 7 px out with
      // radius 7.
      EXPECT_EQ(spots[0], (std::array<float, 5>{t.x - 4, t.y - 4, t.w + 8, t.h + 8, 5}));
      EXPECT_EQ(spots[1], (std::array<float, 5>{t.x - 7, t.y - 7, t.w + 14, t.h + 14, 7}));
    }
    // Dots: done ones dim, the current one larger and amber, the rest faint; then the counter.
    std::vector<std::pair<float, Colour>> dots;
    for (const auto& r : vg.records())
      if (r.kind == DrawRecord::Kind::Fill && r.calls.size() == 1 && r.calls[0].kind == PathCall::Circle)
        dots.push_back({r.calls[0].a[2], r.state.fill.inner});
    ASSERT_EQ(dots.size(), 18u);
    for (size_t j = 0; j < dots.size(); ++j) {
      // At step 3, the fourth dot is the current one and has radius 2.6; every other dot has 1.8.
      EXPECT_FLOAT_EQ(dots[j].first, j == 3 ? 2.6f : 1.8f) << j;
      EXPECT_EQ(dots[j].second, j == 3 ? colFresh() : j < 3 ? colDim() : colFaint()) << j;
    }
    bool counter = false;
    for (const auto& r : vg.records())
      if (r.kind == DrawRecord::Kind::Text && r.text == "4 / 18") {
        counter = true;
        // The counter shows step + 1 over the tour's 18 steps, and its x is x + 22 + 7·18 = x +
        // 148, so it moves with the number of dots.
        EXPECT_FLOAT_EQ(r.x, x + 22 + 7 * 18);
      }
    EXPECT_TRUE(counter);
  }
}

TEST_F(TourFixture, CloseCrossAndTitleFollowTheCard) {
  // −1 means no hover; 6 hovers the close cross itself.
  for (int hover : {-1, 6}) {
    st.hoverCtrl = hover < 0 ? Ctrl::NoElement : Ctrl::TourButton;
    st.hoverIndex = hover;
    const auto [x, y] = card(0, false, {446, 9, 216, 26});
    int crosses = 0;
    for (const auto& r : vg.records())
      if (r.kind == DrawRecord::Kind::Stroke && r.calls.size() == 4 && r.calls[0].kind == PathCall::MoveTo &&
          r.calls[0].a[0] == x + 301 && r.calls[0].a[1] == y + 11) {
        ++crosses;
        // Each stroke of the cross runs 8 px along both axes.
        EXPECT_EQ(r.calls[1].a[0], x + 309);
        EXPECT_EQ(r.calls[1].a[1], y + 19);
        EXPECT_EQ(r.state.strokeWidth, 1.6f);
        EXPECT_EQ(r.state.stroke.inner, hover == 6 ? colInk() : colFaint());
      }
    EXPECT_EQ(crosses, 1);
    const std::string title = qlui::text::tourTitle(0, 0).data();
    bool drawn = false;
    for (const auto& r : vg.records())
      if (r.kind == DrawRecord::Kind::Text && r.text == title) {
        drawn = true;
        // The title is inset 14 from the card's left edge, the same margin that the pointer's
        // clamp keeps.
        EXPECT_EQ(r.x, x + 14);
        EXPECT_EQ(r.state.fill.inner, colFresh());
      }
    EXPECT_TRUE(drawn);
  }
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
    // Only the hits matter here, so the card's corner is not used.
    card(c.step, c.longTour, {446, 9, 216, 26});
    EXPECT_EQ(buttons(), c.expect) << c.step << (c.longTour ? " long" : " short");
  }
  // Progress dots: one per step of the tour.
  card(2, true, {446, 9, 216, 26});
  int dots = 0;
  for (const auto& r : vg.records())
    if (r.kind == DrawRecord::Kind::Fill && r.calls.size() == 1 && r.calls[0].kind == PathCall::Circle) ++dots;
  // The long tour has 18 steps, whatever the current step.
  EXPECT_EQ(dots, 18);
}

TEST_F(TourFixture, WelcomeCardDimsThePanelAndOffersTwoButtons) {
  st.tourStep = -1;
  draw::Frame f = frame();
  draw::drawTour(f, {0, 0, 0, 0});
  // First comes a hit that covers the whole canvas (index −1) to catch clicks that miss the
  // buttons, then Take, then Skip.
  ASSERT_EQ(hits.items.size(), 3u);
  EXPECT_EQ(hits.items[0].ctrl, Ctrl::TourButton);
  EXPECT_EQ(hits.items[0].index, -1);
  EXPECT_EQ(hits.items[0].rect, (Rect{0, 0, 960, 660}));
  EXPECT_EQ(hits.items[1].index, 1);  // Take the tour
  EXPECT_EQ(hits.items[2].index, 0);  // Skip
  const Hit& take = hits.items[1];
  const Hit& skip = hits.items[2];
  // Take ends at 688, and Skip ends 8 px left of Take's start; with a Take 100 wide, Take spans
  // 588..688 and Skip ends at 580.
  EXPECT_FLOAT_EQ(take.rect.x + take.rect.w, 688);
  EXPECT_FLOAT_EQ(skip.rect.x + skip.rect.w, 680 - take.rect.w);
  EXPECT_GE(skip.rect.w, 56);
  EXPECT_EQ(take.rect.h, 26);

  st.tourVisible = false;
  // The same frame is reused, so hits is cleared first to make any hit from the hidden draw show.
  hits.items.clear();
  draw::drawTour(f, {0, 0, 0, 0});
  EXPECT_TRUE(hits.items.empty());
}

}  // namespace
}  // namespace qlui::testing
