// Tests of the canvas semantics the panel relies on: state, paths, arcs, scissor, text metrics.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "gfx/EmbeddedFonts.h"
#include "gfx/RecordingCanvas.h"

namespace quillimore::gfx {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A backend that keeps the last device path it was asked to fill or stroke.
class PathCapture final : public Canvas {
 public:
  DevicePath last;
  int fills = 0, strokes = 0;

 protected:
  void renderFill(const DevicePath& p, const CanvasState&) override { last = p; ++fills; }
  void renderStroke(const DevicePath& p, const CanvasState&) override { last = p; ++strokes; }
  void renderText(const GlyphRun&, const CanvasState&, float, float, std::string_view) override {}
};

// Every on-curve point (ends of moves, lines and cubics) of a device path.
std::vector<std::pair<float, float>> anchors(const DevicePath& p) {
  std::vector<std::pair<float, float>> out;
  size_t k = 0;
  for (auto op : p.ops) {
    if (op == DevicePath::Move || op == DevicePath::Line) { out.emplace_back(p.pts[k], p.pts[k + 1]); k += 2; }
    else if (op == DevicePath::Cubic) { out.emplace_back(p.pts[k + 4], p.pts[k + 5]); k += 6; }
  }
  return out;
}

int loadSans(Canvas& c) { return c.createFontMem("fira", kFiraSansCondensedMedium, kFiraSansCondensedMediumSize); }

TEST(CanvasState, PersistsAcrossPathsUntilChanged) {
  RecordingCanvas c;
  c.beginFrame(960, 660);
  c.beginPath();
  c.moveTo(0, 0);
  c.lineTo(10, 10);
  c.strokeColor(Color::rgba8(1, 2, 3));
  c.strokeWidth(3);
  c.lineCap(LineCap::Round);
  c.stroke();
  c.beginPath();  // a new path keeps width, caps and colour
  c.moveTo(5, 5);
  c.lineTo(20, 5);
  c.stroke();
  ASSERT_EQ(c.records().size(), 2u);
  const auto& second = c.records()[1].state;
  EXPECT_EQ(second.strokeWidth, 3);
  EXPECT_EQ(second.cap, LineCap::Round);
  EXPECT_EQ(second.stroke, Paint::solid(Color::rgba8(1, 2, 3)));
  ASSERT_EQ(c.records()[1].calls.size(), 2u);
  EXPECT_EQ(c.records()[1].calls[0].kind, PathCall::MoveTo);
}

TEST(CanvasState, BeginFrameResetsToDefaults) {
  RecordingCanvas c;
  c.beginFrame(100, 100);
  c.strokeWidth(2);
  c.fontSize(30);
  c.textLetterSpacing(2);
  c.translate(5, 5);
  c.intersectScissor(0, 0, 10, 10);
  c.beginFrame(100, 100);
  const CanvasState& s = c.state();
  EXPECT_EQ(s.strokeWidth, 1);
  EXPECT_EQ(s.fontSize, 16);
  EXPECT_EQ(s.letterSpacing, 0);
  EXPECT_EQ(s.align, kAlignLeft | kAlignBaseline);
  EXPECT_EQ(s.cap, LineCap::Butt);
  EXPECT_EQ(s.join, LineJoin::Miter);
  EXPECT_FALSE(s.scissored);
  EXPECT_EQ(s.xform, Xform{});
  EXPECT_EQ(s.fill, Paint::solid({1, 1, 1, 1}));
  EXPECT_EQ(s.stroke, Paint::solid({0, 0, 0, 1}));
}

TEST(CanvasState, SaveRestoreUndoesTransformScissorAndPaint) {
  RecordingCanvas c;
  c.beginFrame(100, 100);
  c.fillColor(Color::rgba8(9, 9, 9));
  c.save();
  c.translate(10, 20);
  c.scale(-1, 1);
  c.fillColor(Color::rgba8(1, 1, 1));
  c.intersectScissor(0, 0, 5, 5);
  EXPECT_TRUE(c.state().scissored);
  c.restore();
  EXPECT_FALSE(c.state().scissored);
  EXPECT_EQ(c.state().xform, Xform{});
  EXPECT_EQ(c.state().fill, Paint::solid(Color::rgba8(9, 9, 9)));
  c.restore();  // an unbalanced restore keeps the base state
  EXPECT_EQ(c.state().fill, Paint::solid(Color::rgba8(9, 9, 9)));
}

TEST(CanvasScissor, IntersectsWithClipInForceUnderTransform) {
  struct Case { float x, y, w, h; Rect expect; };
  const Case cases[] = {
      {20, 20, 100, 100, {40, 40, 60, 60}},  // overlaps the first clip's corner
      {200, 200, 10, 10, {220, 220, 0, 0}},  // disjoint: nothing left
      {0, 0, 10, 10, {20, 20, 10, 10}},      // inside the first clip
  };
  for (const Case& k : cases) {
    RecordingCanvas c;
    c.beginFrame(300, 300);
    c.intersectScissor(20, 20, 80, 80);  // device 20..100
    c.translate(20, 20);
    c.intersectScissor(k.x, k.y, k.w, k.h);
    const Rect r = c.state().scissor;
    EXPECT_FLOAT_EQ(r.x, k.expect.x) << k.x;
    EXPECT_FLOAT_EQ(r.y, k.expect.y) << k.x;
    EXPECT_FLOAT_EQ(r.w, k.expect.w) << k.x;
    EXPECT_FLOAT_EQ(r.h, k.expect.h) << k.x;
  }
}

TEST(CanvasPath, FillAndStrokeKeepThePath) {
  PathCapture c;
  c.beginFrame(100, 100);
  c.beginPath();
  c.rect(1, 2, 3, 4);
  c.fill();
  const DevicePath filled = c.last;
  c.stroke();
  EXPECT_EQ(c.fills, 1);
  EXPECT_EQ(c.strokes, 1);
  EXPECT_EQ(c.last.ops, filled.ops);
  EXPECT_EQ(c.last.pts, filled.pts);
  c.beginPath();
  c.fill();  // an empty path draws nothing
  EXPECT_EQ(c.fills, 1);
}

TEST(CanvasPath, RoundedRectRadiusIsClampedToHalfTheSmallerSide) {
  struct Case { float w, h, r; float expectRx, expectRy; bool plain; };
  const Case cases[] = {
      {102, 3, 2, 1.5f, 1.5f, false},  // the 3-high share bar: a capsule, not a bulge
      {40, 20, 4, 4, 4, false},
      {0, 3, 2, 0, 0, true},           // a zero-width bar is a plain (empty) rectangle
      {40, 20, 0.05f, 0, 0, true},     // below 0.1: a plain rectangle
  };
  for (const Case& k : cases) {
    PathCapture c;
    c.beginFrame(200, 200);
    c.beginPath();
    c.roundedRect(10, 10, k.w, k.h, k.r);
    c.fill();
    const auto a = anchors(c.last);
    if (k.plain) {
      ASSERT_EQ(a.size(), 4u);
      continue;
    }
    // The first point lies on the left edge, ry below the top; the first corner ends rx in.
    EXPECT_FLOAT_EQ(a[0].first, 10);
    EXPECT_FLOAT_EQ(a[0].second, 10 + k.expectRy) << k.w << "x" << k.h;
    EXPECT_FLOAT_EQ(a[2].first, 10 + k.expectRx) << k.w << "x" << k.h;
  }
}

TEST(CanvasPath, ArcDirectionAndSweepNormalisation) {
  const float r = 10;
  struct Case { float a0, a1; ArcDir dir; float passX, passY; };
  const Case cases[] = {
      // Clockwise on screen (y down) from 0 to π/2 passes below the centre only.
      {0, kPi / 2, ArcDir::Cw, 0, 10},
      // Counter-clockwise from 0 to π/2 goes the long way round, through the top (0, -10).
      {0, kPi / 2, ArcDir::Ccw, 0, -10},
      // The undo arrow: from 0.35π to -1.05π counter-clockwise; 1.4π is crossed on the way.
      {0.35f * kPi, -1.05f * kPi, ArcDir::Ccw, r * std::cos(-0.35f * kPi), r * std::sin(-0.35f * kPi)},
  };
  for (const Case& k : cases) {
    PathCapture c;
    c.beginFrame(100, 100);
    c.beginPath();
    c.arc(0, 0, r, k.a0, k.a1, k.dir);
    c.stroke();
    // Sample the cubic pieces finely and look for the expected point.
    float best = 1e9f;
    size_t p = 0;
    float px = 0, py = 0;
    for (auto op : c.last.ops) {
      if (op == DevicePath::Move) { px = c.last.pts[p]; py = c.last.pts[p + 1]; p += 2; continue; }
      if (op != DevicePath::Cubic) continue;
      const float* q = &c.last.pts[p];
      for (int i = 0; i <= 64; ++i) {
        const float t = i / 64.0f, u = 1 - t;
        const float x = u * u * u * px + 3 * u * u * t * q[0] + 3 * u * t * t * q[2] + t * t * t * q[4];
        const float y = u * u * u * py + 3 * u * u * t * q[1] + 3 * u * t * t * q[3] + t * t * t * q[5];
        best = std::min(best, std::hypot(x - k.passX, y - k.passY));
        EXPECT_NEAR(std::hypot(x, y), r, 0.03f);
      }
      px = q[4];
      py = q[5];
      p += 6;
    }
    EXPECT_LT(best, 0.1f) << k.a0 << " " << k.a1 << " dir " << static_cast<int>(k.dir);
  }
}

TEST(CanvasPath, ArcJoinsANonEmptyPathWithALine) {
  PathCapture c;
  c.beginFrame(100, 100);
  c.beginPath();
  c.arc(50, 50, 10, 0, 1, ArcDir::Cw);
  c.fill();
  EXPECT_EQ(c.last.ops.front(), DevicePath::Move);
  c.beginPath();
  c.moveTo(0, 0);
  c.arc(50, 50, 10, 0, 1, ArcDir::Cw);
  c.fill();
  ASSERT_GE(c.last.ops.size(), 2u);
  EXPECT_EQ(c.last.ops[1], DevicePath::Line);
  EXPECT_FLOAT_EQ(c.last.pts[2], 60);
  EXPECT_FLOAT_EQ(c.last.pts[3], 50);
}

TEST(CanvasPath, QuadraticBecomesTheEquivalentCubic) {
  PathCapture c;
  c.beginFrame(100, 100);
  c.beginPath();
  c.moveTo(0, 0);
  c.quadTo(30, 60, 90, 0);
  c.stroke();
  ASSERT_EQ(c.last.ops.size(), 2u);
  const float* q = &c.last.pts[2];
  EXPECT_FLOAT_EQ(q[0], 20);
  EXPECT_FLOAT_EQ(q[1], 40);
  EXPECT_FLOAT_EQ(q[2], 50);
  EXPECT_FLOAT_EQ(q[3], 40);
  EXPECT_FLOAT_EQ(q[4], 90);
}

TEST(CanvasPath, TransformAppliesWhenPointsAreAdded) {
  PathCapture c;
  c.beginFrame(100, 100, 2);  // two pixels per unit
  c.save();
  c.translate(10, 5);
  c.scale(-1, 1);  // the redo arrow's mirror
  c.beginPath();
  c.moveTo(3, 4);
  c.restore();
  c.lineTo(3, 4);  // after the restore, only the pixel ratio applies
  c.stroke();
  const auto a = anchors(c.last);
  EXPECT_FLOAT_EQ(a[0].first, 14);
  EXPECT_FLOAT_EQ(a[0].second, 18);
  EXPECT_FLOAT_EQ(a[1].first, 6);
  EXPECT_FLOAT_EQ(a[1].second, 8);
}

TEST(CanvasFonts, EmbeddedFacesLoadAndBadDataIsRefused) {
  RecordingCanvas c;
  EXPECT_EQ(loadSans(c), 0);
  EXPECT_EQ(c.createFontMem("fira-b", kFiraSansCondensedSemiBold, kFiraSansCondensedSemiBoldSize), 1);
  EXPECT_EQ(c.createFontMem("fira-m", kFiraMonoMedium, kFiraMonoMediumSize), 2);
  const unsigned char junk[64] = {1, 2, 3};
  EXPECT_EQ(c.createFontMem("junk", junk, sizeof junk), -1);
  EXPECT_EQ(c.createFontMem("none", nullptr, 0), -1);
  EXPECT_EQ(c.findFont("fira-m"), 2);
  EXPECT_EQ(c.findFont("junk"), -1);
}

TEST(CanvasFonts, CoverTheCharactersThePanelUses) {
  RecordingCanvas c;
  for (int id = 0; id < 3; ++id) {
    const unsigned char* data[] = {kFiraSansCondensedMedium, kFiraSansCondensedSemiBold, kFiraMonoMedium};
    const size_t sizes[] = {kFiraSansCondensedMediumSize, kFiraSansCondensedSemiBoldSize, kFiraMonoMediumSize};
    ASSERT_EQ(c.createFontMem("f", data[id], sizes[id]), id);
    const FontFace* f = c.fonts().face(id);
    ASSERT_NE(f, nullptr);
    // asc − desc is 1.2 em in these builds: a size of 1.2 × n draws an em of n.
    EXPECT_NEAR(FontLibrary::emForSize(*f, 13.2f), 11.0f, 1e-4f);
    std::string all;
    for (char ch = ' '; ch <= '~'; ++ch) all += ch;
    all += "éèêàâçôûüöäßñõãáíóúÉÀ·×—";
    size_t i = 0;
    uint32_t cp = 0;
    while (i < all.size()) {
      ASSERT_TRUE(nextCodepoint(all, i, cp));
      EXPECT_NE(c.fonts().glyph(*f, cp).index, 0u) << "font " << id << " lacks U+" << std::hex << cp;
    }
  }
}

TEST(CanvasText, AdvanceIsScaleIndependentAndCountsSpacingPerGlyph) {
  RecordingCanvas c;
  loadSans(c);
  c.beginFrame(960, 660);
  c.fontFaceId(0);
  c.fontSize(13.2f);
  const float plain = c.textBounds(0, 0, "Memory");
  EXPECT_GT(plain, 10);
  c.scale(2.5f, 2.5f);
  EXPECT_FLOAT_EQ(c.textBounds(0, 0, "Memory"), plain);
  c.textLetterSpacing(1);
  EXPECT_NEAR(c.textBounds(0, 0, "Memory"), plain + 6, 1e-4f);
  EXPECT_EQ(c.textBounds(0, 0, ""), 0);
  // Twice the size, twice the width: no hinting or rounding.
  c.textLetterSpacing(0);
  c.fontSize(26.4f);
  EXPECT_NEAR(c.textBounds(0, 0, "Memory"), 2 * plain, 1e-3f);
}

TEST(CanvasText, MissingFaceDrawsAndMeasuresNothing) {
  RecordingCanvas c;
  loadSans(c);
  c.beginFrame(960, 660);
  for (int id : {-1, 7}) {
    c.fontFaceId(id);
    EXPECT_EQ(c.textBounds(0, 0, "abc"), 0);
    c.text(10, 10, "abc");
  }
  EXPECT_TRUE(c.records().empty());
}

TEST(CanvasText, MiddleAlignmentPutsTheBaselineByTheFontsAscenderAndDescender) {
  RecordingCanvas c;
  loadSans(c);
  c.beginFrame(960, 660);
  c.fontFaceId(0);
  c.fontSize(12);
  c.textAlign(kAlignLeft | kAlignMiddle);
  c.text(100, 50, "Ab");
  c.textAlign(kAlignCenter | kAlignBaseline);
  const float w = c.textBounds(0, 0, "Ab");
  c.text(100, 50, "Ab");
  ASSERT_EQ(c.records().size(), 2u);
  const FontFace* f = c.fonts().face(0);
  // With asc 935 and desc −265 the baseline sits 0.279 × size below the centre line.
  EXPECT_NEAR(c.records()[0].y, 50 + 12 * (f->ascender + f->descender) / (2 * (f->ascender - f->descender)), 1e-4f);
  EXPECT_NEAR(c.records()[0].y - 50, 12 * 0.2791667f, 1e-3f);
  EXPECT_FLOAT_EQ(c.records()[0].x, 100);
  EXPECT_NEAR(c.records()[1].x, 100 - w / 2, 1e-4f);
  EXPECT_FLOAT_EQ(c.records()[1].y, 50);
}

TEST(CanvasText, MalformedUtf8IsSkippedNotFatal) {
  struct Case { std::string bytes; std::vector<uint32_t> expect; };
  const Case cases[] = {
      {"A\xC3\xA9", {0x41, 0xE9}},
      {"\xE2\x80\x94", {0x2014}},
      {"\xC3", {}},                 // cut sequence
      {"\xFF" "B", {0x42}},         // invalid lead byte
      {"\xC0\xAF", {}},             // overlong
      {"\xED\xA0\x80", {}},         // surrogate
  };
  for (const Case& k : cases) {
    std::vector<uint32_t> got;
    size_t i = 0;
    uint32_t cp = 0;
    while (i < k.bytes.size())
      if (nextCodepoint(k.bytes, i, cp)) got.push_back(cp);
    EXPECT_EQ(got, k.expect);
  }
}

}  // namespace
}  // namespace quillimore::gfx
