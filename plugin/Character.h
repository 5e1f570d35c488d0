// Character: the four preset-level sound values that travel beside the parameters.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace quillimore {

// tilt, stretch, coupling, drive
inline constexpr int kCharacterCount = 4;
inline constexpr std::array<double, kCharacterCount> kDefaultCharacter{0.35, 0.0, 0.0, 1.4};

// The range each value is held to wherever it comes from (a project, "presets.txt", an A/B
// half), as no knob bounds it: the factory presets' own range (tilt 0..1.2, stretch 0..3,
// coupling 0..0.16, drive 1..6) with a narrow margin, so that no value a file can hold plays a
// chord more than 3 dB louder, in peak or in RMS, than the same preset at the factory extreme
// on that side. Measured with every factory preset at 48 kHz, the bounds stay within about
// 1.5 dB of it:
// - tilt: lower tilts brighten the body; at -0.1 a chord is up to 1.2 dB louder in peak than
//   at 0, at -0.5 up to 4.6 dB. Above 1.2 the voice's own clamp of the exponent leaves little
//   to change.
// - stretch: the upper modes move, little of the level; -1..4 stays within 1.2 dB, while at
//   -40 a chord peaks 7 dB higher.
// - coupling: the coupled drive grows fast past the factory 0.16: at 0.2 a chord is at most
//   1 dB louder (RMS), at 0.5 6.5 dB, at 1 nearly 19 dB.
// - drive: the ladder's input gain; at 7 a chord is 1.3 dB louder than at 6, at 10 4.4 dB,
//   at 20 10 dB. Lower drives play softer, and 0 silences the filter.
inline constexpr std::array<double, kCharacterCount> kCharacterMin{-0.1, -1.0, 0.0, 0.5};
inline constexpr std::array<double, kCharacterCount> kCharacterMax{1.4, 4.0, 0.2, 7.0};

// Value `index` (0..3) brought into its range; a value that is not finite gives the default.
inline double clampCharacter(int index, double value) noexcept {
  const auto i = static_cast<std::size_t>(index);
  if (!std::isfinite(value)) return kDefaultCharacter[i];
  return std::clamp(value, kCharacterMin[i], kCharacterMax[i]);
}

inline std::array<double, kCharacterCount> clampCharacter(const std::array<double, kCharacterCount>& values) noexcept {
  std::array<double, kCharacterCount> out{};
  for (int i = 0; i < kCharacterCount; ++i) out[static_cast<std::size_t>(i)] = clampCharacter(i, values[static_cast<std::size_t>(i)]);
  return out;
}

}  // namespace quillimore
