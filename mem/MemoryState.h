// MemoryState: the machine memory's value, shared by every instance through the region, and
// the value check applied when a memory is created or replaced.
#pragma once

#include "mem/MemoryRecords.h"

#include <cstddef>
#include <cstdint>

namespace quillimore::mem {

struct MemoryState {
    double trace[quillimore::dsp::kModeCount]; // ink per mode of the body, 0..20
    uint64_t updatedAt;                        // wall-clock s of the last change; forgetting runs from it
    double forgetDays;                         // the Forget setting, days
    double engravePct;                         // the Engrave setting, percent
    memfmt::MemoryCartV1 cart;
    memfmt::MemoryNameV3 name;
    memfmt::MemoryYours yours;
    // Speed of the memory's clock: forgetting and the played-seconds counter run this many
    // times faster (1..100).
    double rate;
};
static_assert(sizeof(MemoryState) == 1568);
static_assert(offsetof(MemoryState, trace) == 0);
static_assert(offsetof(MemoryState, updatedAt) == 320);
static_assert(offsetof(MemoryState, forgetDays) == 328);
static_assert(offsetof(MemoryState, engravePct) == 336);
static_assert(offsetof(MemoryState, cart) == 344);
static_assert(offsetof(MemoryState, name) == 1496);
static_assert(offsetof(MemoryState, yours) == 1544);
static_assert(offsetof(MemoryState, rate) == 1560);

inline constexpr double kDefaultForgetDays = 7.0;
inline constexpr double kDefaultEngravePct = 120.0;
inline constexpr double kMinForgetDays = 1.0;
inline constexpr double kMaxForgetDays = 90.0;
inline constexpr double kMaxEngravePct = 200.0;

// Every byte zero except forgetDays 7, engravePct 120 and rate 1 (updatedAt 0).
MemoryState defaultState() noexcept;

// Clamps the values another process or a file may have spoiled: trace values and cart weights
// to 0..20 (not finite -> 0), a non-finite forgetDays -> 0, a positive one into 1..90, a
// non-finite engravePct -> -1, one above 200 -> 200, yours[1] not finite or negative -> 0, rate
// not finite or below 1 -> 1. The caller decides what forgetDays <= 0 and engravePct < 0
// become. Stamps, name, yours[0], updatedAt stay.
void sanitizeState(MemoryState& state) noexcept;

// Copies the trace and settings out of a state and back, for the forgetting, which works on
// the file body.
MemoryFileBodyV1 bodyOf(const MemoryState& state) noexcept;
void setTraceFrom(MemoryState& state, const MemoryFileBodyV1& body) noexcept;

// Forces the name's last byte to 0 (every reader of the region or a file does).
void terminateName(memfmt::MemoryNameV3& name) noexcept;

} // namespace quillimore::mem
