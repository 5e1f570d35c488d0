// MachineMemory: one instance's handle on the machine-wide region: opening (and creating and
// seeding) it, its instance slot, the bounded region lock, and the operations that read,
// engrave, replace and flush the shared memory.
//
// Threads: every operation runs on the host's main thread ([main-thread]) unless tagged; the
// audio thread and the editor read only region(), isOpen(), slot() and, through the sequence
// lock, readMemory() ([any-thread, lock-free]).
#pragma once

#include "dsp/InkEvent.h"
#include "mem/MachineRegion.h"
#include "mem/MemoryState.h"
#include "mem/RegionMutex.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <type_traits>
#include <utility>

namespace quillimore::mem {

// The region's name for the calling user: "va_quillimore_memory.<uid>". The region is the
// user's alone (created 0600); every instance of that user, in any module or process, shares it.
std::string defaultRegionName();

class MachineMemory {
public:
    static constexpr int kLockAttempts = 50;
    static constexpr int kLockPauseMs = 10;
    // After a bounded try that failed, further tries of this handle give up at once for this
    // long, so a held lock does not cost the host's main thread half a second on every tick.
    static constexpr uint64_t kLockBackoffMs = 3000;
    static constexpr int64_t kSlotTimeoutSeconds = 10;
    static constexpr int64_t kReplaceAfterSeconds = 30;
    static constexpr uint64_t kFlushIntervalSeconds = 14;

    // storeDir: the folder of "memory.bin" (normally defaultStoreDir()).
    explicit MachineMemory(std::string storeDir);
    // With a region name of the caller's choosing: for tests, which must never touch a real
    // user's memory. Not reachable from any outside input.
    MachineMemory(std::string storeDir, std::string regionName);
    ~MachineMemory();
    MachineMemory(const MachineMemory&) = delete;
    MachineMemory& operator=(const MachineMemory&) = delete;

    // ---- opening and the slot --------------------------------------------------------------

    // Creates the region (seeding it from memory.bin, or on a first run from a short stretch of
    // a shipped memory) or maps the existing one, sweeps slots whose heartbeat is more than 10 s
    // older than now, and claims a slot. now: wall-clock s. True when the handle is open (also
    // when it already was); false with the handle not open and not mapped.
    bool open(uint64_t now);

    // Drops the mapping and the shared memory object. Never removes the region; does not change
    // isOpen() or slot().
    void bail();

    // Writes the slot's heartbeat and the region's touchedAt. False, and the slot given up for
    // good (the handle stays open), when the slot now carries another instance's id; false too
    // when the handle holds no slot.
    bool heartbeat(uint64_t now);

    // Stores payload in the slot through its sequence lock, with the same check as heartbeat().
    bool publishPayload(const InstancePayload& payload);

    // Frees the slot (under the region lock, only while it still carries this instance's id)
    // and closes the handle: isOpen() false, slot() -1, instanceId() 0. The mapping stays until
    // destruction. Flush before calling this.
    void releaseSlot();

    // [any-thread, lock-free]
    bool isOpen() const noexcept { return isOpen_.load(std::memory_order_acquire); }
    int32_t slot() const noexcept { return slot_.load(std::memory_order_acquire); }
    MachineRegion* region() const noexcept { return region_.load(std::memory_order_acquire); }
    uint64_t instanceId() const noexcept { return instanceId_; }
    bool dirty() const noexcept { return dirty_; }
    uint64_t lastFlush() const noexcept { return lastFlush_; }
    const std::string& storeDir() const noexcept { return storeDir_; }
    const std::string& regionName() const noexcept { return regionName_; }

    // The region's revision (+1 per store of the memory) and user-presets revision; 0 when
    // not mapped. [any-thread, lock-free]
    uint64_t revision() const noexcept;
    uint64_t presetsRevision() const noexcept;
    // +1 after every rewrite of the user-preset file; nothing when not mapped.
    void raisePresetsRevision() noexcept;

    // Per module and process: serialises opening and slot release among this module's
    // instances; entry k of localSlotIds holds the id of the local instance holding slot k.
    static std::mutex& localMutex();
    static std::array<std::atomic<uint64_t>, kSlotCount>& localSlotIds();

    // ---- the region lock -------------------------------------------------------------------

    // Takes the region mutex held by lock (made without locking on this handle's region): up to
    // 50 tries 10 ms apart. A lock held by a process that has died is taken over, and the
    // memory it may have left half-written is checked and stored again. True with
    // lock.owns() set. False after about 0.5 s, and at once while the back-off after a failed
    // try runs, or when lock has no region or already owns it.
    bool tryLockWithRetry(RegionLock& lock);

    // ---- the memory --------------------------------------------------------------------------

    // [any-thread, lock-free] A stable copy of the live memory (name byte 39 forced to 0).
    // False when not open, not mapped, or no stable copy was obtained.
    bool readMemory(MemoryState& out) const noexcept;

    // The write rule: region lock, load (the default state when never written), forget up to
    // now, step(state), updatedAt = now, store, revision + 1, dirty. False with nothing changed
    // when not open, not mapped, or the lock is not obtained.
    template <class Step>
    bool withMachine(uint64_t now, Step&& step)
    {
        using S = std::remove_reference_t<Step>;
        return withMachineCall(now, [](void* s, MemoryState& state) { (*static_cast<S*>(s))(state); },
                               const_cast<void*>(static_cast<const void*>(std::addressof(step))));
    }

    // Engraves n played intervals with the pitch classes of the engraving instance's body.
    // With n <= 0 the write still happens (forgetting, updatedAt, revision, dirty).
    bool engrave(const quillimore::dsp::InkEvent* events, int32_t n, std::span<const double> bodyPitchClasses,
                 uint64_t now);

    // Replaces the memory by next, keeping the live speed, and the live Forget and Engrave
    // settings where next's are not valid (forgetDays <= 0, engravePct < 0).
    bool replaceMemory(const MemoryState& next, uint64_t now);

    // Writes memory.bin when this handle has changed the memory, at most every 14 s unless
    // forced. A failure leaves the memory dirty for the next call.
    void flush(uint64_t now, bool force);

    // ---- for tests ----------------------------------------------------------------------------

    // The steady clock (ms) behind the lock back-off.
    void setSteadyClockForTests(uint64_t (*steadyMs)()) noexcept { steadyMs_ = steadyMs; }

private:
    struct Mapping;

    bool withMachineCall(uint64_t now, void (*fn)(void*, MemoryState&), void* ctx);
    bool openLocked(uint64_t now);
    bool createRegion(uint64_t now);
    void buildRegion(uint64_t now);
    bool creatorKnownDead() const;
    bool judgeUnfinished() const;
    bool claimSlot(uint64_t now);
    MemoryState firstMemory(uint64_t now);
    bool sameObjectStillNamed() const;
    void removeIfStillNamed() const;
    void recoverAfterTakeOver(MachineRegion& region) noexcept;
    bool loadForWrite(MachineRegion& region, MemoryState& out) const noexcept;
    bool slotStillMine() noexcept;
    void giveUpSlot() noexcept;
    bool storeReadyForFlush(uint64_t now);

    std::unique_ptr<Mapping> mapping_;
    std::atomic<MachineRegion*> region_{nullptr};
    uint64_t mappedSize_ = 0;
    std::string storeDir_;
    std::string regionName_;
    std::atomic<bool> isOpen_{false};
    std::atomic<int32_t> slot_{-1};
    uint64_t instanceId_ = 0;
    bool dirty_ = false;
    uint64_t lastFlush_ = 0;
    uint64_t lockBackoffUntilMs_ = 0;
    uint64_t (*steadyMs_)() = nullptr;
};

} // namespace quillimore::mem
