// UndoSnap: one undo or redo step, a complete copy of everything the user edits on an instance.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "plugin/AbHalf.h"
#include "plugin/Character.h"
#include "plugin/ParamId.h"

namespace quillimore {

// A fixed-size value (no owned memory), so the stacks push, pop and trim by plain copies.
struct UndoSnap {
  std::array<double, kParamCount> params{};  // 0..26 are applied
  std::array<double, kCharacterCount> character = kDefaultCharacter;
  double forget = 7.0;     // the machine memory's value when it could be read, else kForget's
  double engrave = 120.0;  // likewise
  char presetName[64]{};         // zero-terminated, at most 63 bytes
  char trackNameOverride[48]{};  // zero-terminated, at most 47 bytes
  bool followProgramChange = true;
  bool pressureSource = true;
  AbHalf a;
  AbHalf b;
  std::int32_t abSide = 0;  // 0 = A, 1 = B

  bool operator==(const UndoSnap& o) const {
    return params == o.params && character == o.character && forget == o.forget && engrave == o.engrave &&
           std::memcmp(presetName, o.presetName, sizeof presetName) == 0 &&
           std::memcmp(trackNameOverride, o.trackNameOverride, sizeof trackNameOverride) == 0 &&
           followProgramChange == o.followProgramChange && pressureSource == o.pressureSource && a == o.a &&
           b == o.b && abSide == o.abSide;
  }
};

}  // namespace quillimore
