// KeyboardStrip: the geometry of the on-screen keyboard (notes 36..84), shared with tests and the
// editor's pressure mapping.
#pragma once

namespace qlui {

inline constexpr int kFirstKey = 36;
inline constexpr int kLastKey = 84;
inline constexpr float kWhiteUnit = 936.0f / 29.0f;  // width step of the 29 white keys
inline constexpr float kKeyTop = 591;

struct KeyGeometry {
  float x, w, h;
  bool black;
};

bool isBlackKey(int note);
// Geometry of a note in 36..84.
KeyGeometry keyGeometry(int note);

}  // namespace qlui
