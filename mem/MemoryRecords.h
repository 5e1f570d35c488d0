// The little-endian records shared by the machine region, the memory files and the saved
// state: the interval cart, the memory's name, its two counters and the trace with its
// settings. Their byte layout is a file and shared-memory format: never reorder a field.
#pragma once

#include "dsp/Body.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace quillimore::memfmt {

static_assert(std::endian::native == std::endian::little, "the stored records are little-endian");

// 12 rows (pitch class the interval starts from) by 12 columns (interval class, new note minus
// previous note, modulo 12); cell (r, c) at index 12 r + c.
struct MemoryCartV1 {
    float weight[144];      // 0..20
    uint32_t hourStamp[144]; // wall-clock hours (s / 3600) of the cell's latest engraving; 0 never
};
static_assert(sizeof(MemoryCartV1) == 1152);
static_assert(offsetof(MemoryCartV1, weight) == 0);
static_assert(offsetof(MemoryCartV1, hourStamp) == 576);

struct MemoryNameV3 {
    char name[40];  // UTF-8, zero-terminated; every reader forces byte 39 to 0
    uint64_t stamp; // wall-clock seconds when the name was set
};
static_assert(sizeof(MemoryNameV3) == 48);
static_assert(offsetof(MemoryNameV3, name) == 0);
static_assert(offsetof(MemoryNameV3, stamp) == 40);

struct MemoryYours {
    // [0] carried through files and regions untouched; [1] seconds played into the memory,
    // multiplied by the memory's speed.
    double yours[2];
};
static_assert(sizeof(MemoryYours) == 16);

} // namespace quillimore::memfmt

namespace quillimore::mem {

// The trace and settings of a memory as forgetting works on them and as a file stores them.
struct MemoryFileBodyV1 {
    double trace[quillimore::dsp::kModeCount]; // ink per mode, 0..20
    double forgetDays;                         // forgetting time constant, days
    double engravePct;                         // engraving strength, percent
};
static_assert(quillimore::dsp::kModeCount == 40, "the stored trace holds 40 modes");
static_assert(sizeof(MemoryFileBodyV1) == 336);
static_assert(offsetof(MemoryFileBodyV1, trace) == 0);
static_assert(offsetof(MemoryFileBodyV1, forgetDays) == 320);
static_assert(offsetof(MemoryFileBodyV1, engravePct) == 328);

} // namespace quillimore::mem
