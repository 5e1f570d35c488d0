// Wall-clock forgetting: the memory fades with the time that has passed, whether or not
// anyone played, at the memory's own clock speed.
#pragma once

#include "mem/MemoryRecords.h"

#include <cstdint>

namespace quillimore::mem {

// Multiplies every trace value and cart weight by exp(-dt / (forgetDays * 86400)), where dt
// is (now - lastTime) in seconds times rate (a rate below 1 counts as 1), and clamps them to
// 0..20. Nothing changes when lastTime >= now or forgetDays <= 0. Hour stamps and settings
// stay. [main-thread]
void applyWallClockForget(MemoryFileBodyV1& body, memfmt::MemoryCartV1& cart, uint64_t lastTime, uint64_t now,
                          double rate) noexcept;

} // namespace quillimore::mem
