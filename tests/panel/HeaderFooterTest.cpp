// Header and footer states seen through the recording canvas: the maker mark, undo and redo,
// the speed switch, the first-use outline, "?" and the resize grip.
#include <gtest/gtest.h>

#include <optional>

#include "PanelTestSupport.h"
#include "panel/Decor.h"

namespace qlui::testing {
namespace {

using quillimore::gfx::Paint;

// Extent of the points that build a path (controls included: a curve stays in their hull).
struct Extent {
  // The bounds start inverted so the first add sets all four; an empty path leaves x0 greater than
  // x1.
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  void add(float x, float y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
};

// Each point of a path is added, including curve control points; arcs and circles add their full
// circle's bounds; Close adds nothing.
Extent extentOf(const std::vector<PathCall>& calls) {
  Extent e;
  for (const PathCall& c : calls) {
    switch (c.kind) {
      case PathCall::MoveTo:
      case PathCall::LineTo: e.add(c.a[0], c.a[1]); break;
      case PathCall::QuadTo: e.add(c.a[0], c.a[1]); e.add(c.a[2], c.a[3]); break;
      case PathCall::BezierTo: for (int i = 0; i < 6; i += 2) e.add(c.a[i], c.a[i + 1]); break;
      case PathCall::Arc:
      case PathCall::Circle: e.add(c.a[0] - c.a[2], c.a[1] - c.a[2]); e.add(c.a[0] + c.a[2], c.a[1] + c.a[2]); break;
      case PathCall::Rect:
      case PathCall::RoundedRect: e.add(c.a[0], c.a[1]); e.add(c.a[0] + c.a[2], c.a[1] + c.a[3]); break;
      case PathCall::Close: break;
    }
  }
  return e;
}

TEST(MakerMark, TileThenAnEmblemOfFilledPathsInsideItsSquare) {
  RecordingCanvas vg;
  vg.beginFrame(960, 660);
  // The mark is drawn alone on a fresh canvas, so records[0] is its tile.
  drawVemoX(vg);
  const auto& recs = vg.records();
  ASSERT_GE(recs.size(), 3u);
  const DrawRecord& tile = recs[0];
  ASSERT_EQ(tile.kind, DrawRecord::Kind::Fill);
  ASSERT_EQ(tile.calls.size(), 1u);
  EXPECT_EQ(tile.calls[0].kind, PathCall::RoundedRect);
  // The tile spans x 12 to 42 and y 7 to 37 with corner radius 6; the emblem must stay within x 16
  // to 38 and y 9 to 31.
  const float tileArgs[5] = {12, 7, 30, 30, 6};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(tile.calls[0].a[i], tileArgs[i]) << i;
  EXPECT_EQ(tile.state.fill, Paint::solid(rgb(249, 115, 22)));

  bool linear = false, radial = false;
  // Every record after the tile must be an emblem fill.
  for (size_t i = 1; i < recs.size(); ++i) {
    EXPECT_EQ(recs[i].kind, DrawRecord::Kind::Fill) << "emblem part " << i;
    const Extent e = extentOf(recs[i].calls);
    EXPECT_GE(e.x0, 16) << "emblem part " << i;
    EXPECT_GE(e.y0, 9) << "emblem part " << i;
    EXPECT_LE(e.x1, 38) << "emblem part " << i;
    EXPECT_LE(e.y1, 31) << "emblem part " << i;
    linear |= recs[i].state.fill.kind == Paint::Kind::Linear;
    radial |= recs[i].state.fill.kind == Paint::Kind::Radial;
  }
  // The emblem needs at least one linear and one radial gradient fill.
  EXPECT_TRUE(linear);
  EXPECT_TRUE(radial);
}

// The stroke colour of the undo or redo arrow (arcs of radius 5.5; redo is drawn first).
std::vector<Colour> arrowColours(const Recorded& r) {
  std::vector<Colour> out;
  // The arrows are found as single-arc strokes of radius 5.5.
  for (const DrawRecord& rec : r.vg.records())
    if (rec.kind == DrawRecord::Kind::Stroke && rec.calls.size() == 1 && rec.calls[0].kind == PathCall::Arc &&
        rec.calls[0].a[2] == 5.5f)
      out.push_back(rec.state.stroke.inner);
  return out;
}

// The fill of speed segment i, if it has one.
std::optional<Colour> segmentFill(const Recorded& r, int i) {
  // Segment i sits at x = 712 + 38 × i + 1, y 12, width 36; segment 2 is at 789.
  const auto rec = roundedRectAt(r.vg.records(), DrawRecord::Kind::Fill, 712 + 38.0f * static_cast<float>(i) + 1, 12, 36);
  if (rec) {
    EXPECT_EQ(rec->calls[0].a[3], 20);
  }
  // nullopt means the segment was drawn with no background fill.
  return rec ? std::optional(rec->state.fill.inner) : std::nullopt;
}

TEST(HeaderStates, UndoRedoAvailabilityAndHover) {
  struct Case { bool canUndo, canRedo; Ctrl hover; Colour undo, redo; };
  const Case cases[] = {
      {false, false, Ctrl::NoElement, colFaint(), colFaint()},
      {true, true, Ctrl::NoElement, colDim(), colDim()},
      {true, true, Ctrl::Undo, colInk(), colDim()},
      {true, true, Ctrl::Redo, colDim(), colInk()},
      {false, true, Ctrl::Undo, colFaint(), colDim()},  // greyed wins over hover
  };
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    s.canUndo = c.canUndo;
    s.canRedo = c.canRedo;
    s.hoverCtrl = c.hover;
    r.draw(s);
    const auto colours = arrowColours(r);
    ASSERT_EQ(colours.size(), 2u);
    // Undo and redo are checked separately, because an unavailable control stays faint even while
    // hovered.
    EXPECT_EQ(colours[0], c.redo) << static_cast<int>(c.hover);
    EXPECT_EQ(colours[1], c.undo) << static_cast<int>(c.hover);
    // Both are registered whether or not they are available.
    EXPECT_EQ(r.hitsOf(Ctrl::Undo).size(), 1u);
    EXPECT_EQ(r.hitsOf(Ctrl::Redo).size(), 1u);
  }
}

TEST(HeaderStates, SpeedSelectionWinsOverHover) {
  // The selected and hovered segments use these two fills.
  const Colour sel = rgb(35, 48, 57), hov = rgb(26, 33, 40);
  const char* labels[3] = {"\xC3\x97" "1", "\xC3\x97" "10", "\xC3\x97" "100"};
  struct Case { int speed; Ctrl hover; int hoverIndex; std::optional<Colour> fill[3]; Colour ink[3]; };
  // Hovering segment 2 while 1 is selected gives it the hover fill and ink. When the hovered
  // segment is also the selected one, selection wins. A hover on another control is ignored. Speed
  // 9 selects no segment.
  const Case cases[] = {
      {0, Ctrl::NoElement, -1, {sel, std::nullopt, std::nullopt}, {colOld(), colDim(), colDim()}},
      {2, Ctrl::Speed, 1, {std::nullopt, hov, sel}, {colDim(), colInk(), colOld()}},
      {1, Ctrl::Speed, 1, {std::nullopt, sel, std::nullopt}, {colDim(), colOld(), colDim()}},
      {1, Ctrl::AbSlot, 0, {std::nullopt, sel, std::nullopt}, {colDim(), colOld(), colDim()}},  // another control's index
      {9, Ctrl::NoElement, -1, {std::nullopt, std::nullopt, std::nullopt}, {colDim(), colDim(), colDim()}},
  };
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    s.speedIndex = c.speed;
    s.hoverCtrl = c.hover;
    s.hoverIndex = c.hoverIndex;
    r.draw(s);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(segmentFill(r, i), c.fill[i]) << "speed " << c.speed << " segment " << i;
      // "×1" is also a quality cell further down: the header's comes first.
      const auto t = r.texts(labels[i]);
      ASSERT_FALSE(t.empty());
      EXPECT_EQ(t[0].state.fill.inner, c.ink[i]) << "speed " << c.speed << " segment " << i;
    }
  }
}

TEST(HeaderStates, FirstRunOutlinesTheFastestSpeed) {
  for (bool first : {false, true}) {
    Recorded r;
    PanelState s;
    s.firstRun = first;
    r.draw(s);
    // 789 = 712 + 38 × 2 + 1, the third segment, ×100.
    const auto outline = roundedRectAt(r.vg.records(), DrawRecord::Kind::Stroke, 789, 12, 36);
    ASSERT_EQ(outline.has_value(), first);
    if (outline) {
      EXPECT_EQ(outline->calls[0].a[3], 20);
      EXPECT_EQ(outline->state.stroke, Paint::solid(colFresh()));
      EXPECT_EQ(outline->state.strokeWidth, 1.5f);
    }
  }
}

TEST(FooterStates, TourAgainAndGripFollowTheHover) {
  struct Case { Ctrl hover; Colour tourBox, tourInk, grip; float gripWidth; };
  const Case cases[] = {
      {Ctrl::NoElement, colLine(), colDim(), colFaint(), 1.4f},
      {Ctrl::TourReplay, colDim(), colInk(), colFaint(), 1.4f},
      {Ctrl::ResizeGrip, colLine(), colDim(), colInk(), 2.2f},
  };
  for (const Case& c : cases) {
    Recorded r;
    PanelState s;
    s.hoverCtrl = c.hover;
    r.draw(s);
    // "?" yields two text records, and the first carries the hover ink.
    const auto q = r.texts("?");
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].state.fill.inner, c.tourInk) << static_cast<int>(c.hover);
    // The tour box is the 20-wide rounded rect stroked at (870, 639).
    const auto box = roundedRectAt(r.vg.records(), DrawRecord::Kind::Stroke, 870, 639, 20);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->state.stroke.inner, c.tourBox) << static_cast<int>(c.hover);
    int grips = 0;
    for (const DrawRecord& rec : r.vg.records()) {
      if (rec.kind != DrawRecord::Kind::Stroke) continue;
      // The grip is the four-call stroke that starts at (957, 648) and runs down-left to (948,
      // 657).
      if (rec.calls.size() == 4 && rec.calls[0].kind == PathCall::MoveTo && rec.calls[0].a[0] == 957 &&
          rec.calls[0].a[1] == 648) {
        ++grips;
        EXPECT_EQ(rec.calls[1].a[0], 948);
        EXPECT_EQ(rec.calls[1].a[1], 657);
        EXPECT_EQ(rec.calls[2].a[1], 653);
        EXPECT_EQ(rec.calls[3].a[0], 953);
        EXPECT_EQ(rec.state.stroke.inner, c.grip) << static_cast<int>(c.hover);
        // Hovering the grip turns it ink and widens it from 1.4 to 2.2.
        EXPECT_EQ(rec.state.strokeWidth, c.gripWidth) << static_cast<int>(c.hover);
      }
    }
    EXPECT_EQ(grips, 1);
  }
}

}  // namespace
}  // namespace qlui::testing
