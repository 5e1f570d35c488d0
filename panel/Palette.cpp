// Palette: the age ramp.
#include "panel/Palette.h"

#include <cmath>

namespace qlui {

Colour ageColor(float ageDays, float alpha, float forgetDays) {
  const float span = forgetDays < 0.01f ? 0.016f : 1.6f * forgetDays;
  const float t = ageDays / span;
  Colour c = Colour::rgba8(63, 184, 160);
  if (t < 1) {
    // Rounded half away from zero, as whole 8-bit components.
    c = Colour::rgba8(static_cast<int>(std::lround(232 - 169 * t)), static_cast<int>(std::lround(163 + 21 * t)),
                      static_cast<int>(std::lround(61 + 99 * t)));
  }
  return tint(c).withAlpha(alpha);
}

}  // namespace qlui
