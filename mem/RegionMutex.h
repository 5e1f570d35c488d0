// RegionMutex and RegionLock: the region mutex word with its owner record, and the deferred
// scoped lock through which every holder takes and releases it.
#pragma once

#include <cstdint>

namespace quillimore::mem {

struct MachineRegion;

// A view on the mutex word (0 free, 1 held) and the owner record of a mapped region.
// [main-thread of any process] Nothing ever blocks on it.
class RegionMutex {
public:
    explicit RegionMutex(MachineRegion& region) noexcept;

    // One compare-exchange of the word from 0 to 1; on success the caller's process tag goes
    // into the owner record. False when the word was held (or, in the rare race with a
    // take-over, when the owner record was claimed meanwhile: then the word is not ours).
    bool tryLock() noexcept;

    // Clears the owner record, then one compare-exchange of the word from 1 to 0. When the
    // record no longer names this process (another process took the lock over believing this
    // one dead), the word is left to that process.
    void unlock() noexcept;

    // Takes over a word held by a process that no longer runs: true when the owner record
    // named a dead process and now names the caller. With ownerlessForLong, a held word whose
    // record stayed empty through a whole bounded try (its holder died between the two steps
    // of tryLock or of unlock) is taken over too.
    bool takeOverFromDead(bool ownerlessForLong) noexcept;

    bool heldWithoutOwner() const noexcept;

private:
    MachineRegion* region_;
};

// A scoped lock made without locking: it holds the mutex's region and an owns flag, and
// releases the mutex when it goes out of scope while it owns it.
class RegionLock {
public:
    explicit RegionLock(MachineRegion* region) noexcept : region_(region) {}
    RegionLock(const RegionLock&) = delete;
    RegionLock& operator=(const RegionLock&) = delete;
    ~RegionLock() { unlock(); }

    bool owns() const noexcept { return owns_; }
    MachineRegion* region() const noexcept { return region_; }
    void unlock() noexcept;

private:
    friend class MachineMemory;
    MachineRegion* region_;
    bool owns_ = false;
};

} // namespace quillimore::mem
