// Layout960: the fixed division of the 960 × 660 design canvas into header, bands and keys.
#pragma once

namespace qlui {

struct Layout960 {
  // Canvas units: origin top left, y down.
  struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
  };
  Rect header{0, 0, 960, 44};
  Rect bandA{0, 44, 960, 278};
  Rect bandB{0, 322, 960, 254};
  Rect keys{0, 576, 960, 58};
  // The footer (634..660) is drawn at literal coordinates.
};

inline constexpr float kCanvasWidth = 960;
inline constexpr float kCanvasHeight = 660;

}  // namespace qlui
