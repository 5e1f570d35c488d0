// InstancePayload: what one instance publishes in its slot of the machine region.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quillimore::mem {

struct InstancePayload {
    int32_t body;             // the holder's Body parameter, 0..10
    uint32_t engravedCount;   // ink events the holder has engraved
    uint64_t lastEngraveTime; // wall-clock s of its latest engraving, 0 never
    char name[48];            // the holder's label, zero-terminated, at most 47 bytes
};
static_assert(sizeof(InstancePayload) == 64);
static_assert(offsetof(InstancePayload, body) == 0);
static_assert(offsetof(InstancePayload, engravedCount) == 4);
static_assert(offsetof(InstancePayload, lastEngraveTime) == 8);
static_assert(offsetof(InstancePayload, name) == 16);

} // namespace quillimore::mem
