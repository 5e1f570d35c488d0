// MachineMemory: one instance's handle on the machine-wide region: opening (and creating and
// seeding) it, its instance slot, the bounded region lock, and the operations that read,
// engrave, replace and flush the shared memory.
//
// Threads: every operation runs on the host's main thread ([main-thread]) unless tagged; the
// editor reads only isOpen(), slot(), readableRegion() and, through the sequence lock,
// readMemory(). The audio thread never touches the region: it reads what the idle tick copied.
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

// Where the calling user's region lives: "va_quillimore_memory" in the user's private runtime
// folder (/run/user/<uid>) when the machine has one, else "va_quillimore_memory.<uid>" in the
// shared-memory folder (/dev/shm). Chosen from the effective user id and what exists, never
// from the environment, so every instance of the user, in any module or host, finds the same
// region. It is created 0600 and adopted only while it is the user's alone.
std::string defaultRegionPath();

// The path of a region given by name or path: a bare name lies in the shared-memory folder (the
// object a Boost shared_memory_object of that name opens), a name with a "/" is a path.
std::string regionPathFor(const std::string& nameOrPath);

// Why the handle is not open, or that it is. [any-thread]
enum class OpenStatus : uint8_t {
    Closed,     // not tried yet, or released
    Open,
    Waiting,    // a try did not get through (the region being built by a live creator, its
                // lock held elsewhere); the next try comes after a growing pause
    Refused,    // the object under the region's name is not this user's alone: another user's,
                // open to others, or not a plain file. It is never adopted, and never removed
    OtherBuild, // a region of another layout or family, still in use
    NoSlot,     // every instance slot is held by a live instance
    Failed,     // the system refused to create, size, reserve or map the region
};

const char* describe(OpenStatus status) noexcept;

class MachineMemory {
public:
    // The region lock is held for microseconds (a store, a small file), so a brief try is
    // enough: 20 tries 100 us apart, never more than a few ms of the host's main thread.
    static constexpr int kLockAttempts = 20;
    static constexpr int kLockPauseUs = 100;
    // After a try that failed, the next try comes no sooner than this pause, which doubles
    // after each further failure up to its ceiling and starts again after a success. Opening
    // pauses per handle; the region lock pauses per module and region: every instance of a
    // module is ticked in the same timer call, so one try a pause stands for all of them.
    static constexpr uint64_t kBackoffFirstMs = 20;
    static constexpr uint64_t kLockBackoffMaxMs = 1000;
    static constexpr uint64_t kOpenBackoffMaxMs = 5000;
    static constexpr int64_t kSlotTimeoutSeconds = 10;
    static constexpr int64_t kReplaceAfterSeconds = 30;
    static constexpr uint64_t kFlushIntervalSeconds = 14;

    // storeDir: the folder of "memory.bin" (normally defaultStoreDir()).
    explicit MachineMemory(std::string storeDir);
    // With a region of the caller's choosing (a name or a path, regionPathFor()): for tests,
    // which must never touch a real user's memory. Not reachable from any outside input.
    MachineMemory(std::string storeDir, std::string region);
    ~MachineMemory();
    MachineMemory(const MachineMemory&) = delete;
    MachineMemory& operator=(const MachineMemory&) = delete;

    // ---- opening and the slot --------------------------------------------------------------

    // Creates the region (seeding it from memory.bin, or on a first run from a short stretch of
    // a shipped memory) or maps the existing one, sweeps slots whose heartbeat is more than 10 s
    // older than now, and claims a slot. A damaged region (short, bad magic, never finished by a
    // creator that is gone, a zeroed memory) is removed and built again from memory.bin. The
    // object's pages are reserved before the region is built in it or an existing one is used,
    // so a full shared-memory folder is a failed open, reported with the system's reason, rather
    // than a fault at the first touch of a page it cannot back. now: wall-clock s. One try that
    // never waits: true when the handle is open (also when it already was); false with the
    // handle not open and not mapped and openStatus() saying why, at once while the pause after
    // a failed try runs.
    bool open(uint64_t now);
    OpenStatus openStatus() const noexcept { return status_.load(std::memory_order_acquire); }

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
    // The mapped address, which may lie past the object's end: the region lock and the write
    // rule take it, and check the object before they touch it. Readers use readableRegion().
    MachineRegion* region() const noexcept { return region_.load(std::memory_order_acquire); }
    // The region for a read, or null: only while the handle is open (checked first, since the
    // mapping of a closed handle goes at the next open) and the object still holds the whole
    // region, as its size says just now: a page cut from the object would fault on the first
    // touch. [main-thread] or [editor-thread]: one system call, never on the audio thread.
    const MachineRegion* readableRegion() const noexcept;
    uint64_t instanceId() const noexcept { return instanceId_; }
    bool dirty() const noexcept { return dirty_; }
    uint64_t lastFlush() const noexcept { return lastFlush_; }
    const std::string& storeDir() const noexcept { return storeDir_; }
    const std::string& regionPath() const noexcept { return regionPath_; }

    // The region's revision (+1 per store of the memory) and user-presets revision; 0 when
    // readableRegion() is null. [main-thread] or [editor-thread]
    uint64_t revision() const noexcept;
    uint64_t presetsRevision() const noexcept;
    // +1 after every rewrite of the user-preset file; nothing when readableRegion() is null.
    void raisePresetsRevision() noexcept;

    // Per module and process: serialises opening and slot release among this module's
    // instances; entry k of localSlotIds holds the id of the local instance holding slot k.
    static std::mutex& localMutex();
    static std::array<std::atomic<uint64_t>, kSlotCount>& localSlotIds();

    // ---- the region lock -------------------------------------------------------------------

    // Takes the region mutex held by lock (made without locking on this handle's region): the
    // brief try above. A lock left by a holder that is gone is taken over, and the memory it
    // may have left half-written is checked and stored again. True with lock.owns() set.
    // False after a few ms; at once while the pause after a failed try of any handle of this
    // module on the region runs (opening claims its slot under the same rule), when lock is not
    // on this handle's region or already owns it, and when the region is found damaged (the
    // handle then closes, and the next open() builds it again).
    bool tryLockWithRetry(RegionLock& lock);

    // ---- the memory --------------------------------------------------------------------------

    // [main-thread] or [editor-thread] A stable copy of the live memory (name byte 39 forced
    // to 0). False when readableRegion() is null or no stable copy was obtained.
    bool readMemory(MemoryState& out) const noexcept;

    // The write rule: region lock, load (the default state when never written), forget up to
    // now, step(state), updatedAt = now, store, revision + 1, dirty. False with nothing changed
    // when not open, not mapped, or the lock is not obtained.
    template <class Step>
    bool withMachine(uint64_t now, Step&& step)
    {
        RegionLock lock(region());
        return tryLockWithRetry(lock) && withMachine(lock, now, std::forward<Step>(step));
    }
    // The same under a lock the caller already holds (taken with tryLockWithRetry), so that a
    // request can take the lock before it does anything it would not want to repeat.
    template <class Step>
    bool withMachine(RegionLock& held, uint64_t now, Step&& step)
    {
        using S = std::remove_reference_t<Step>;
        return withMachineCall(held, now, [](void* s, MemoryState& state) { (*static_cast<S*>(s))(state); },
                               const_cast<void*>(static_cast<const void*>(std::addressof(step))));
    }

    // Engraves n played intervals with the pitch classes of the engraving instance's body.
    // With n <= 0 the write still happens (forgetting, updatedAt, revision, dirty).
    bool engrave(const quillimore::dsp::InkEvent* events, int32_t n, std::span<const double> bodyPitchClasses,
                 uint64_t now);

    // Replaces the memory by next, keeping the live speed, and the live Forget and Engrave
    // settings where next's are not valid (forgetDays <= 0, engravePct < 0).
    bool replaceMemory(const MemoryState& next, uint64_t now);
    bool replaceMemory(RegionLock& held, const MemoryState& next, uint64_t now);

    // Writes memory.bin when this handle has changed the memory, at most every 14 s unless
    // forced. A failure leaves the memory dirty for the next call.
    void flush(uint64_t now, bool force);

    // ---- for tests ----------------------------------------------------------------------------

    // The steady clock (ms) behind the pauses after failed tries. Handles on different clocks
    // keep apart the pause of the region lock they would otherwise share.
    void setSteadyClockForTests(uint64_t (*steadyMs)()) noexcept { steadyMs_ = steadyMs; }
    // What the brief lock try does between two tries (normally: sleep that many us).
    void setPauseForTests(void (*pauseUs)(int)) noexcept { pauseUs_ = pauseUs; }

private:
    struct Mapping;
    enum class Judged { Sound, Busy, Rebuild, OtherBuild };
    enum class Made { Built, Exists, Busy, Failed };

    // Pauses between tries that fail, doubling up to a ceiling.
    struct Backoff {
        uint64_t retryAtMs = 0;
        uint64_t pauseMs = 0;
        bool due(uint64_t nowMs) const noexcept { return nowMs >= retryAtMs; }
        void failed(uint64_t nowMs, uint64_t maxMs) noexcept;
        void succeeded() noexcept { retryAtMs = 0, pauseMs = 0; }
    };

    // The module's pauses of the region lock, one per region (and clock).
    struct SharedLockPauses;
    static SharedLockPauses& sharedLockPauses();
    // Whether a try of the region lock is due; then its outcome, which every handle of the
    // module on this region goes by.
    bool lockTryDue() const;
    void lockTryEnded(bool obtained) const;

    uint64_t steadyNow() const;
    bool withMachineCall(RegionLock& held, uint64_t now, void (*fn)(void*, MemoryState&), void* ctx);
    OpenStatus tryOpen(uint64_t now);
    Made createRegion(uint64_t now);
    Judged judge(platform::OwnedFile& file, uint64_t now) const;
    void removeIfStillNamed(platform::OwnedFile& file) const;
    void map(platform::OwnedFile&& file);
    void buildRegion(uint64_t now);
    OpenStatus claimSlot(uint64_t now);
    MemoryState firstMemory(uint64_t now);
    bool lockBriefly(RegionLock& lock);
    bool regionIntact() const noexcept;
    bool intactOrClose() noexcept;
    void closeDamaged() noexcept;
    void closeHandle(OpenStatus status) noexcept;
    void recoverAfterTakeOver(MachineRegion& region) noexcept;
    void loadForWrite(MachineRegion& region, MemoryState& out) const noexcept;
    bool slotStillMine() noexcept;
    void giveUpSlot() noexcept;
    bool storeReadyForFlush(uint64_t now);

    bool reservePages(platform::OwnedFile& file);

    std::unique_ptr<Mapping> mapping_;
    std::atomic<MachineRegion*> region_{nullptr};
    // The mapping's descriptor for the size check of readers on other threads; -1 unmapped.
    std::atomic<int> mappedFd_{-1};
    std::string failureReason_; // the system's reason for the latest failed open, said in its report
    uint64_t mappedSize_ = 0;
    std::string storeDir_;
    std::string regionPath_;
    std::atomic<bool> isOpen_{false};
    std::atomic<int32_t> slot_{-1};
    std::atomic<OpenStatus> status_{OpenStatus::Closed};
    uint64_t instanceId_ = 0;
    bool dirty_ = false;
    uint64_t lastFlush_ = 0;
    Backoff openBackoff_;
    uint64_t (*steadyMs_)() = nullptr;
    void (*pauseUs_)(int) = nullptr;
};

} // namespace quillimore::mem
