// AbHalf: one A/B slot, a whole sound kept beside the one playing.
#pragma once

#include <array>

#include "plugin/Character.h"
#include "plugin/ParamId.h"

namespace quillimore {

struct AbHalf {
  bool valid = false;                       // the slot holds a sound
  std::array<double, kParamCount> params{};  // all 29 when filled; only 0..26 are applied
  std::array<double, kCharacterCount> character = kDefaultCharacter;
  bool hasMachine = false;  // forget and engrave were read from the machine memory
  double forget = 7.0;      // days
  double engrave = 120.0;   // percent

  bool operator==(const AbHalf&) const = default;
};

}  // namespace quillimore
