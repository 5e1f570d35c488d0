// DrawList: one frame's drawing as the Cairo backend received it (device-space paths, glyph runs
// and the state that paints them), kept so that the next frame can repaint only where it differs
// and so that work hidden under later opaque rectangles can be left out. [editor-thread]
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/Canvas.h"

namespace quillimore::gfx {

// Whole-pixel box [x0, x1) × [y0, y1) in device pixels.
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  bool intersects(const PixelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
  bool contains(const PixelBox& o) const { return x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1; }
  long long area() const { return empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
  friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

struct DrawOp {
  enum class Kind : uint8_t { Fill, Stroke, Text, Clear };
  Kind kind = Kind::Fill;
  LineCap cap = LineCap::Butt;
  LineJoin join = LineJoin::Miter;
  bool scissored = false;
  Paint paint;              // fill paint (Fill, Text), stroke paint (Stroke), colour (Clear)
  float width = 0;          // Stroke: device pixels
  Rect scissor;             // device space, while scissored
  const FontFace* face = nullptr;  // Text
  float em = 0;                    // Text: em size in device pixels
  uint32_t pathBegin = 0, pathCount = 0;  // Fill, Stroke: path ops; Text: glyph indices
  uint32_t ptBegin = 0, ptCount = 0;      // floats: path points, or glyph x, y pairs
  uint64_t hash = 0;
  PixelBox box;             // every pixel the op may touch, within the surface and the scissor
  // The pixels its geometry reaches, without the box's spare pixel all round: what a coverage
  // rasteriser touches.
  PixelBox core;
  // An opaque fill of a pixel-aligned rectangle (no scissor): it hides whatever lies under it.
  bool opaqueRect = false;
  bool still = false;       // drawn while Canvas::stillDrawing was on (its pixels do not depend on it)
  PixelBox rect;            // that rectangle, while opaqueRect
};

class DrawList {
 public:
  // Empties the list for a frame drawn on a surface of width × height pixels.
  void reset(int width, int height);
  void addFill(const DevicePath& path, const CanvasState& st);
  void addStroke(const DevicePath& path, const CanvasState& st, float deviceWidth);
  // ink, when given, bounds every pixel the run covers (device pixels); else the face's bounding
  // box around every glyph stands in for it.
  void addText(const GlyphRun& run, const CanvasState& st, const PixelBox* ink = nullptr);
  void addClear(Color c);
  // Appends a copy of op i of another list (of the same surface size).
  void addCopy(const DrawList& from, size_t i);

  const std::vector<DrawOp>& ops() const { return ops_; }
  const DevicePath::Op* pathOps(const DrawOp& op) const { return pathOps_.data() + op.pathBegin; }
  const uint32_t* glyphs(const DrawOp& op) const { return glyphs_.data() + op.pathBegin; }
  const float* points(const DrawOp& op) const { return pts_.data() + op.ptBegin; }
  int width() const { return width_; }
  int height() const { return height_; }

  // The longest miter of a path's corners, as a ratio to half the stroke width (at most the miter
  // limit, 10).
  static float longestMiter(const DevicePath& path);
  static float longestMiter(const DevicePath::Op* ops, size_t count, const float* pts);
  // Op i of this list paints exactly as op j of other.
  bool sameOp(size_t i, const DrawList& other, size_t j) const { return same(ops_[i], other, other.ops_[j]); }
  // True when the first op paints every pixel opaquely, so that the frame's pixels depend on its
  // ops alone and not on what the buffer held before.
  bool startsOpaque() const;
  // The boxes where this frame's pixels may differ from prev's, found from the ops one frame has
  // and the other lacks (an edit script that keeps the order of the common ops). Returns false
  // when the frames are too different for a partial repaint to pay (more than maxEdits edits).
  bool damageSince(const DrawList& prev, size_t maxEdits, std::vector<PixelBox>& out) const;
  // The parts of op i's box that no later opaque rectangle hides, for pixel-aligned opaque
  // rectangle fills; false when nothing of it is hidden (then draw it as it is).
  bool visibleParts(size_t i, std::vector<PixelBox>& out) const;

 private:
  DrawOp& begin(DrawOp::Kind kind, const CanvasState& st, const Paint& paint);
  void finish(DrawOp& op, float minX, float minY, float maxX, float maxY);
  bool same(const DrawOp& a, const DrawList& other, const DrawOp& b) const;

  int width_ = 0, height_ = 0;
  std::vector<DrawOp> ops_;
  std::vector<DevicePath::Op> pathOps_;
  std::vector<uint32_t> glyphs_;
  std::vector<float> pts_;
};

}  // namespace quillimore::gfx
