// Tests of the Cairo backend through pixel probes inside solid areas, away from any edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

#include <cairo.h>

#include "gfx/CairoCanvas.h"
#include "gfx/EmbeddedFonts.h"

namespace quillimore::gfx {
namespace {

// 8-bit components of a probe, for tolerance checks.
void expectPixel(const CairoCanvas& c, int x, int y, int r, int g, int b, int tol = 2) {
  // pixel gives components in 0..1; they are scaled to 8 bits and compared with a tolerance, 2 by
  // default.
  const Color p = c.pixel(x, y);
  EXPECT_NEAR(p.r * 255, r, tol) << "at " << x << "," << y;
  EXPECT_NEAR(p.g * 255, g, tol) << "at " << x << "," << y;
  EXPECT_NEAR(p.b * 255, b, tol) << "at " << x << "," << y;
}

// One filled rectangle in its own path.
void fillRect(CairoCanvas& c, float x, float y, float w, float h, const Paint& p) {
  // A fresh path each time, so earlier subpaths are not filled again.
  c.beginPath();
  c.rect(x, y, w, h);
  c.fillPaint(p);
  c.fill();
}

TEST(CairoCanvas, BufferFollowsCanvasSizeTimesPixelRatio) {
  CairoCanvas c;
  // The buffer is the canvas size times the ratio: 960 * 2 = 1920 by 660 * 2 = 1320, and at 1.6 it
  // is 1536 by 1056.
  c.beginFrame(960, 660, 2);
  EXPECT_EQ(c.pixelWidth(), 1920);
  EXPECT_EQ(c.pixelHeight(), 1320);
  // Four bytes per pixel, with the stride allowed to be wider than the row.
  EXPECT_GE(c.stride(), 1920 * 4);
  // A later frame with another ratio changes the buffer to fit.
  c.beginFrame(960, 660, 1.6f);
  EXPECT_EQ(c.pixelWidth(), 1536);
  EXPECT_EQ(c.pixelHeight(), 1056);
}

// The path outlives fill, so the stroke draws the same rectangle over the fill.
TEST(CairoCanvas, FillThenStrokeOfOnePathPaintsBoth) {
  CairoCanvas c;
  c.beginFrame(100, 100);
  c.clear({0, 0, 0, 1});
  c.beginPath();
  c.rect(20, 20, 60, 60);
  c.fillColor(Color::rgba8(200, 0, 0));
  c.fill();
  c.strokeColor(Color::rgba8(0, 0, 200));
  c.strokeWidth(6);
  c.stroke();
  c.endFrame();
  expectPixel(c, 50, 50, 200, 0, 0);  // inside: the fill
  // The width-6 stroke covers x 17..23 around the edge at 20, over the fill's edge pixels.
  expectPixel(c, 20, 50, 0, 0, 200);  // on the edge: the stroke, centred on it
  expectPixel(c, 5, 5, 0, 0, 0);
}

TEST(CairoCanvas, PixelRatioScalesGeometryAndStrokeWidth) {
  CairoCanvas c;
  c.beginFrame(50, 50, 2);
  c.clear({0, 0, 0, 1});
  c.beginPath();
  c.moveTo(0, 25);
  c.lineTo(50, 25);
  c.strokeColor(Color::rgba8(255, 255, 255));
  // The line at y 25 lies at device row 50, so the 8-pixel stroke covers rows 46..53; probes at 47
  // and 52 are inside it, 56 outside.
  c.strokeWidth(4);  // 8 pixels wide at ratio 2: rows 46..53
  c.stroke();
  c.endFrame();
  expectPixel(c, 50, 47, 255, 255, 255);
  expectPixel(c, 50, 52, 255, 255, 255);
  expectPixel(c, 50, 56, 0, 0, 0);
}

TEST(CairoCanvas, ScissorClipsUntilRestore) {
  CairoCanvas c;
  c.beginFrame(100, 100);
  c.clear({0, 0, 0, 1});
  c.save();
  c.intersectScissor(0, 0, 50, 100);
  // Scissors intersect: x 0..50 with x 25..125 leaves 25..50, so of the top rectangle only the
  // middle strip is painted.
  c.intersectScissor(25, 0, 100, 100);  // intersection: x 25..50
  c.beginPath();
  c.rect(0, 0, 100, 50);
  c.fillColor(Color::rgba8(255, 255, 255));
  c.fill();
  c.restore();
  c.beginPath();
  c.rect(0, 60, 100, 40);
  c.fill();
  c.endFrame();
  expectPixel(c, 37, 25, 255, 255, 255);
  expectPixel(c, 10, 25, 0, 0, 0);
  expectPixel(c, 75, 25, 0, 0, 0);
  // After restore the clip is gone, so the lower rectangle is painted at x 10.
  expectPixel(c, 10, 80, 255, 255, 255);  // clip gone after restore
}

TEST(CairoCanvas, LinearAndRadialGradientsRampAndPad) {
  CairoCanvas c;
  c.beginFrame(200, 100);
  c.clear({0, 0, 0, 1});
  // The ramp runs from y 20 to 80, so y 50 is halfway, 100 of 200, and outside that span the end
  // colours are padded.
  fillRect(c, 0, 0, 100, 100, Canvas::linearGradient(0, 20, 0, 80, Color::rgba8(0, 0, 0), Color::rgba8(200, 200, 200)));
  // The radial ramp runs from radius 10 to 40 about 150,50, so x 175 is radius 25: (25 - 10) / 30
  // = 0.5, green 150.
  fillRect(c, 100, 0, 100, 100, Canvas::radialGradient(150, 50, 10, 40, Color::rgba8(0, 100, 0), Color::rgba8(0, 200, 0)));
  c.endFrame();
  expectPixel(c, 50, 5, 0, 0, 0);       // padded before the start
  expectPixel(c, 50, 50, 100, 100, 100, 3);  // half way
  expectPixel(c, 50, 95, 200, 200, 200); // padded after the end
  expectPixel(c, 150, 50, 0, 100, 0);   // inside the inner radius
  expectPixel(c, 175, 50, 0, 150, 0, 4);  // radius 25: half way from 10 to 40
  expectPixel(c, 199, 99, 0, 200, 0);   // beyond the outer radius
}

TEST(CairoCanvas, TextLandsInItsAdvanceBoxAndMissingFontDrawsNothing) {
  // Face 0 is the font just created; -1 names none and must draw nothing.
  for (int face : {0, -1}) {
    CairoCanvas c;
    c.createFontMem("fira", kFiraSansCondensedMedium, kFiraSansCondensedMediumSize);
    c.beginFrame(200, 60);
    c.clear({0, 0, 0, 1});
    c.fontFaceId(face);
    c.fontSize(36);
    c.textAlign(kAlignLeft | kAlignMiddle);
    c.fillColor(Color::rgba8(255, 255, 255));
    // The advance width of the text bounds where lit pixels may fall: from x 19 to 21 + w with the
    // text starting at 20.
    const float w = c.textBounds(0, 0, "HHH");
    c.text(20, 30, "HHH");
    c.endFrame();
    int lit = 0, litOutside = 0;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x) {
        // A pixel counts as lit when its red is above one half.
        if (c.pixel(x, y).r < 0.5f) continue;
        if (x >= 19 && x <= 21 + w) ++lit;
        else ++litOutside;
      }
    if (face == 0) EXPECT_GT(lit, 100);
    else EXPECT_EQ(lit, 0);
    EXPECT_EQ(litOutside, 0);
  }
}

// Each drawing with a NaN coordinate, width or gradient end is dropped, while later drawing still
// works.
TEST(CairoCanvas, NonFiniteInputIsDroppedAndLaterDrawingStillWorks) {
  CairoCanvas c;
  c.beginFrame(100, 100);
  c.clear({0, 0, 0, 1});
  const float nan = std::nanf("");
  fillRect(c, nan, 0, 50, 50, Paint::solid(Color::rgba8(255, 0, 0)));
  c.beginPath();
  c.moveTo(0, 0);
  c.lineTo(50, 50);
  c.strokeWidth(nan);
  c.stroke();
  fillRect(c, 0, 0, 100, 100, Canvas::linearGradient(0, nan, 0, 10, Color::rgba8(1, 1, 1), Color::rgba8(2, 2, 2)));
  // A NaN colour is painted as 0 rather than refused.
  fillRect(c, 60, 60, 30, 30, Paint::solid({nan, 1, 0, 1}));
  fillRect(c, 10, 60, 30, 30, Paint::solid(Color::rgba8(0, 0, 255)));
  c.endFrame();
  // Neither the NaN rectangle nor the NaN-width stroke painted here, so it stays black within
  // tolerance.
  expectPixel(c, 25, 25, 0, 0, 0);
  // The NaN red becomes 0 with green 1, so the square reads as pure green.
  expectPixel(c, 75, 75, 0, 255, 0);
  expectPixel(c, 25, 75, 0, 0, 255);
}

TEST(CairoCanvas, SameDrawingGivesIdenticalBytesAndWritesPng) {
  // Drawn at ratio 1.5 with a gradient circle and a round-capped arc.
  auto draw = [](CairoCanvas& c) {
    c.beginFrame(120, 80, 1.5f);
    c.clear({0, 0, 0, 1});
    c.beginPath();
    c.circle(40, 40, 25);
    c.fillPaint(Canvas::radialGradient(40, 40, 5, 25, Color::rgba8(250, 0, 0), Color::rgba8(0, 0, 250)));
    c.fill();
    c.beginPath();
    c.arc(80, 40, 20, -3.8f, 0.7f, ArcDir::Cw);
    c.strokeColor(Color::rgba8(255, 255, 0));
    c.strokeWidth(3);
    c.lineCap(LineCap::Round);
    c.stroke();
    c.endFrame();
  };
  CairoCanvas a, b;
  draw(a);
  draw(b);
  // stride times height covers the whole buffer, row padding included, so the two canvases must
  // match in every byte.
  const size_t bytes = static_cast<size_t>(a.stride()) * static_cast<size_t>(a.pixelHeight());
  ASSERT_EQ(a.stride(), b.stride());
  EXPECT_EQ(std::memcmp(a.pixels(), b.pixels(), bytes), 0);
  const auto png = std::filesystem::temp_directory_path() / "quillimore_gfx_test.png";
  // The PNG goes to the temporary directory; over 100 bytes shows an image was written, and the
  // file is removed afterwards.
  ASSERT_TRUE(a.writePng(png.string()));
  EXPECT_GT(std::filesystem::file_size(png), 100u);
  std::filesystem::remove(png);
}

TEST(CairoCanvas, AFrameThatDoesNotCoverTheBufferDrawsOverWhatItHolds) {
  CairoCanvas c;
  c.beginFrame(100, 100);
  c.clear({0, 0, 0, 1});
  fillRect(c, 0, 0, 50, 100, Paint::solid(Color::rgba8(200, 0, 0)));
  c.endFrame();
  // No clear: the half-transparent white lands on the red and black of the frame before.
  c.beginFrame(100, 100);
  fillRect(c, 0, 40, 100, 20, Paint::solid({1, 1, 1, 0.5f}));
  c.endFrame();
  expectPixel(c, 25, 10, 200, 0, 0);
  expectPixel(c, 25, 50, 228, 128, 128);
  expectPixel(c, 75, 50, 128, 128, 128);
  // The same again piles up: nothing of the record is taken as already in the buffer.
  c.beginFrame(100, 100);
  fillRect(c, 0, 40, 100, 20, Paint::solid({1, 1, 1, 0.5f}));
  c.endFrame();
  // A second pass blends over 128: 128 + 127 * 0.5 = 191.5, read as 191 within tolerance.
  expectPixel(c, 75, 50, 191, 191, 191);
}

TEST(CairoCanvas, ARepeatedFrameWithOneChangeRepaintsOnlyThatAndKeepsTheRest) {
  auto draw = [](CairoCanvas& c, float x) {
    c.beginFrame(100, 100);
    c.clear({0, 0, 0, 1});
    fillRect(c, 10, 10, 30, 30, Paint::solid(Color::rgba8(0, 0, 200)));
    fillRect(c, x, 60, 20, 20, Paint::solid(Color::rgba8(200, 200, 0)));
    c.endFrame();
  };
  CairoCanvas c, fresh;
  // The second frame differs from the first only in where the yellow square lies.
  draw(c, 10);
  draw(c, 60);
  draw(fresh, 60);
  // Where the square was is black again, and the result matches a canvas that drew only the second
  // frame, byte for byte.
  expectPixel(c, 20, 70, 0, 0, 0);  // where the square was
  expectPixel(c, 70, 70, 200, 200, 0);
  expectPixel(c, 25, 25, 0, 0, 200);
  const size_t bytes = static_cast<size_t>(c.stride()) * static_cast<size_t>(c.pixelHeight());
  EXPECT_EQ(std::memcmp(c.pixels(), fresh.pixels(), bytes), 0);
}

TEST(CairoCanvas, ARadialGradientSharedByFillsLooksLikeOnePaintedDirectly) {
  // The outer colour has alpha 128, so alpha is compared too.
  const Paint ring = Canvas::radialGradient(60, 60, 15, 50, Color::rgba8(20, 200, 90), Color::rgba8(240, 30, 10, 128));
  CairoCanvas shared, direct;
  for (CairoCanvas* c : {&shared, &direct}) {
    c->beginFrame(120, 120, 1.5f);
    c->clear({0, 0, 0, 1});
  }
  // Two fills share the paint (taken from a kept image); one fill alone paints it directly.
  fillRect(shared, 0, 0, 60, 120, ring);
  fillRect(shared, 60, 0, 60, 120, ring);
  fillRect(direct, 0, 0, 120, 120, ring);
  shared.endFrame();
  direct.endFrame();
  int worst = 0;
  for (int y = 0; y < shared.pixelHeight(); ++y)
    for (int x = 0; x < shared.pixelWidth(); ++x) {
      const Color a = shared.pixel(x, y), b = direct.pixel(x, y);
      // All four components are compared; the worst difference must be at most 1 in 255.
      for (float d : {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a})
        worst = std::max(worst, static_cast<int>(std::lround(std::fabs(d) * 255)));
    }
  EXPECT_LE(worst, 1);
}

// Gradient fills take a quicker way than a plain cairo_fill; the bytes must be the same as that
// plain fill gives, for shapes of lines and curves, on and between pixels, clipped or not.
TEST(CairoCanvas, GradientFillsGiveTheBytesOfAPlainCairoFill) {
  // Move and Line take two floats from pts, Cubic six, Close none.
  struct Shape {
    const char* what;
    std::vector<DevicePath::Op> ops;
    std::vector<float> pts;
    Paint paint;
    Rect scissor;  // none when empty
  };
  using O = DevicePath::Op;
  const Color warm{0.9f, 0.5f, 0.1f, 0.8f}, cold{0.1f, 0.4f, 0.9f, 0.3f};
  const std::vector<O> tri{O::Move, O::Line, O::Line, O::Close};
  const std::vector<O> box{O::Move, O::Line, O::Line, O::Line, O::Close};
  // An annulus piece: outer curve, line in, inner curve back, as the memory map's sectors.
  const std::vector<O> sector{O::Move, O::Cubic, O::Line, O::Cubic, O::Close};
  // Eight points: the move, three for the first curve, the line's end and three for the second
  // curve.
  const std::vector<float> sectorPts{70, 10, 95, 12, 112, 30, 118, 52, 96, 52, 92, 38, 82, 30, 70, 28};
  const Shape shapes[] = {
      {"triangle, linear", tri, {10.3f, 8.7f, 60.2f, 20.1f, 25.5f, 70.9f}, Canvas::linearGradient(10, 10, 60, 60, warm, cold), {}},
      {"triangle, radial", tri, {12, 80, 58, 118, 5, 119}, Canvas::radialGradient(30, 100, 4, 25, cold, warm), {}},
      {"sector, radial", sector, sectorPts, Canvas::radialGradient(70, 60, 20, 50, warm, cold), {}},
      {"sector, slanted linear", sector, {70, 60, 95, 62, 112, 80, 118, 102, 96, 102, 92, 88, 82, 80, 70, 78},
       Canvas::linearGradient(70, 60, 118, 102, cold, warm), {}},
      {"sector, vertical linear", sector, {5, 20, 30, 22, 47, 40, 53, 62, 31, 62, 27, 48, 17, 40, 5, 38},
       Canvas::linearGradient(0, 21, 0, 60, warm, cold), {}},
      {"box between pixels", box, {64.5f, 105.25f, 64.5f, 118.75f, 110.5f, 118.75f, 110.5f, 105.25f},
       Canvas::linearGradient(0, 105, 0, 119, warm, cold), {}},
      {"cut by a clip", tri, {20, 20, 110, 30, 40, 110}, Canvas::radialGradient(60, 60, 5, 60, cold, warm),
       {30.5f, 25.25f, 40, 50}},
      {"inside a clip", tri, {22, 52, 40, 58, 30, 70}, Canvas::radialGradient(30, 60, 2, 12, warm, cold),
       {15.5f, 45.5f, 40, 40}},
  };
  // Builds the Cairo pattern that matches a Paint: inner colour at stop 0, outer at stop 1, padded
  // past both ends; the pattern is released once the context holds it as the source.
  const auto source = [](cairo_t* cr, const Paint& p) {
    cairo_pattern_t* pat = p.kind == Paint::Kind::Linear ? cairo_pattern_create_linear(p.x0, p.y0, p.x1, p.y1)
                                                         : cairo_pattern_create_radial(p.x0, p.y0, p.r0, p.x1, p.y1, p.r1);
    cairo_pattern_add_color_stop_rgba(pat, 0, p.inner.r, p.inner.g, p.inner.b, p.inner.a);
    cairo_pattern_add_color_stop_rgba(pat, 1, p.outer.r, p.outer.g, p.outer.b, p.outer.a);
    cairo_pattern_set_extend(pat, CAIRO_EXTEND_PAD);
    cairo_set_source(cr, pat);
    cairo_pattern_destroy(pat);
  };
  const Color ground{0.2f, 0.25f, 0.3f, 1};

  CairoCanvas c;
  c.beginFrame(128, 128);
  c.clear(ground);
  // The reference is a 128 by 128 ARGB32 image; byte equality requires the canvas to rasterise
  // with this tolerance and fast antialiasing.
  cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 128, 128);
  cairo_t* cr = cairo_create(ref);
  cairo_set_tolerance(cr, 0.25);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_FAST);
  cairo_set_source_rgba(cr, ground.r, ground.g, ground.b, ground.a);
  // The ground is painted with SOURCE so it replaces the surface contents, as clear does; shapes
  // then blend with OVER.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // Both sides draw the shapes in the same order, so overlapping shapes blend over the same
  // pixels.
  for (const Shape& sh : shapes) {
    const bool clipped = sh.scissor.w > 0;
    // save and restore keep one shape's scissor from reaching the next.
    c.save();
    if (clipped) c.intersectScissor(sh.scissor.x, sh.scissor.y, sh.scissor.w, sh.scissor.h);
    c.beginPath();
    const float* p = sh.pts.data();
    for (O op : sh.ops) {
      // p moves on by the floats each op used, so points and ops must stay in step.
      if (op == O::Move) c.moveTo(p[0], p[1]), p += 2;
      else if (op == O::Line) c.lineTo(p[0], p[1]), p += 2;
      else if (op == O::Cubic) c.bezierTo(p[0], p[1], p[2], p[3], p[4], p[5]), p += 6;
      else c.closePath();
    }
    c.fillPaint(sh.paint);
    c.fill();
    c.restore();

    cairo_save(cr);
    if (clipped) {
      cairo_rectangle(cr, sh.scissor.x, sh.scissor.y, sh.scissor.w, sh.scissor.h);
      cairo_clip(cr);
    }
    cairo_new_path(cr);
    p = sh.pts.data();
    for (O op : sh.ops) {
      if (op == O::Move) cairo_move_to(cr, p[0], p[1]), p += 2;
      else if (op == O::Line) cairo_line_to(cr, p[0], p[1]), p += 2;
      else if (op == O::Cubic) cairo_curve_to(cr, p[0], p[1], p[2], p[3], p[4], p[5]), p += 6;
      else cairo_close_path(cr);
    }
    source(cr, sh.paint);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  c.endFrame();
  // Pending drawing is flushed before the image data is read.
  cairo_surface_flush(ref);
  // Equal strides make the whole-buffer, byte-by-byte comparison valid.
  ASSERT_EQ(c.stride(), cairo_image_surface_get_stride(ref));
  const uint8_t* want = cairo_image_surface_get_data(ref);
  size_t differing = 0;
  // Every byte counts, padding included, over stride times 128 rows.
  for (size_t i = 0; i < static_cast<size_t>(c.stride()) * 128; ++i) differing += c.pixels()[i] != want[i] ? 1 : 0;
  EXPECT_EQ(differing, 0u);
  cairo_destroy(cr);
  cairo_surface_destroy(ref);
}

TEST(CairoCanvas, ClearOutsideAFramePaintsAtOnce) {
  CairoCanvas c;
  c.beginFrame(20, 20);
  c.endFrame();
  // Called after endFrame, clear paints the buffer at once rather than waiting for a frame.
  c.clear(Color::rgba8(0, 90, 0));
  expectPixel(c, 10, 10, 0, 90, 0);
}

}  // namespace
}  // namespace quillimore::gfx
