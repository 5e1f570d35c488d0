// DrawList: recording, bounds, occlusion by opaque rectangles and the difference of two frames.
#include "gfx/DrawList.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace quillimore::gfx {

namespace {

constexpr uint64_t kFnvBasis = 1469598103934665603ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

// FNV-style, a 64-bit word at a time: only a quick filter before the exact comparison.
uint64_t mix(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * kFnvPrime;
    h ^= h >> 29;
  }
  for (; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

template <class T>
bool sameBytes(const T* a, const T* b, size_t n) {
  return n == 0 || std::memcmp(a, b, n * sizeof(T)) == 0;
}

bool opaque(const Paint& p) {
  // Gradients interpolate between their two colours, so two opaque ends give an opaque ramp.
  return p.inner.a >= 1 && (p.kind == Paint::Kind::Solid || p.outer.a >= 1);
}

bool whole(float v) { return v == std::floor(v); }

// Whole pixels around v, kept a little beyond 0..limit: coordinates far off the surface (finite
// but huge) must not overflow the int conversion.
int pixelFloor(float v, int limit) {
  return static_cast<int>(std::floor(std::clamp(v, -2.0f, static_cast<float>(limit) + 2)));
}
int pixelCeil(float v, int limit) {
  return static_cast<int>(std::ceil(std::clamp(v, -2.0f, static_cast<float>(limit) + 2)));
}

}  // namespace

void DrawList::reset(int width, int height) {
  width_ = width;
  height_ = height;
  ops_.clear();
  pathOps_.clear();
  glyphs_.clear();
  pts_.clear();
}

DrawOp& DrawList::begin(DrawOp::Kind kind, const CanvasState& st, const Paint& paint) {
  DrawOp& op = ops_.emplace_back();
  op.kind = kind;
  op.paint = paint;
  op.scissored = st.scissored;
  if (st.scissored) op.scissor = st.scissor;
  op.still = st.still;
  op.pathBegin = static_cast<uint32_t>(kind == DrawOp::Kind::Text ? glyphs_.size() : pathOps_.size());
  op.ptBegin = static_cast<uint32_t>(pts_.size());
  return op;
}

// Bounds in device pixels, widened by a pixel for anti-aliasing and cut to the scissor and surface;
// the hash covers everything that decides the op's pixels.
void DrawList::finish(DrawOp& op, float minX, float minY, float maxX, float maxY) {
  const auto clip = [&](PixelBox b) {
    if (op.scissored) {
      b.x0 = std::max(b.x0, pixelFloor(op.scissor.x, width_));
      b.y0 = std::max(b.y0, pixelFloor(op.scissor.y, height_));
      b.x1 = std::min(b.x1, pixelCeil(op.scissor.x + op.scissor.w, width_));
      b.y1 = std::min(b.y1, pixelCeil(op.scissor.y + op.scissor.h, height_));
    }
    b.x0 = std::max(b.x0, 0);
    b.y0 = std::max(b.y0, 0);
    b.x1 = std::min(b.x1, width_);
    b.y1 = std::min(b.y1, height_);
    return b;
  };
  const PixelBox core{pixelFloor(minX, width_), pixelFloor(minY, height_), pixelCeil(maxX, width_),
                      pixelCeil(maxY, height_)};
  op.core = clip(core);
  op.box = clip({core.x0 - 1, core.y0 - 1, core.x1 + 1, core.y1 + 1});

  uint64_t h = kFnvBasis;
  const uint8_t head[4] = {static_cast<uint8_t>(op.kind), static_cast<uint8_t>(op.cap), static_cast<uint8_t>(op.join),
                           static_cast<uint8_t>(op.scissored)};
  h = mix(h, head, sizeof head);
  h = mix(h, &op.paint, sizeof op.paint);
  h = mix(h, &op.width, sizeof op.width);
  h = mix(h, &op.scissor, sizeof op.scissor);
  h = mix(h, &op.face, sizeof op.face);
  h = mix(h, &op.em, sizeof op.em);
  if (op.kind == DrawOp::Kind::Text) h = mix(h, glyphs(op), op.pathCount * sizeof(uint32_t));
  else h = mix(h, pathOps(op), op.pathCount * sizeof(DevicePath::Op));
  op.hash = mix(h, points(op), op.ptCount * sizeof(float));
}

namespace {
void bounds(const float* p, size_t n, float& minX, float& minY, float& maxX, float& maxY) {
  minX = minY = INFINITY;
  maxX = maxY = -INFINITY;
  for (size_t i = 0; i + 1 < n; i += 2) {
    minX = std::min(minX, p[i]);
    maxX = std::max(maxX, p[i]);
    minY = std::min(minY, p[i + 1]);
    maxY = std::max(maxY, p[i + 1]);
  }
}
}  // namespace

void DrawList::addFill(const DevicePath& path, const CanvasState& st) {
  DrawOp& op = begin(DrawOp::Kind::Fill, st, st.fill);
  pathOps_.insert(pathOps_.end(), path.ops.begin(), path.ops.end());
  pts_.insert(pts_.end(), path.pts.begin(), path.pts.end());
  op.pathCount = static_cast<uint32_t>(path.ops.size());
  op.ptCount = static_cast<uint32_t>(path.pts.size());
  float x0, y0, x1, y1;
  bounds(path.pts.data(), path.pts.size(), x0, y0, x1, y1);
  finish(op, x0, y0, x1, y1);

  // A rectangle on whole pixels is filled with full coverage inside and none outside; an edge
  // outside the surface may fall anywhere (a frame at scale 1.1 overshoots by a fraction).
  using O = DevicePath::Op;
  const std::vector<O>& o = path.ops;
  if (!st.scissored && opaque(op.paint) && o.size() == 5 && o[0] == O::Move && o[1] == O::Line && o[2] == O::Line &&
      o[3] == O::Line && o[4] == O::Close) {
    bool aligned = true;
    for (size_t i = 0; i < 8; i += 2) {
      const float x = path.pts[i], y = path.pts[i + 1];
      const bool xEdge = whole(x) || x <= 0 || x >= static_cast<float>(width_);
      const bool yEdge = whole(y) || y <= 0 || y >= static_cast<float>(height_);
      aligned = aligned && xEdge && yEdge && (x == x0 || x == x1) && (y == y0 || y == y1);
    }
    // Four corners on two xs and two ys, each corner once: an axis-aligned rectangle.
    const auto corner = [&](size_t i) { return (path.pts[2 * i] == x1 ? 1 : 0) + (path.pts[2 * i + 1] == y1 ? 2 : 0); };
    const int mask = (1 << corner(0)) | (1 << corner(1)) | (1 << corner(2)) | (1 << corner(3));
    if (aligned && mask == 15 && x1 > x0 && y1 > y0) {
      op.opaqueRect = true;
      op.rect = {std::max(0, pixelFloor(x0, width_)), std::max(0, pixelFloor(y0, height_)),
                 std::min(width_, pixelCeil(x1, width_)), std::min(height_, pixelCeil(y1, height_))};
    }
  }
}

namespace {

constexpr float kMiterLimit = 10;  // the stroke's miter limit (the backend sets the same)

// Miter length over half the width where two directions meet, turning by the angle between them:
// 1 / cos(turn / 2). Past the miter limit the corner is bevelled, within half the width; the limit
// itself is returned then, which bounds both.
float miterRatio(float ax, float ay, float bx, float by) {
  const float la = std::hypot(ax, ay), lb = std::hypot(bx, by);
  if (!(la > 0) || !(lb > 0)) return 1;
  const float cosTurn = std::clamp((ax * bx + ay * by) / (la * lb), -1.0f, 1.0f);
  const float halfCos = std::sqrt((1 + cosTurn) / 2);  // cos(turn / 2)
  return halfCos * kMiterLimit > 1 ? std::min(kMiterLimit, 1 / halfCos) : kMiterLimit;
}

}  // namespace

// The longest miter of a path's corners, as a ratio to half the stroke width. A cubic's direction
// stays within the cone of its control legs, so the corners its flattening makes turn no more than
// the widest angle between two of them.
float DrawList::longestMiter(const DevicePath& path) {
  return longestMiter(path.ops.data(), path.ops.size(), path.pts.data());
}

float DrawList::longestMiter(const DevicePath::Op* ops, size_t count, const float* p) {
  float worst = 1;
  float cx = 0, cy = 0;          // current point
  float sx = 0, sy = 0;          // subpath start
  float inX = 0, inY = 0;        // direction arriving at the current point (0, 0: none yet)
  float firstX = 0, firstY = 0;  // the subpath's first direction, for the corner a close makes
  auto turn = [&](float dx, float dy) {
    if (dx == 0 && dy == 0) return;
    if (inX != 0 || inY != 0) worst = std::max(worst, miterRatio(inX, inY, dx, dy));
    else firstX = dx, firstY = dy;
  };
  for (size_t i = 0; i < count; ++i) {
    switch (ops[i]) {
      case DevicePath::Move:
        cx = sx = p[0], cy = sy = p[1];
        inX = inY = firstX = firstY = 0;
        p += 2;
        break;
      case DevicePath::Line: {
        const float dx = p[0] - cx, dy = p[1] - cy;
        turn(dx, dy);
        if (dx != 0 || dy != 0) inX = dx, inY = dy;
        cx = p[0], cy = p[1];
        p += 2;
        break;
      }
      case DevicePath::Cubic: {
        const float legs[3][2] = {{p[0] - cx, p[1] - cy}, {p[2] - p[0], p[3] - p[1]}, {p[4] - p[2], p[5] - p[3]}};
        for (int a = 0; a < 3; ++a)
          for (int b = a + 1; b < 3; ++b)
            worst = std::max(worst, miterRatio(legs[a][0], legs[a][1], legs[b][0], legs[b][1]));
        for (const auto& leg : legs) {
          if (leg[0] == 0 && leg[1] == 0) continue;
          turn(leg[0], leg[1]);
          inX = leg[0], inY = leg[1];
        }
        cx = p[4], cy = p[5];
        p += 6;
        break;
      }
      case DevicePath::Close: {
        const float dx = sx - cx, dy = sy - cy;
        turn(dx, dy);
        if (dx != 0 || dy != 0) inX = dx, inY = dy;
        if (firstX != 0 || firstY != 0) turn(firstX, firstY);
        cx = sx, cy = sy;
        inX = inY = 0;
        break;
      }
    }
  }
  return worst;
}

void DrawList::addStroke(const DevicePath& path, const CanvasState& st, float deviceWidth) {
  DrawOp& op = begin(DrawOp::Kind::Stroke, st, st.stroke);
  op.width = deviceWidth;
  op.cap = st.cap;
  op.join = st.join;
  pathOps_.insert(pathOps_.end(), path.ops.begin(), path.ops.end());
  pts_.insert(pts_.end(), path.pts.begin(), path.pts.end());
  op.pathCount = static_cast<uint32_t>(path.ops.size());
  op.ptCount = static_cast<uint32_t>(path.pts.size());
  // How far the outline reaches past the path: half the width, times the longest miter at a
  // mitred corner, and √2 of it at a square cap.
  float reach = deviceWidth * 0.5f * (st.join == LineJoin::Miter ? longestMiter(path) : 1.0f);
  if (st.cap == LineCap::Square) reach *= 1.5f;
  float x0, y0, x1, y1;
  bounds(path.pts.data(), path.pts.size(), x0, y0, x1, y1);
  finish(op, x0 - reach, y0 - reach, x1 + reach, y1 + reach);
}

void DrawList::addText(const GlyphRun& run, const CanvasState& st, const PixelBox* ink) {
  DrawOp& op = begin(DrawOp::Kind::Text, st, st.fill);
  op.face = run.face;
  op.em = run.emDevice;
  glyphs_.insert(glyphs_.end(), run.glyphs.begin(), run.glyphs.end());
  pts_.insert(pts_.end(), run.xy.begin(), run.xy.end());
  op.pathCount = static_cast<uint32_t>(run.glyphs.size());
  op.ptCount = static_cast<uint32_t>(run.xy.size());
  if (ink) {
    finish(op, static_cast<float>(ink->x0), static_cast<float>(ink->y0), static_cast<float>(ink->x1),
           static_cast<float>(ink->y1));
    return;
  }
  // Glyph origins are on the baseline; every outline of the face lies within its bounding box
  // (font units, y up), placed at each origin. Without a face, a generous two ems all round.
  float x0, y0, x1, y1;
  bounds(run.xy.data(), run.xy.size(), x0, y0, x1, y1);
  const float em = run.emDevice;
  float left = 2 * em, right = 2 * em, up = 2 * em, down = 2 * em;
  if (run.face && run.face->face && run.face->unitsPerEm > 0) {
    const FT_BBox& b = run.face->face->bbox;
    const float unit = em / run.face->unitsPerEm;
    left = std::max(0.0f, -static_cast<float>(b.xMin) * unit);
    right = std::max(0.0f, static_cast<float>(b.xMax) * unit);
    up = std::max(0.0f, static_cast<float>(b.yMax) * unit);
    down = std::max(0.0f, -static_cast<float>(b.yMin) * unit);
  }
  finish(op, x0 - left - 1, y0 - up - 1, x1 + right + 1, y1 + down + 1);
}

void DrawList::addClear(Color c) {
  CanvasState st;
  DrawOp& op = begin(DrawOp::Kind::Clear, st, Paint::solid(c));
  finish(op, 0, 0, static_cast<float>(width_), static_cast<float>(height_));
  // Clearing replaces every pixel, whatever its alpha.
  op.opaqueRect = true;
  op.rect = {0, 0, width_, height_};
}

void DrawList::addCopy(const DrawList& from, size_t i) {
  DrawOp op = from.ops_[i];
  const bool text = op.kind == DrawOp::Kind::Text;
  op.pathBegin = static_cast<uint32_t>(text ? glyphs_.size() : pathOps_.size());
  op.ptBegin = static_cast<uint32_t>(pts_.size());
  if (text) glyphs_.insert(glyphs_.end(), from.glyphs(from.ops_[i]), from.glyphs(from.ops_[i]) + op.pathCount);
  else pathOps_.insert(pathOps_.end(), from.pathOps(from.ops_[i]), from.pathOps(from.ops_[i]) + op.pathCount);
  pts_.insert(pts_.end(), from.points(from.ops_[i]), from.points(from.ops_[i]) + op.ptCount);
  ops_.push_back(op);
}

bool DrawList::startsOpaque() const {
  if (ops_.empty()) return false;
  const DrawOp& op = ops_.front();
  const PixelBox all{0, 0, width_, height_};
  if (op.kind == DrawOp::Kind::Clear) return op.paint.inner.a >= 1;
  return op.kind == DrawOp::Kind::Fill && op.opaqueRect && op.rect.contains(all);
}

bool DrawList::same(const DrawOp& a, const DrawList& other, const DrawOp& b) const {
  if (a.hash != b.hash || a.kind != b.kind || a.pathCount != b.pathCount || a.ptCount != b.ptCount) return false;
  if (a.cap != b.cap || a.join != b.join || a.scissored != b.scissored || !(a.paint == b.paint) || a.width != b.width ||
      !(a.scissor == b.scissor) || a.face != b.face || a.em != b.em)
    return false;
  if (a.kind == DrawOp::Kind::Text) {
    if (!sameBytes(glyphs(a), other.glyphs(b), a.pathCount)) return false;
  } else if (!sameBytes(pathOps(a), other.pathOps(b), a.pathCount)) {
    return false;
  }
  return sameBytes(points(a), other.points(b), a.ptCount);
}

// Myers' shortest edit script between prev's ops and ours. Ops on the common subsequence keep
// their relative order, so wherever no removed or added op reaches, both frames lay the same ops
// in the same order on every pixel.
bool DrawList::damageSince(const DrawList& prev, size_t maxEdits, std::vector<PixelBox>& out) const {
  out.clear();
  if (prev.width_ != width_ || prev.height_ != height_) return false;
  const auto& a = prev.ops_;
  const auto& b = ops_;
  const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
  const int dmax = static_cast<int>(std::min<size_t>(maxEdits, static_cast<size_t>(n + m)));
  const int off = dmax + 1;
  std::vector<int> v(static_cast<size_t>(2 * dmax + 3), 0);
  std::vector<std::vector<int>> trace;
  auto eq = [&](int x, int y) { return prev.same(a[static_cast<size_t>(x)], *this, b[static_cast<size_t>(y)]); };
  int found = -1;
  for (int d = 0; d <= dmax && found < 0; ++d) {
    trace.push_back(v);
    for (int k = -d; k <= d; k += 2) {
      int x = (k == -d || (k != d && v[static_cast<size_t>(k - 1 + off)] < v[static_cast<size_t>(k + 1 + off)]))
                  ? v[static_cast<size_t>(k + 1 + off)]
                  : v[static_cast<size_t>(k - 1 + off)] + 1;
      int y = x - k;
      while (x < n && y < m && eq(x, y)) ++x, ++y;
      v[static_cast<size_t>(k + off)] = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  if (found < 0) return false;
  int x = n, y = m;
  for (int d = found; d > 0; --d) {
    const std::vector<int>& pv = trace[static_cast<size_t>(d)];
    const int k = x - y;
    const bool down = k == -d || (k != d && pv[static_cast<size_t>(k - 1 + off)] < pv[static_cast<size_t>(k + 1 + off)]);
    const int pk = down ? k + 1 : k - 1;
    const int px = pv[static_cast<size_t>(pk + off)];
    const int py = px - pk;
    // Down: our op py is new. Right: prev's op px is gone.
    const PixelBox& box = down ? b[static_cast<size_t>(py)].box : a[static_cast<size_t>(px)].box;
    if (!box.empty()) out.push_back(box);
    x = px;
    y = py;
  }
  return true;
}

namespace {
// Cuts hole out of every piece, keeping what lies outside it (up to four pieces per piece).
void subtract(std::vector<PixelBox>& pieces, const PixelBox& hole, std::vector<PixelBox>& scratch) {
  scratch.clear();
  for (const PixelBox& p : pieces) {
    if (!p.intersects(hole)) {
      scratch.push_back(p);
      continue;
    }
    if (p.y0 < hole.y0) scratch.push_back({p.x0, p.y0, p.x1, hole.y0});
    if (hole.y1 < p.y1) scratch.push_back({p.x0, hole.y1, p.x1, p.y1});
    const int y0 = std::max(p.y0, hole.y0), y1 = std::min(p.y1, hole.y1);
    if (p.x0 < hole.x0) scratch.push_back({p.x0, y0, hole.x0, y1});
    if (hole.x1 < p.x1) scratch.push_back({hole.x1, y0, p.x1, y1});
  }
  pieces.swap(scratch);
}
}  // namespace

bool DrawList::visibleParts(size_t i, std::vector<PixelBox>& out) const {
  const DrawOp& op = ops_[i];
  if (op.kind != DrawOp::Kind::Fill || !op.opaqueRect) return false;
  out.assign(1, op.rect);
  std::vector<PixelBox> scratch;
  bool hidden = false;
  for (size_t j = i + 1; j < ops_.size() && !out.empty(); ++j) {
    const DrawOp& later = ops_[j];
    if (!later.opaqueRect) continue;
    bool touches = false;
    for (const PixelBox& p : out) touches = touches || p.intersects(later.rect);
    if (!touches) continue;
    subtract(out, later.rect, scratch);
    hidden = true;
  }
  return hidden;
}

}  // namespace quillimore::gfx
