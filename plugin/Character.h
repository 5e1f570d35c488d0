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
// half), as no knob bounds it. Every factory preset lies inside (tilt 0..1.2, stretch 0..3,
// coupling 0..0.16, drive 1..6).
// - tilt: the voice clamps tilt - 0.7 + the body's tilt (0.7..1.8) to 0..1.8, so nothing
//   outside -1.1..1.8 changes the sound.
// - stretch: the top mode's ratio is multiplied by 1 + 0.02 x stretch; at -50 it reaches 0 and
//   below it the modes turn negative and the voice runs away, while far above 100 every mode
//   but the lowest leaves the audible band and a large value silences the instrument. -40..100
//   keeps the top mode between 0.2 and 3 times its place.
// - coupling: 0 (and anything below) is off; the coupled drive stays bounded well beyond 100
//   but not at extreme values, which reach past full scale.
// - drive: the ladder's input gain; past 20 the filter only saturates harder and louder
//   (1000 peaks above full scale).
inline constexpr std::array<double, kCharacterCount> kCharacterMin{-1.1, -40.0, 0.0, 0.0};
inline constexpr std::array<double, kCharacterCount> kCharacterMax{1.8, 100.0, 100.0, 20.0};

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
