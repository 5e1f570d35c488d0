// RegionMutex and RegionLock: the region mutex word with the kernel lock that keeps its
// liveness, and the deferred scoped lock through which every holder takes and releases it.
#pragma once

#include <cstdint>

namespace quillimore::platform {
class OwnedFile;
}

namespace quillimore::mem {

struct MachineRegion;

// A view on the mutex word (0 free, 1 held) of a mapped region and on the region's file, whose
// open-file-description lock on kMutexLockByte the holder keeps as long as the word.
// Whoever holds that kernel lock is the only one who may change the word; a word found held
// by someone who holds no kernel lock was left by a holder that is gone (the kernel released
// its lock when its last descriptor went), in this PID namespace or any other.
// [main-thread of any process] Nothing ever blocks on it.
class RegionMutex {
public:
    enum class Result { Busy, Taken, TakenOver };

    RegionMutex(MachineRegion& region, platform::OwnedFile& file) noexcept;

    // The kernel lock, then one compare-exchange of the word from 0 to 1. Busy while another
    // open of the region holds the kernel lock; TakenOver when the word was still held by a
    // holder that is gone: the caller now holds it, and the memory may be half-written.
    Result tryLock() noexcept;

    // One compare-exchange of the word from 1 to 0, then the kernel lock is released.
    void unlock() noexcept;

private:
    MachineRegion* region_;
    platform::OwnedFile* file_;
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
    platform::OwnedFile* file_ = nullptr; // set while owned
    bool owns_ = false;
};

} // namespace quillimore::mem
