// AbSlots: the two A/B halves and the active side, with the switch rule.
//
// [editor-thread] switches, [main-thread] saves and restores: the owner keeps this under the
// plug-in mutex and releases it before applying a sound or telling the host.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "plugin/AbHalf.h"

namespace quillimore {

struct AbSlots {
  std::array<AbHalf, 2> halves{};  // 0 = A
  std::int32_t side = 0;

  // 0 for side 0, 1 for any other value.
  static std::int32_t targetFor(int requested) { return requested == 0 ? 0 : 1; }

  // Whether a switch to `requested` would change anything (the caller marks undo only then).
  bool wouldSwitch(int requested) const { return targetFor(requested) != side; }

  // The slot being left keeps `heard`, the target becomes active, and the target's sound is
  // returned when it holds one. An empty target leaves the sound as it is (and stays empty until
  // it is left). Switching to the active side changes nothing and returns nullopt.
  std::optional<AbHalf> switchTo(int requested, const AbHalf& heard) {
    const std::int32_t target = targetFor(requested);
    if (target == side) return std::nullopt;
    halves[static_cast<std::size_t>(side == 0 ? 0 : 1)] = heard;
    side = target;
    const AbHalf& next = halves[static_cast<std::size_t>(target)];
    if (!next.valid) return std::nullopt;
    return next;
  }
};

}  // namespace quillimore
