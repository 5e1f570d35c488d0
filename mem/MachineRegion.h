// MachineRegion and InstanceSlot: the byte layout of the machine-wide shared region that
// every instance of every module of one user maps at once. Separately built modules share it,
// so every offset below is part of the format; the static_asserts hold it in place.
#pragma once

#include "mem/InstancePayload.h"
#include "mem/MemoryState.h"
#include "mem/SeqBox.h"

#include <cstddef>
#include <cstdint>

namespace quillimore::mem {

inline constexpr uint32_t kRegionMagic = 0x56514C4D; // 'VQLM': the bytes "MLQV" in memory order
inline constexpr uint32_t kRegionFamily = 1;
// 8: the bytes of layout 7, with the region mutex's liveness kept by the kernel's locks on the
// region's file (below). A build that trusts the mutex word alone would take the word from a
// live holder here, so the two never share a region: the layout rule keeps them apart.
inline constexpr uint32_t kRegionLayout = 8;
inline constexpr size_t kRegionSize = 9920;
inline constexpr int kSlotCount = 64;
// Bytes of the region's file on which open-file-description locks are taken (the kernel drops
// them when their holder's last descriptor goes, however it ends): the creator holds the first
// while it builds the region; the region mutex's holder holds the second as long as the word.
inline constexpr int64_t kBuildLockByte = 12;
inline constexpr int64_t kMutexLockByte = 64;

struct InstanceSlot {
    uint32_t inUse;     // 1 held by a live instance, 0 free
    uint32_t reserved0;
    uint64_t id;        // the holder's instance id; 0 when freed
    int64_t pid;        // the holder's process id, sign-extended
    // [holder, without the region mutex] wall-clock s of the holder's latest idle tick.
    uint64_t heartbeat;
    // [holder, without the region mutex] what the holder publishes.
    SeqBox<InstancePayload> payload;
    uint8_t reserved1[24];
};
static_assert(sizeof(InstanceSlot) == 128);
static_assert(offsetof(InstanceSlot, inUse) == 0);
static_assert(offsetof(InstanceSlot, id) == 8);
static_assert(offsetof(InstanceSlot, pid) == 16);
static_assert(offsetof(InstanceSlot, heartbeat) == 24);
static_assert(offsetof(InstanceSlot, payload) == 32);
static_assert(offsetof(InstanceSlot, payload) + offsetof(SeqBox<InstancePayload>, value) == 40);
static_assert(sizeof(SeqBox<InstancePayload>) == 72);
static_assert(offsetof(InstanceSlot, reserved1) == 104);

struct MachineRegion {
    uint32_t magic;     // kRegionMagic once the header is written
    uint32_t family;    // 1
    uint32_t layout;    // kRegionLayout: this table
    uint32_t ready;     // 0 while the creator fills the region, then kRegionMagic (written last)
    uint64_t touchedAt; // wall-clock s: creation, then the latest heartbeat of any instance
    uint8_t reserved0[40];
    // The region mutex word: 0 free, 1 held. Only ever changed by compare-exchange; nothing
    // blocks on it. Its holder also holds the kernel's lock on this byte of the region's file
    // (kMutexLockByte), which tells a live holder from a dead one.
    uint32_t mutex;
    uint8_t reserved1[68];
    uint64_t presetsRevision; // +1 after every rewrite of the user-preset file; 0 at creation
    uint64_t revision;        // 1 once created; +1 after every store of the memory
    SeqBox<MemoryState> memory;
    InstanceSlot slots[kSlotCount]; // slot k at 1728 + 128 k
};
static_assert(sizeof(MachineRegion) == kRegionSize);
static_assert(offsetof(MachineRegion, magic) == 0);
static_assert(offsetof(MachineRegion, family) == 4);
static_assert(offsetof(MachineRegion, layout) == 8);
static_assert(offsetof(MachineRegion, ready) == 12);
static_assert(offsetof(MachineRegion, touchedAt) == 16);
static_assert(offsetof(MachineRegion, mutex) == 64);
static_assert(offsetof(MachineRegion, reserved1) == 68);
static_assert(offsetof(MachineRegion, presetsRevision) == 136);
static_assert(offsetof(MachineRegion, revision) == 144);
static_assert(offsetof(MachineRegion, memory) == 152);
static_assert(offsetof(MachineRegion, memory) + offsetof(SeqBox<MemoryState>, value) == 160);
static_assert(sizeof(SeqBox<MemoryState>) == 1576);
static_assert(offsetof(MachineRegion, slots) == 1728);
static_assert(offsetof(MachineRegion, slots) + 63 * sizeof(InstanceSlot) == 1728 + 128 * 63);

} // namespace quillimore::mem
