// Tests of the frame record behind partial repaints: what counts as damage between two frames,
// which rectangles hide what, and when a frame stands on its own.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/CairoCanvas.h"
#include "gfx/DrawList.h"

namespace quillimore::gfx {
namespace {

// Builds a closed axis-aligned rectangle that runs down the left edge, across the bottom and up
// the right edge. For example, rectPath(30, 40, 10, 10) has corners (30,40), (30,50), (40,50) and
// (40,40), which is why that square's damage box is written {30, 40, 40, 50} below.
DevicePath rectPath(float x, float y, float w, float h) {
  DevicePath p;
  p.ops = {DevicePath::Move, DevicePath::Line, DevicePath::Line, DevicePath::Line, DevicePath::Close};
  p.pts = {x, y, x, y + h, x + w, y + h, x + w, y};
  return p;
}

// The fill and the stroke share one solid colour, so the same state works with addFill and
// addStroke. Every other field keeps CanvasState's defaults, and tests set join, cap or scissor on
// the copy.
CanvasState solid(Color c) {
  CanvasState st;
  st.fill = Paint::solid(c);
  st.stroke = Paint::solid(c);
  return st;
}

// Black and red are fully opaque, while kGlass has alpha 0.5. The glass paint is the case that
// hides nothing and does not let a frame count as opaque from the start.
const Color kBlack{0, 0, 0, 1};
const Color kRed{1, 0, 0, 1};
const Color kGlass{1, 1, 1, 0.5f};

// A 100 × 100 frame: a background, then a numbered list of small red squares.
DrawList frame(const std::vector<float>& squareXs) {
  // The size is set by reset before any op is added. Op 0 is the background, and each square
  // follows in the order given, 10 × 10 at y 40..50.
  DrawList d;
  d.reset(100, 100);
  d.addFill(rectPath(0, 0, 100, 100), solid(kBlack));
  for (float x : squareXs) d.addFill(rectPath(x, 40, 10, 10), solid(kRed));
  return d;
}

// True only when a single box holds want whole, so the damage checks require one box around each
// changed square rather than pieces spread over several boxes.
bool covers(const std::vector<PixelBox>& boxes, PixelBox want) {
  for (const PixelBox& b : boxes)
    if (b.contains(want)) return true;
  return false;
}

TEST(DrawListDamage, IdenticalFramesHaveNone) {
  // The list starts with a stray box, so the empty result shows that damageSince replaces its
  // output rather than appending to it.
  std::vector<PixelBox> damage{{1, 1, 2, 2}};
  // The third argument bounds the edits damageSince will accept. Three matching squares need none,
  // so 16 is never reached here.
  ASSERT_TRUE(frame({10, 30, 50}).damageSince(frame({10, 30, 50}), 16, damage));
  EXPECT_TRUE(damage.empty());
}

TEST(DrawListDamage, CoversWhatMovedAppearedOrWentAndNothingFarAway) {
  struct Case {
    const char* name;
    std::vector<float> before, after;
    std::vector<PixelBox> damaged;
  };
  // In "added in the middle" and "removed", squares 10 and 50 still pair up across the insertion
  // or removal. Matching is therefore not by list index, and only the one square that differs is
  // damaged.
  const Case cases[] = {
      {"moved", {10, 30, 50}, {10, 34, 50}, {{30, 40, 40, 50}, {34, 40, 44, 50}}},
      {"added in the middle", {10, 50}, {10, 30, 50}, {{30, 40, 40, 50}}},
      {"removed", {10, 30, 50}, {10, 50}, {{30, 40, 40, 50}}},
      {"appended", {10}, {10, 70}, {{70, 40, 80, 50}}},
  };
  for (const Case& c : cases) {
    std::vector<PixelBox> damage;
    // True means the damage could be worked out within the edit limit.
    ASSERT_TRUE(frame(c.after).damageSince(frame(c.before), 16, damage)) << c.name;
    for (const PixelBox& want : c.damaged) EXPECT_TRUE(covers(damage, want)) << c.name;
    // The square at x = 10 is in both frames: its pixels are not touched.
    EXPECT_FALSE(covers(damage, {12, 42, 18, 48})) << c.name;
    // A 10 × 10 square widened for anti-aliasing stays within 14 × 14 = 196 pixels. At most two
    // squares change in any case, so 392 bounds the total; one frame-wide box of 10000 would fail.
    long long area = 0;
    for (const PixelBox& b : damage) area += b.area();
    EXPECT_LE(area, 2 * 14 * 14) << c.name;  // two squares and their anti-aliasing pixel
  }
}

TEST(DrawListDamage, DrawingFarOffTheBufferDamagesNothing) {
  DrawList before = frame({10});
  DrawList after = frame({10});
  // Corners near 1e30 lie far outside the 100 × 100 buffer. Their box must clip to empty, so the
  // extra op changes no pixel.
  after.addFill(rectPath(1e30f, -1e30f, 5, 5), solid(kRed));
  std::vector<PixelBox> damage;
  ASSERT_TRUE(after.damageSince(before, 16, damage));
  EXPECT_TRUE(damage.empty());
  EXPECT_TRUE(after.ops().back().box.empty());
}

TEST(DrawListDamage, GivesUpOnASizeChangeOrTooManyEdits) {
  std::vector<PixelBox> damage;
  DrawList small;
  small.reset(50, 50);
  small.addFill(rectPath(0, 0, 50, 50), solid(kBlack));
  // The sizes differ (100 × 100 against 50 × 50), so no damage is worked out at all.
  EXPECT_FALSE(frame({10}).damageSince(small, 16, damage));
  // All six squares move to new positions, which needs more than 8 edits but no more than 12, as
  // the next line shows.
  EXPECT_FALSE(frame({1, 2, 3, 4, 5, 6}).damageSince(frame({11, 12, 13, 14, 15, 16}), 8, damage));
  EXPECT_TRUE(frame({1, 2, 3, 4, 5, 6}).damageSince(frame({11, 12, 13, 14, 15, 16}), 12, damage));
}

TEST(DrawListDamage, AnyChangeOfPaintOrStrokeCounts) {
  // A diagonal from (10,10) to (90,90). strokeFrame draws it over a frame with no squares.
  const DevicePath line{{DevicePath::Move, DevicePath::Line}, {10, 10, 90, 90}};
  auto strokeFrame = [&](float width, LineCap cap, Color c) {
    DrawList d = frame({});
    CanvasState st = solid(c);
    st.cap = cap;
    d.addStroke(line, st, width);
    return d;
  };
  const DrawList base = strokeFrame(2, LineCap::Butt, kRed);
  std::vector<PixelBox> damage;
  // Each variant differs from base in one thing only: width 3, round caps, or the half-transparent
  // colour. Half of width 2 takes the stroke one pixel past its end points, hence {9, 9, 91, 91}.
  for (const DrawList& other : {strokeFrame(3, LineCap::Butt, kRed), strokeFrame(2, LineCap::Round, kRed),
                                strokeFrame(2, LineCap::Butt, kGlass)}) {
    ASSERT_TRUE(other.damageSince(base, 16, damage));
    EXPECT_TRUE(covers(damage, {9, 9, 91, 91}));
  }
}

TEST(DrawListOcclusion, LaterOpaqueRectanglesHideWhatIsUnder) {
  DrawList d;
  d.reset(100, 100);
  d.addFill(rectPath(0, 0, 100, 100), solid(kBlack));   // 0
  d.addFill(rectPath(0, 0, 100, 60), solid(kRed));      // 1: hides the top of 0
  d.addFill(rectPath(0, 60, 100, 40), solid(kGlass));   // 2: see-through, hides nothing
  // The 0.5 offset puts its left and right edges mid-pixel. Those pixels are only partly painted,
  // so the rectangle cannot hide what lies under it.
  d.addFill(rectPath(0.5f, 60, 10, 10), solid(kRed));   // 3: off the pixel grid, hides nothing
  std::vector<PixelBox> parts;
  // True means some later opaque rectangle covers part of op 0. parts then holds what is left:
  // rows 0..60 are lost to op 1, leaving {0, 60, 100, 100}.
  ASSERT_TRUE(d.visibleParts(0, parts));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0], (PixelBox{0, 60, 100, 100}));
  // Ops 2 and 3 lie over op 1 but neither counts, so visibleParts reports that nothing cuts it.
  EXPECT_FALSE(d.visibleParts(1, parts));  // nothing opaque over it
  EXPECT_FALSE(d.visibleParts(2, parts));  // only opaque rectangles are cut
  EXPECT_FALSE(d.visibleParts(3, parts));

  d.addFill(rectPath(0, 50, 100, 50), solid(kRed));     // 4: hides the rest of 0 and half of 1
  // Ops 1 and 4 together cover all of op 0. The call still succeeds, and no part is left.
  ASSERT_TRUE(d.visibleParts(0, parts));
  EXPECT_TRUE(parts.empty());
  ASSERT_TRUE(d.visibleParts(1, parts));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0], (PixelBox{0, 0, 100, 50}));
}

TEST(DrawListOcclusion, AFrameStandsOnItsOwnOnlyWhenItStartsByCoveringEverything) {
  struct Case {
    const char* name;
    DevicePath first;
    Color colour;
    bool scissored;
    bool expected;
  };
  const Case cases[] = {
      {"whole buffer, opaque", rectPath(0, 0, 100, 100), kBlack, false, true},
      {"larger than the buffer", rectPath(-5, -5, 110, 110), kBlack, false, true},
      {"far larger than the buffer", rectPath(-1e30f, -1e30f, 2e30f, 2e30f), kBlack, false, true},
      {"see-through", rectPath(0, 0, 100, 100), kGlass, false, false},
      {"a pixel short", rectPath(0, 0, 99, 100), kBlack, false, false},
      {"off the pixel grid", rectPath(0.5f, 0, 100, 100), kBlack, false, false},
      {"off the grid beyond the edges", rectPath(-0.5f, 0, 100.7f, 100.2f), kBlack, false, true},
      {"scissored", rectPath(0, 0, 100, 100), kBlack, true, false},
  };
  for (const Case& c : cases) {
    DrawList d;
    d.reset(100, 100);
    CanvasState st = solid(c.colour);
    st.scissored = c.scissored;
    // The scissor spans the whole buffer, so the "scissored" case fails on the flag alone, not on
    // a smaller clip.
    st.scissor = {0, 0, 100, 100};
    d.addFill(c.first, st);
    // The first op must leave every buffer pixel fully painted. At 100.2 wide from x = −0.5, the
    // half-covered pixels fall outside the buffer, while a 99-wide rectangle leaves column 99
    // bare.
    EXPECT_EQ(d.startsOpaque(), c.expected) << c.name;
  }
  DrawList cleared;
  cleared.reset(100, 100);
  cleared.addClear(kBlack);
  // A clear paints every pixel, so it also counts as an opaque start. An empty list does not.
  EXPECT_TRUE(cleared.startsOpaque());
  DrawList empty;
  empty.reset(100, 100);
  EXPECT_FALSE(empty.startsOpaque());
}

}  // namespace
}  // namespace quillimore::gfx

namespace quillimore::gfx {
namespace {

// Every pixel a stroke paints lies within the op's core (and so its box), whatever its corners:
// right angles, a sharp spike within the miter limit, one past it (bevelled), curves and caps.
TEST(DrawListBounds, AStrokeNeverPaintsOutsideItsCore) {
  struct Pt { float x, y; };
  struct Case {
    const char* what;
    std::vector<Pt> line;  // a polyline; empty for the curve
    bool closed;
    LineJoin join;
    LineCap cap;
    float width;
  };
  // Each case draws the same geometry twice: once through Cairo to find the real pixels, and once
  // as a hand-built path for the draw list.
  const Case cases[] = {
      {"rectangle, mitred", {{20, 20}, {20, 60}, {70, 60}, {70, 20}}, true, LineJoin::Miter, LineCap::Butt, 3},
      // Miters 1 / sin(corner / 2) long: 6.8 half widths at 17 degrees; past 10 at 7, bevelled.
      {"spike of 17 degrees, mitred", {{10, 80}, {90, 50}, {10, 55}}, false, LineJoin::Miter, LineCap::Butt, 4},
      {"spike of 7 degrees, bevelled", {{10, 80}, {90, 50}, {10, 70}}, false, LineJoin::Miter, LineCap::Butt, 4},
      {"zigzag, round", {{10, 10}, {30, 90}, {50, 10}, {70, 90}}, false, LineJoin::Round, LineCap::Round, 5},
      {"open corner, square caps", {{15, 85}, {50, 15}, {85, 85}}, false, LineJoin::Bevel, LineCap::Square, 6},
      {"S curve, mitred", {}, false, LineJoin::Miter, LineCap::Butt, 5},
  };
  for (const Case& c : cases) {
    CairoCanvas canvas;
    canvas.beginFrame(100, 100);
    canvas.clear({0, 0, 0, 1});
    canvas.beginPath();
    DevicePath path;
    if (c.line.empty()) {
      canvas.moveTo(10, 50);
      // The control points at y −20 and 120 lie outside the buffer, while the curve itself only
      // swings to about y 30 and y 70.
      canvas.bezierTo(60, -20, 40, 120, 90, 50);
      path.ops = {DevicePath::Move, DevicePath::Cubic};
      path.pts = {10, 50, 60, -20, 40, 120, 90, 50};
    } else {
      for (size_t i = 0; i < c.line.size(); ++i) {
        if (i == 0) canvas.moveTo(c.line[i].x, c.line[i].y);
        else canvas.lineTo(c.line[i].x, c.line[i].y);
        path.ops.push_back(i == 0 ? DevicePath::Move : DevicePath::Line);
        path.pts.push_back(c.line[i].x);
        path.pts.push_back(c.line[i].y);
      }
      if (c.closed) {
        canvas.closePath();
        path.ops.push_back(DevicePath::Close);
      }
    }
    canvas.strokeColor({1, 1, 1, 1});
    canvas.strokeWidth(c.width);
    canvas.lineJoin(c.join);
    canvas.lineCap(c.cap);
    canvas.stroke();
    canvas.endFrame();

    CanvasState st = solid({1, 1, 1, 1});
    st.join = c.join;
    st.cap = c.cap;
    DrawList list;
    list.reset(100, 100);
    list.addStroke(path, st, c.width);
    // The core is the pixel box every painted pixel must fall within. The op's box must also
    // contain it, as checked below.
    const PixelBox core = list.ops().front().core;
    int painted = 0, outside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        // The background is black, so any non-zero red marks a pixel the stroke touched, however
        // faint its anti-aliased edge.
        if (canvas.pixel(x, y).r == 0) continue;
        ++painted;
        if (!core.contains({x, y, x + 1, y + 1})) ++outside;
      }
    // Requiring more than 50 painted pixels keeps a stroke that drew nothing from passing the
    // outside check trivially.
    EXPECT_GT(painted, 50) << c.what;
    EXPECT_EQ(outside, 0) << c.what;
    EXPECT_TRUE(list.ops().front().box.contains(core)) << c.what;
  }
}

}  // namespace
}  // namespace quillimore::gfx
