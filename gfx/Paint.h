// Paint: what a fill or a stroke is painted with: a flat colour or a linear or radial gradient.
#pragma once

#include "gfx/Color.h"

namespace quillimore::gfx {

struct Paint {
  enum class Kind { Solid, Linear, Radial };

  Kind kind = Kind::Solid;
  Color inner;  // the flat colour; the start colour of a gradient
  Color outer;  // the end colour of a gradient
  // Linear: from (x0, y0) to (x1, y1). Radial: centre (x0, y0), ramp from radius r0 to r1, padded
  // outside that ring. Coordinates are those of the space the paint lives in (see Canvas).
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0, r0 = 0, r1 = 0;

  static Paint solid(Color c) { return Paint{Kind::Solid, c, c}; }

  friend bool operator==(const Paint&, const Paint&) = default;
};

}  // namespace quillimore::gfx
