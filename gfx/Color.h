// Color: one straight-alpha RGBA colour, components 0..1.
#pragma once

#include <cstdint>

namespace quillimore::gfx {

struct Color {
  float r = 0, g = 0, b = 0, a = 1;

  // 8-bit components, the way the panel writes its palette.
  static constexpr Color rgba8(int r8, int g8, int b8, int a8 = 255) {
    return {r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, a8 / 255.0f};
  }
  // 8-bit colour components with an alpha given as a fraction.
  static constexpr Color rgb8a(int r8, int g8, int b8, float alpha) {
    return {r8 / 255.0f, g8 / 255.0f, b8 / 255.0f, alpha};
  }
  constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }

  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace quillimore::gfx
