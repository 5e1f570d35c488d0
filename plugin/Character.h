// Character: the four preset-level sound values that travel beside the parameters.
#pragma once

#include <array>

namespace quillimore {

// tilt, stretch, coupling, drive
inline constexpr int kCharacterCount = 4;
inline constexpr std::array<double, kCharacterCount> kDefaultCharacter{0.35, 0.0, 0.0, 1.4};

}  // namespace quillimore
