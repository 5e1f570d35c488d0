// Palette: the age ramp.
#include "panel/Palette.h"

#include <cmath>

namespace qlui {

Colour ageColor(float ageDays, float alpha, float forgetDays) {
  const float span = forgetDays < 0.01f ? 0.016f : 1.6f * forgetDays;
  const float t = ageDays / span;
  Colour c = Colour::rgba8(63, 184, 160);
  if (t < 1) {
    // Rounded half away from zero, as whole 8-bit components. A negative age (a clock set back)
    // would run past 255: clamp before the integer conversion.
    auto component = [](float v) { return static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0f), 255.0f))); };
    c = Colour::rgba8(component(232 - 169 * t), component(163 + 21 * t), component(61 + 99 * t));
  }
  return tint(c).withAlpha(alpha);
}

}  // namespace qlui
