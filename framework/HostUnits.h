// HostUnits: the units a host counts the editor's size in, against the editor's own pixels.
// Most hosts count in the screen's pixels. Some count in logical pixels of their own, a steady
// multiple of the screen's (1.5 on a 1.5x screen), and they do so in every size they give or
// take: the size they read, the sizes they propose, the sizes they say they gave and the sizes
// they are asked for. Every size that crosses to the host goes through one of these.
#pragma once

#include <cmath>

namespace iplug {

class HostUnits {
public:
  HostUnits() = default;
  // `multiple` screen pixels per host unit; 0 while nothing has shown what the host counts in.
  explicit HostUnits(float multiple) : multiple_(multiple > 0 && std::isfinite(multiple) ? multiple : 0) {}

  // Whether the host has shown its units (until then sizes convert one to one).
  bool known() const { return multiple_ > 0; }
  float multiple() const { return multiple_ > 0 ? multiple_ : 1.0f; }

  // Nearest whole units; never below 1 for a positive size.
  int toHost(int pixels) const {
    if (multiple() == 1.0f) return pixels;
    const long u = std::lround(static_cast<float>(pixels) / multiple());
    return pixels > 0 && u < 1 ? 1 : static_cast<int>(u);
  }
  int toPixels(int units) const {
    if (multiple() == 1.0f) return units;
    return static_cast<int>(std::lround(static_cast<float>(units) * multiple()));
  }

private:
  float multiple_ = 0;
};

}  // namespace iplug
