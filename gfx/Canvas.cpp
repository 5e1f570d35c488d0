// Canvas: state stack, path building and text layout shared by every backend.
#include "gfx/Canvas.h"

#include <algorithm>
#include <cmath>

namespace quillimore::gfx {

namespace {
constexpr float kPi = 3.14159265358979323846f;
// Cubic control distance for a quarter circle.
constexpr float kKappa90 = 0.5522847493f;
}  // namespace

// Geometric mean of the two scale factors, used wherever one length must stand for both axes: sx 2
// and sy 8 give 4.
float Xform::averageScale() const { return std::sqrt(std::fabs(sx * sy)); }

// Width and height are not used here. A ratio that is not above zero, NaN included, becomes 1. The
// stack restarts with one default state whose transform maps units to pixels, so at ratio 2 the
// point (3, 4) lands on pixel (6, 8).
void Canvas::beginFrame(float, float, float pixelRatio) {
  pixelRatio_ = pixelRatio > 0 ? pixelRatio : 1;
  states_.assign(1, CanvasState{});
  states_.back().xform = Xform{pixelRatio_, pixelRatio_, 0, 0};
  path_.clear();
  calls_.clear();
}

// onSave runs even when the stack is full and no copy is pushed.
void Canvas::save() {
  // Bounded like the kit's own stack, so unbalanced calls cannot grow without limit.
  if (states_.size() < 64) states_.push_back(states_.back());
  onSave();
}

// The bottom state is never popped, and onRestore runs whether or not anything was.
void Canvas::restore() {
  if (states_.size() > 1) states_.pop_back();
  onRestore();
}

// The offset is in current units, scaled by the current scale: with sx 2, translate(5, 0) adds 10
// to tx. The transform holds only scale and offset, with no rotation or shear.
void Canvas::translate(float x, float y) {
  Xform& t = st().xform;
  t.tx += t.sx * x;
  t.ty += t.sy * y;
}

// tx and ty are left alone, so scaling happens about the current origin and later offsets are
// scaled with it.
void Canvas::scale(float x, float y) {
  Xform& t = st().xform;
  t.sx *= x;
  t.sy *= y;
}

// Negative sizes count as zero. The corners are swapped after mapping so a negative scale still
// gives x0 ≤ x1. An empty intersection leaves a zero-size scissor rather than no scissor, so
// nothing is drawn.
void Canvas::intersectScissor(float x, float y, float w, float h) {
  const Xform& t = st().xform;
  float x0 = t.x(x), x1 = t.x(x + std::max(0.0f, w));
  float y0 = t.y(y), y1 = t.y(y + std::max(0.0f, h));
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  CanvasState& s = st();
  if (s.scissored) {
    x0 = std::max(x0, s.scissor.x);
    y0 = std::max(y0, s.scissor.y);
    x1 = std::min(x1, s.scissor.x + s.scissor.w);
    y1 = std::min(y1, s.scissor.y + s.scissor.h);
  }
  s.scissored = true;
  s.scissor = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  onScissor();
}

void Canvas::resetScissor() {
  st().scissored = false;
  st().scissor = {};
  onScissor();
}

void Canvas::beginPath() {
  path_.clear();
  calls_.clear();
}

// Arguments are copied in call order; slots past the last argument keep the zero values set by {}.
void Canvas::note(PathCall::Kind k, std::initializer_list<float> args) {
  PathCall c{k, {}};
  size_t i = 0;
  for (float a : args) c.a[i++] = a;
  calls_.push_back(c);
}

// The device path stores the transformed point, but the current point is kept in canvas units
// because quadTo builds its controls from it before transforming.
void Canvas::devPoint(DevicePath::Op op, float x, float y) {
  const Xform& t = st().xform;
  path_.ops.push_back(op);
  path_.pts.insert(path_.pts.end(), {t.x(x), t.y(y)});
  curX_ = x;
  curY_ = y;
}

void Canvas::devCubic(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  const Xform& t = st().xform;
  path_.ops.push_back(DevicePath::Cubic);
  path_.pts.insert(path_.pts.end(), {t.x(c1x), t.y(c1y), t.x(c2x), t.y(c2y), t.x(x), t.y(y)});
  curX_ = x;
  curY_ = y;
}

void Canvas::moveTo(float x, float y) {
  note(PathCall::MoveTo, {x, y});
  devMove(x, y);
}

void Canvas::lineTo(float x, float y) {
  note(PathCall::LineTo, {x, y});
  // A line into an empty path only starts it.
  if (path_.empty()) devMove(x, y);
  else devLine(x, y);
}

// On an empty path the control becomes the start point. From (0, 0) with control (3, 3) to (6, 0),
// the cubic controls are (2, 2) and (4, 2).
void Canvas::quadTo(float cx, float cy, float x, float y) {
  note(PathCall::QuadTo, {cx, cy, x, y});
  if (path_.empty()) devMove(cx, cy);
  const float x0 = curX_, y0 = curY_;
  // A quadratic is the cubic with its controls two thirds of the way to the quadratic's control.
  devCubic(x0 + 2.0f / 3.0f * (cx - x0), y0 + 2.0f / 3.0f * (cy - y0), x + 2.0f / 3.0f * (cx - x),
           y + 2.0f / 3.0f * (cy - y), x, y);
}

void Canvas::bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
  note(PathCall::BezierTo, {c1x, c1y, c2x, c2y, x, y});
  // On an empty path the curve starts at its first control.
  if (path_.empty()) devMove(c1x, c1y);
  devCubic(c1x, c1y, c2x, c2y, x, y);
}

void Canvas::arc(float cx, float cy, float r, float a0, float a1, ArcDir dir) {
  note(PathCall::Arc, {cx, cy, r, a0, a1, static_cast<float>(dir)});
  // The sweep is normalised to the direction asked for; a full turn or more is one circle.
  float da = a1 - a0;
  // A clockwise sweep is made positive: a0 0 and a1 −π/2 give 3π/2. A counter-clockwise sweep is
  // made negative.
  if (dir == ArcDir::Cw) {
    if (std::fabs(da) >= 2 * kPi) da = 2 * kPi;
    else while (da < 0) da += 2 * kPi;
  } else {
    if (std::fabs(da) >= 2 * kPi) da = -2 * kPi;
    else while (da > 0) da -= 2 * kPi;
  }
  // One cubic per quarter turn, rounded and at least one: a sweep of 3π/2 gives 3.0 + 0.5, so 3
  // segments, and a full circle gives 4.
  const int ndivs = std::max(1, std::min(static_cast<int>(std::fabs(da) / (kPi * 0.5f) + 0.5f), 5));
  const float hda = (da / static_cast<float>(ndivs)) / 2.0f;
  // Control-arm length per unit radius for a segment of 2·hda. A quarter segment gives about
  // 0.5523, matching kKappa90. A zero sweep divides by sin 0, and the arm is then zeroed.
  float kappa = std::fabs(4.0f / 3.0f * (1.0f - std::cos(hda)) / std::sin(hda));
  if (!std::isfinite(kappa)) kappa = 0;
  // (−dy, dx) points toward rising angle, so a counter-clockwise sweep needs the arms reversed.
  if (dir == ArcDir::Ccw) kappa = -kappa;
  float px = 0, py = 0, ptx = 0, pty = 0;
  for (int i = 0; i <= ndivs; ++i) {
    const float a = a0 + da * (static_cast<float>(i) / static_cast<float>(ndivs));
    const float dx = std::cos(a), dy = std::sin(a);
    const float x = cx + dx * r, y = cy + dy * r;
    const float tx = -dy * r * kappa, ty = dx * r * kappa;
    if (i == 0) {
      // The arc joins what is already there with a line from the current point; on an empty path
      // it starts there instead.
      if (path_.empty()) devMove(x, y);
      else devLine(x, y);
    } else {
      // Each segment leaves the previous point along its tangent and arrives at this point against
      // its own tangent.
      devCubic(px + ptx, py + pty, x - tx, y - ty, x, y);
    }
    px = x;
    py = y;
    ptx = tx;
    pty = ty;
  }
}

// Always opens a new closed subpath at the left of the circle, made of four quarter cubics,
// whatever the path held.
void Canvas::circle(float cx, float cy, float r) {
  note(PathCall::Circle, {cx, cy, r});
  const float k = r * kKappa90;
  devMove(cx - r, cy);
  devCubic(cx - r, cy + k, cx - k, cy + r, cx, cy + r);
  devCubic(cx + k, cy + r, cx + r, cy + k, cx + r, cy);
  devCubic(cx + r, cy - k, cx + k, cy - r, cx, cy - r);
  devCubic(cx - k, cy - r, cx - r, cy - k, cx - r, cy);
  path_.ops.push_back(DevicePath::Close);
}

// Always opens a new closed subpath, going down the left edge first.
void Canvas::rect(float x, float y, float w, float h) {
  note(PathCall::Rect, {x, y, w, h});
  devMove(x, y);
  devLine(x, y + h);
  devLine(x + w, y + h);
  devLine(x + w, y);
  path_.ops.push_back(DevicePath::Close);
}

void Canvas::roundedRect(float x, float y, float w, float h, float r) {
  note(PathCall::RoundedRect, {x, y, w, h, r});
  // The radius never exceeds half of the smaller side (a 3-high bar with radius 2 is a capsule);
  // a radius under 0.1 after that, a zero-width bar included, gives a plain rectangle.
  r = std::min(r, std::min(std::fabs(w), std::fabs(h)) * 0.5f);
  if (r < 0.1f) {
    devMove(x, y);
    devLine(x, y + h);
    devLine(x + w, y + h);
    devLine(x + w, y);
    path_.ops.push_back(DevicePath::Close);
    return;
  }
  // The corner offsets take the signs of w and h, so corners curve inward for negative sizes.
  const float rx = r * (w < 0 ? -1.0f : 1.0f);
  const float ry = r * (h < 0 ? -1.0f : 1.0f);
  // Each control lies kappa·r from its tangent point toward the corner, that is (1 − kappa)·r from
  // the side's end.
  const float k = 1 - kKappa90;
  devMove(x, y + ry);
  devLine(x, y + h - ry);
  devCubic(x, y + h - ry * k, x + rx * k, y + h, x + rx, y + h);
  devLine(x + w - rx, y + h);
  devCubic(x + w - rx * k, y + h, x + w, y + h - ry * k, x + w, y + h - ry);
  devLine(x + w, y + ry);
  devCubic(x + w, y + ry * k, x + w - rx * k, y, x + w - rx, y);
  devLine(x + rx, y);
  devCubic(x + rx * k, y, x, y + ry * k, x, y + ry);
  path_.ops.push_back(DevicePath::Close);
}

void Canvas::closePath() {
  note(PathCall::Close, {});
  // The call is recorded even on an empty path, but no Close op is added to it.
  if (!path_.empty()) path_.ops.push_back(DevicePath::Close);
}

void Canvas::fillColor(Color c) { st().fill = Paint::solid(c); }
void Canvas::strokeColor(Color c) { st().stroke = Paint::solid(c); }

// Gradients are fixed when set: endpoints are mapped now and radii scaled by the average scale, so
// at ratio 2 a radius of 5 becomes 10. Later transform changes leave them alone.
Paint Canvas::toDevice(const Paint& p) const {
  if (p.kind == Paint::Kind::Solid) return p;
  const Xform& t = states_.back().xform;
  Paint d = p;
  d.x0 = t.x(p.x0);
  d.y0 = t.y(p.y0);
  d.x1 = t.x(p.x1);
  d.y1 = t.y(p.y1);
  const float s = t.averageScale();
  d.r0 = p.r0 * s;
  d.r1 = p.r1 * s;
  return d;
}

// Gradients are taken in the canvas units in force when they are set as the fill or stroke.
void Canvas::fillPaint(const Paint& p) { st().fill = toDevice(p); }
void Canvas::strokePaint(const Paint& p) { st().stroke = toDevice(p); }
void Canvas::strokeWidth(float w) { st().strokeWidth = w; }
void Canvas::lineCap(LineCap c) { st().cap = c; }
void Canvas::lineJoin(LineJoin j) { st().join = j; }

Paint Canvas::linearGradient(float sx, float sy, float ex, float ey, Color inner, Color outer) {
  Paint p{Paint::Kind::Linear, inner, outer};
  p.x0 = sx;
  p.y0 = sy;
  p.x1 = ex;
  p.y1 = ey;
  return p;
}

Paint Canvas::radialGradient(float cx, float cy, float innerR, float outerR, Color inner, Color outer) {
  Paint p{Paint::Kind::Radial, inner, outer};
  // Inner and outer circles share one centre.
  p.x0 = p.x1 = cx;
  p.y0 = p.y1 = cy;
  p.r0 = innerR;
  p.r1 = outerR;
  return p;
}

void Canvas::fill() {
  // The path is kept after drawing, so the same path can be filled and then stroked.
  if (!path_.empty()) renderFill(path_, state());
}

void Canvas::stroke() {
  if (!path_.empty()) renderStroke(path_, state());
}

int Canvas::createFontMem(std::string_view name, const uint8_t* data, size_t size) {
  return fonts_.add(name, data, size);
}

void Canvas::fontFaceId(int id) { st().font = id; }
void Canvas::fontSize(float size) { st().fontSize = size; }
void Canvas::textLetterSpacing(float spacing) { st().letterSpacing = spacing; }
void Canvas::textAlign(int align) { st().align = align; }

// Without a face, bounds and advance are zero. Bounds are in canvas units, untransformed and
// unaligned; the vertical extent comes from ascender and descender relative to y.
float Canvas::textBounds(float x, float y, std::string_view s, float* bounds) {
  const FontFace* f = fonts_.face(state().font);
  if (!f) {
    if (bounds) bounds[0] = bounds[1] = bounds[2] = bounds[3] = 0;
    return 0;
  }
  const float em = FontLibrary::emForSize(*f, state().fontSize);
  const float unit = em / f->unitsPerEm;
  float adv = 0;
  size_t i = 0;
  uint32_t cp = 0;
  while (i < s.size())
    if (nextCodepoint(s, i, cp)) adv += fonts_.glyph(*f, cp).advance * unit + state().letterSpacing;
  if (bounds) {
    bounds[0] = x;
    bounds[2] = x + adv;
    bounds[1] = y - f->ascender * unit;
    bounds[3] = y - f->descender * unit;
  }
  return adv;
}

float Canvas::text(float x, float y, std::string_view s) {
  const FontFace* f = fonts_.face(state().font);
  // Returns x unchanged when there is no face or nothing to draw.
  if (!f || s.empty()) return x;
  const CanvasState& cs = state();
  const float em = FontLibrary::emForSize(*f, cs.fontSize);
  const float unit = em / f->unitsPerEm;
  const float width = textBounds(0, 0, s);
  // The width is measured first so the start can be shifted: width 40 centred moves x back by 20.
  if (cs.align & kAlignCenter) x -= width * 0.5f;
  else if (cs.align & kAlignRight) x -= width;
  if (cs.align & kAlignMiddle) y += FontLibrary::middleToBaseline(*f, cs.fontSize);
  else if (cs.align & kAlignTop) y += f->ascender * unit;
  else if (cs.align & kAlignBottom) y += f->descender * unit;

  const Xform& t = cs.xform;
  run_.face = f;
  // Glyph size in device pixels: em 12 at ratio 2 gives 24.
  run_.emDevice = em * t.averageScale();
  run_.glyphs.clear();
  run_.xy.clear();
  float pen = x;
  size_t i = 0;
  uint32_t cp = 0;
  while (i < s.size()) {
    if (!nextCodepoint(s, i, cp)) continue;
    const FontFace::Glyph g = fonts_.glyph(*f, cp);
    run_.glyphs.push_back(g.index);
    run_.xy.push_back(t.x(pen));
    run_.xy.push_back(t.y(y));
    pen += g.advance * unit + cs.letterSpacing;
  }
  if (!run_.glyphs.empty()) renderText(run_, cs, x, y, s);
  // The pen ends in canvas units after alignment, just past the last glyph's advance and spacing.
  return pen;
}

}  // namespace quillimore::gfx
