// UserPreset: one preset of the user library, as read from or written to "presets.txt".
#pragma once

#include <array>
#include <string>

#include "plugin/Character.h"
#include "plugin/ParamId.h"

namespace quillimore {

struct UserPreset {
  std::string name;                            // UTF-8 bytes; never empty in a list read from file
  std::array<double, kParamCount> values{};    // plain units; 27 and 28 are never used
  std::array<bool, kParamCount> has{};         // values[i] present; only 0..26 can be set
  std::array<double, kCharacterCount> character = kDefaultCharacter;

  bool operator==(const UserPreset&) const = default;
};

// The value a recall gives parameter `param` (0..26): the stored one when present, else the default.
double userPresetValue(const UserPreset& preset, int param);

}  // namespace quillimore
