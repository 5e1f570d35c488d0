// Footprints decide whether a still drawing may go to the cached layer next to a live one: they
// must never say two drawings are apart when they share a pixel, and should see that a knob's cap
// lies clear of its value arc although their boxes meet.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "gfx/CairoCanvas.h"
#include "gfx/Footprint.h"

namespace quillimore::gfx {
namespace {

// Catches the device paths a Canvas hands its backend, into a draw list.
class PathCatcher final : public Canvas {
 public:
  // Ops arrive in canvas call order. The caller resets the list to the buffer's pixel size before
  // drawing.
  DrawList list;

 protected:
  void renderFill(const DevicePath& path, const CanvasState& st) override { list.addFill(path, st); }
  void renderStroke(const DevicePath& path, const CanvasState& st) override {
    // The list gets the stroke width scaled by the transform's average scale, not the width as set
    // in canvas units.
    list.addStroke(path, st, st.strokeWidth * st.xform.averageScale());
  }
  // Text is dropped, so only paths reach the list.
  void renderText(const GlyphRun&, const CanvasState&, float, float, std::string_view) override {}
};

using Shape = std::function<void(Canvas&)>;

// Both the Cairo render and the catcher run at two pixels per unit, so an 80 × 80 canvas is 160 ×
// 160 pixels. That is why the catcher's list is reset to 160.
const float kScale = 2;

// The pixels a shape paints, alone on black.
std::vector<bool> painted(const Shape& shape) {
  // Renders the shape alone on black and marks each pixel with any red, row by row, at index y ×
  // width + x.
  CairoCanvas c;
  c.beginFrame(80, 80, kScale);
  c.clear({0, 0, 0, 1});
  shape(c);
  c.endFrame();
  std::vector<bool> out(static_cast<size_t>(c.pixelWidth() * c.pixelHeight()));
  for (int y = 0; y < c.pixelHeight(); ++y)
    for (int x = 0; x < c.pixelWidth(); ++x) out[static_cast<size_t>(y * c.pixelWidth() + x)] = c.pixel(x, y).r > 0;
  return out;
}

// The shape's only fill or stroke is the last op in the list. The list goes to the caller's keep,
// and the footprint is built from that op.
Footprint footprint(const Shape& shape, DrawList& keep) {
  PathCatcher c;
  c.beginFrame(80, 80, kScale);
  c.list.reset(160, 160);
  shape(c);
  keep = c.list;
  Footprint f;
  EXPECT_TRUE(f.build(keep, keep.ops().back()));
  return f;
}

// Each maker below returns a shape that draws one white path with a single fill or stroke.
Shape circleFill(float cx, float cy, float r) {
  return [=](Canvas& c) {
    c.beginPath();
    c.circle(cx, cy, r);
    c.fillColor({1, 1, 1, 1});
    c.fill();
  };
}
Shape arcStroke(float cx, float cy, float r, float a0, float a1, float w) {
  return [=](Canvas& c) {
    c.beginPath();
    c.arc(cx, cy, r, a0, a1, ArcDir::Cw);
    c.strokeColor({1, 1, 1, 1});
    c.strokeWidth(w);
    c.lineCap(LineCap::Round);
    c.stroke();
  };
}
Shape rectFill(float x, float y, float w, float h) {
  return [=](Canvas& c) {
    c.beginPath();
    c.rect(x, y, w, h);
    c.fillColor({1, 1, 1, 1});
    c.fill();
  };
}
Shape rectStroke(float x, float y, float w, float h, float lw) {
  return [=](Canvas& c) {
    c.beginPath();
    c.rect(x, y, w, h);
    c.strokeColor({1, 1, 1, 1});
    c.strokeWidth(lw);
    c.stroke();
  };
}
Shape triangle(float x0, float y0, float x1, float y1, float x2, float y2) {
  return [=](Canvas& c) {
    c.beginPath();
    c.moveTo(x0, y0);
    c.lineTo(x1, y1);
    c.lineTo(x2, y2);
    c.closePath();
    c.fillColor({1, 1, 1, 1});
    c.fill();
  };
}

TEST(Footprint, NeverMissesASharedPixel) {
  struct Case {
    const char* what;
    Shape a, b;
  };
  // Cap 11.93 against an arc of radius 16.23 and width 3, whose inner edge is at 14.73, leaves a
  // gap of about 2.8 units. At 14.9 the cap crosses that edge. The keys' gap is one unit, from 27
  // to the stroke's outer edge at 28.
  const Case cases[] = {
      {"cap inside the value arc", circleFill(40, 40, 11.93f), arcStroke(40, 40, 16.23f, -3.84f, 0.7f, 3)},
      {"cap grown into the arc", circleFill(40, 40, 14.9f), arcStroke(40, 40, 16.23f, -3.84f, 0.7f, 3)},
      {"neighbouring keys", rectFill(10, 10, 17, 39), rectStroke(28.5f, 10.5f, 16, 38, 1)},
      {"keys touching", rectFill(10, 10, 18.3f, 39), rectStroke(28.5f, 10.5f, 16, 38, 1)},
      {"triangle beside a circle", triangle(5, 70, 30, 70, 30, 45), circleFill(50, 50, 12)},
      {"triangle touching a circle", triangle(5, 70, 40, 70, 40, 35), circleFill(50, 50, 12)},
      {"ring around a dot", circleFill(40, 40, 3), arcStroke(40, 40, 20, 0, 6.28f, 2)},
      {"two arcs crossing", arcStroke(30, 40, 15, -3.0f, 0.5f, 2), arcStroke(50, 40, 15, -3.0f, 0.5f, 2)},
      {"two strokes apart", rectStroke(5, 5, 20, 20, 1), rectStroke(40, 40, 20, 20, 1)},
  };
  for (const Case& c : cases) {
    const std::vector<bool> pa = painted(c.a), pb = painted(c.b);
    bool shared = false;
    for (size_t i = 0; i < pa.size(); ++i) shared = shared || (pa[i] && pb[i]);
    DrawList la, lb;
    const Footprint fa = footprint(c.a, la), fb = footprint(c.b, lb);
    // Only pairs that really share a pixel are checked here, and overlap must hold in both
    // directions.
    if (shared) {
      EXPECT_TRUE(fa.overlaps(fb)) << c.what;
      EXPECT_TRUE(fb.overlaps(fa)) << c.what;
    }
  }
  // What the footprints are for: boxes that meet, pixels that do not.
  DrawList la, lb;
  // These three pairs share no pixel: cap and arc, the keys one unit apart, and the triangle
  // beside the circle.
  EXPECT_FALSE(footprint(cases[0].a, la).overlaps(footprint(cases[0].b, lb)));
  EXPECT_FALSE(footprint(cases[2].a, la).overlaps(footprint(cases[2].b, lb)));
  EXPECT_FALSE(footprint(cases[4].a, la).overlaps(footprint(cases[4].b, lb)));
}

TEST(Footprint, TextAndClearsHaveNone) {
  DrawList list;
  list.reset(10, 10);
  list.addClear({0, 0, 0, 1});
  Footprint f;
  // A clear has no path, so no footprint can be built from it.
  EXPECT_FALSE(f.build(list, list.ops().front()));
}

}  // namespace
}  // namespace quillimore::gfx
