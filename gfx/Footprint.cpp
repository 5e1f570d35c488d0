// Footprint: spans and boxes from a frame's device-space paths.
#include "gfx/Footprint.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace quillimore::gfx {

namespace {
constexpr int kCubicPieces = 5;  // levels of halving: 32 pieces per cubic
int floorI(float v) { return static_cast<int>(std::floor(std::clamp(v, -1e6f, 1e6f))); }
int ceilI(float v) { return static_cast<int>(std::ceil(std::clamp(v, -1e6f, 1e6f))); }
}  // namespace

bool Footprint::build(const DrawList& list, const DrawOp& op) {
  if (op.kind != DrawOp::Kind::Fill && op.kind != DrawOp::Kind::Stroke) return false;
  fill_ = op.kind == DrawOp::Kind::Fill;
  clip_ = op.core;
  boxes_.clear();
  spans_.clear();
  if (clip_.empty()) return true;
  const DevicePath::Op* ops = list.pathOps(op);
  const float* p = list.points(op);
  if (fill_) {
    y0_ = clip_.y0;
    spans_.assign(static_cast<size_t>(clip_.y1 - clip_.y0), Span{INT_MAX, INT_MIN});
  } else {
    reach_ = op.width * 0.5f * (op.join == LineJoin::Miter ? DrawList::longestMiter(ops, op.pathCount, p) : 1.0f);
    if (op.cap == LineCap::Square) reach_ *= 1.5f;
  }
  float cur[2] = {0, 0}, start[2] = {0, 0};
  bool open = false;  // a fill's subpath that still needs its closing edge
  const auto closeFill = [&] {
    if (fill_ && open) addFillEdge(cur[0], cur[1], start[0], start[1]);
    open = false;
  };
  for (uint32_t i = 0; i < op.pathCount; ++i) {
    switch (ops[i]) {
      case DevicePath::Move:
        closeFill();
        cur[0] = start[0] = p[0];
        cur[1] = start[1] = p[1];
        p += 2;
        break;
      case DevicePath::Line: {
        const float piece[4] = {cur[0], cur[1], p[0], p[1]};
        addPiece(piece, 2);
        cur[0] = p[0], cur[1] = p[1];
        open = true;
        p += 2;
        break;
      }
      case DevicePath::Cubic: {
        const float piece[8] = {cur[0], cur[1], p[0], p[1], p[2], p[3], p[4], p[5]};
        addPiece(piece, 4);
        cur[0] = p[4], cur[1] = p[5];
        open = true;
        p += 6;
        break;
      }
      case DevicePath::Close:
        if (fill_) {
          closeFill();
        } else {
          const float piece[4] = {cur[0], cur[1], start[0], start[1]};
          addPiece(piece, 2);
        }
        cur[0] = start[0], cur[1] = start[1];
        break;
    }
  }
  closeFill();
  return true;
}

// A cubic lies within the hull of its control points, so halving it until the pieces are short
// and boxing each piece's control points bounds the curve.
void Footprint::addPiece(const float* p, int n) {
  if (n == 2) {
    if (fill_) addFillEdge(p[0], p[1], p[2], p[3]);
    else addStrokePiece(std::min(p[0], p[2]), std::min(p[1], p[3]), std::max(p[0], p[2]), std::max(p[1], p[3]));
    return;
  }
  struct Piece {
    float c[8];
    int depth;
  };
  Piece stack[kCubicPieces + 2];
  int top = 0;
  std::copy(p, p + 8, stack[0].c);
  stack[0].depth = 0;
  top = 1;
  while (top > 0) {
    const Piece q = stack[--top];
    if (q.depth == kCubicPieces) {
      float x0 = q.c[0], y0 = q.c[1], x1 = q.c[0], y1 = q.c[1];
      for (int k = 2; k < 8; k += 2) {
        x0 = std::min(x0, q.c[k]), x1 = std::max(x1, q.c[k]);
        y0 = std::min(y0, q.c[k + 1]), y1 = std::max(y1, q.c[k + 1]);
      }
      if (fill_) {
        // The piece's box stands in for its edge: every row it spans reaches its whole width.
        for (int y = std::max(floorI(y0), clip_.y0); y < std::min(std::max(ceilI(y1), floorI(y0) + 1), clip_.y1); ++y) {
          Span& s = spans_[static_cast<size_t>(y - y0_)];
          s.x0 = std::min(s.x0, floorI(x0));
          s.x1 = std::max(s.x1, ceilI(x1));
        }
      } else {
        addStrokePiece(x0, y0, x1, y1);
      }
      continue;
    }
    // de Casteljau at t = 1/2.
    Piece a, b;
    for (int k = 0; k < 2; ++k) {
      const float p0 = q.c[k], p1 = q.c[2 + k], p2 = q.c[4 + k], p3 = q.c[6 + k];
      const float p01 = (p0 + p1) / 2, p12 = (p1 + p2) / 2, p23 = (p2 + p3) / 2;
      const float p012 = (p01 + p12) / 2, p123 = (p12 + p23) / 2, mid = (p012 + p123) / 2;
      a.c[k] = p0, a.c[2 + k] = p01, a.c[4 + k] = p012, a.c[6 + k] = mid;
      b.c[k] = mid, b.c[2 + k] = p123, b.c[4 + k] = p23, b.c[6 + k] = p3;
    }
    a.depth = b.depth = q.depth + 1;
    stack[top++] = b;
    stack[top++] = a;
  }
}

void Footprint::addStrokePiece(float x0, float y0, float x1, float y1) {
  PixelBox b{floorI(x0 - reach_), floorI(y0 - reach_), ceilI(x1 + reach_), ceilI(y1 + reach_)};
  b.x0 = std::max(b.x0, clip_.x0), b.y0 = std::max(b.y0, clip_.y0);
  b.x1 = std::min(b.x1, clip_.x1), b.y1 = std::min(b.y1, clip_.y1);
  if (!b.empty()) boxes_.push_back(b);
}

// Within each pixel row an edge crosses, the columns from its leftmost to its rightmost point
// there; the row's span runs from the leftmost edge to the rightmost, which holds the inside.
void Footprint::addFillEdge(float x0, float y0, float x1, float y1) {
  if (y0 > y1) std::swap(x0, x1), std::swap(y0, y1);
  const int r0 = std::max(floorI(y0), clip_.y0);
  const int r1 = std::min(std::max(ceilI(y1), floorI(y0) + 1), clip_.y1);
  for (int r = r0; r < r1; ++r) {
    const float ya = std::max(y0, static_cast<float>(r)), yb = std::min(y1, static_cast<float>(r + 1));
    float xa = x0, xb = x1;
    if (y1 > y0) {
      xa = x0 + (x1 - x0) * (ya - y0) / (y1 - y0);
      xb = x0 + (x1 - x0) * (yb - y0) / (y1 - y0);
    }
    Span& s = spans_[static_cast<size_t>(r - y0_)];
    s.x0 = std::min(s.x0, floorI(std::min(xa, xb)));
    s.x1 = std::max(s.x1, ceilI(std::max(xa, xb)));
  }
}

bool Footprint::spansMeetBoxes(const Footprint& strokes) const {
  const PixelBox mine{clip_.x0, y0_, clip_.x1, y0_ + static_cast<int>(spans_.size())};
  for (const PixelBox& b : strokes.boxes_) {
    if (!b.intersects(mine)) continue;
    for (int y = std::max(b.y0, mine.y0); y < std::min(b.y1, mine.y1); ++y) {
      const Span& s = spans_[static_cast<size_t>(y - y0_)];
      // A span as narrow as a line still reaches the pixel it lies in.
      if (s.x0 < b.x1 && b.x0 < std::max(s.x1, s.x0 + 1)) return true;
    }
  }
  return false;
}

bool Footprint::overlaps(const Footprint& other) const {
  if (!clip_.intersects(other.clip_)) return false;
  if (fill_ && other.fill_) {
    const int from = std::max(y0_, other.y0_);
    const int to = std::min(y0_ + static_cast<int>(spans_.size()), other.y0_ + static_cast<int>(other.spans_.size()));
    for (int y = from; y < to; ++y) {
      const Span& a = spans_[static_cast<size_t>(y - y0_)];
      const Span& b = other.spans_[static_cast<size_t>(y - other.y0_)];
      if (a.x0 == INT_MAX || b.x0 == INT_MAX) continue;
      // A span as narrow as a line still reaches the pixel it lies in.
      if (a.x0 < std::max(b.x1, b.x0 + 1) && b.x0 < std::max(a.x1, a.x0 + 1)) return true;
    }
    return false;
  }
  if (fill_) return spansMeetBoxes(other);
  if (other.fill_) return other.spansMeetBoxes(*this);
  for (const PixelBox& a : boxes_) {
    if (!a.intersects(other.clip_)) continue;  // most pieces lie away from the other stroke
    for (const PixelBox& b : other.boxes_)
      if (a.intersects(b)) return true;
  }
  return false;
}

}  // namespace quillimore::gfx
