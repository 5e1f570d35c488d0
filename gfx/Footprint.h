// Footprint: the pixels a fill or a stroke of a frame can reach, finer than its bounding box: a span
// per pixel row for a fill, a box per short piece of a stroke. Used where two drawings' boxes meet
// to tell whether they can share a pixel at all (a knob's cap inside its value arc cannot).
// [editor-thread]
#pragma once

#include <vector>

#include "gfx/DrawList.h"

namespace quillimore::gfx {

class Footprint {
 public:
  // The footprint of a fill or stroke op of list; false for other ops (their box is all we know).
  bool build(const DrawList& list, const DrawOp& op);
  // Whether the two may cover a common pixel. Never false when they do.
  bool overlaps(const Footprint& other) const;

 private:
  void addPiece(const float* p, int n);  // a piece of outline, n points: a line (2) or a cubic (4)
  void addStrokePiece(float x0, float y0, float x1, float y1);
  void addFillEdge(float x0, float y0, float x1, float y1);
  bool spansMeetBoxes(const Footprint& strokes) const;

  bool fill_ = false;
  float reach_ = 0;  // stroke: how far its outline reaches past the path
  PixelBox clip_;    // the op's core: nothing reaches past it
  // Fill: for pixel row y0_ + i, the columns [spans_[i].x0, spans_[i].x1) (empty when x0 ≥ x1).
  struct Span {
    int x0, x1;
  };
  int y0_ = 0;
  std::vector<Span> spans_;
  std::vector<PixelBox> boxes_;  // stroke
};

}  // namespace quillimore::gfx
