// MachineMemory: opening, creating and seeding the region, the instance slots and the bounded
// region lock.
#include "mem/MachineMemory.h"

#include "dsp/Body.h"
#include "mem/Biography.h"
#include "mem/FixedText.h"
#include "mem/MemoryFile.h"
#include "mem/SharedAccess.h"
#include "mem/WallClockForget.h"
#include "platform/Folders.h"
#include "platform/ProcessIdentity.h"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/permissions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace quillimore::mem {

namespace bip = boost::interprocess;

struct MachineMemory::Mapping {
    bip::shared_memory_object object;
    bip::mapped_region view;
};

namespace {

constexpr size_t kHeaderBytes = 64;

uint64_t realSteadyMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void pause()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(MachineMemory::kLockPauseMs));
}

int64_t secondsSince(uint64_t now, uint64_t then) { return static_cast<int64_t>(now - then); }

enum class Built { Ready, Fail, Replace };

// The value check, then the settings a new memory starts with in place of a Forget that is not
// above 0 or an Engrave below 0: for a memory that no caller's settings can stand in for (a
// new region, one recovered from a writer that died).
void sanitizeWithDefaultSettings(MemoryState& s) noexcept
{
    sanitizeState(s);
    if (!(s.forgetDays > 0.0))
        s.forgetDays = kDefaultForgetDays;
    if (s.engravePct < 0.0)
        s.engravePct = kDefaultEngravePct;
}

} // namespace

std::string defaultRegionName() { return "va_quillimore_memory." + std::to_string(::getuid()); }

MachineMemory::MachineMemory(std::string storeDir) : MachineMemory(std::move(storeDir), defaultRegionName()) {}

MachineMemory::MachineMemory(std::string storeDir, std::string regionName)
    : storeDir_(std::move(storeDir)), regionName_(std::move(regionName))
{
}

MachineMemory::~MachineMemory() { bail(); }

std::mutex& MachineMemory::localMutex()
{
    static std::mutex m;
    return m;
}

std::array<std::atomic<uint64_t>, kSlotCount>& MachineMemory::localSlotIds()
{
    static std::array<std::atomic<uint64_t>, kSlotCount> ids{};
    return ids;
}

void MachineMemory::bail()
{
    region_.store(nullptr, std::memory_order_release);
    mappedSize_ = 0;
    mapping_.reset();
}

uint64_t MachineMemory::revision() const noexcept
{
    MachineRegion* r = region();
    return r != nullptr ? sharedLoad(r->revision, std::memory_order_acquire) : 0;
}

uint64_t MachineMemory::presetsRevision() const noexcept
{
    MachineRegion* r = region();
    return r != nullptr ? sharedLoad(r->presetsRevision, std::memory_order_acquire) : 0;
}

void MachineMemory::raisePresetsRevision() noexcept
{
    if (MachineRegion* r = region())
        sharedAdd(r->presetsRevision, uint64_t{1});
}

// ---- opening --------------------------------------------------------------------------------

bool MachineMemory::open(uint64_t now)
{
    std::lock_guard<std::mutex> guard(localMutex());
    if (isOpen())
        return true;
    try {
        removeStaleTemporaries(storeDir_);
        return openLocked(now);
    } catch (...) {
        // Boost reports failures as exceptions, and a full disk or memory as std::bad_alloc;
        // none may leave this call.
        bail();
        return false;
    }
}

bool MachineMemory::openLocked(uint64_t now)
{
    bail();
    bool replaced = false;
    for (;;) {
        if (!createRegion(now)) {
            // The name exists (or creating failed half-way): open what is there.
            mapping_ = std::make_unique<Mapping>();
            try {
                mapping_->object = bip::shared_memory_object(bip::open_only, regionName_.c_str(), bip::read_write);
            } catch (const bip::interprocess_exception&) {
                bail();
                return false;
            }
        }

        // Wait for the creator to finish (it may be another process at this very moment), and
        // judge a region that never becomes ready.
        Built built = Built::Fail;
        for (int attempt = 0;; ++attempt) {
            bip::offset_t size = 0;
            if (!mapping_->object.get_size(size) || size < 0)
                return bail(), false;
            if (static_cast<uint64_t>(size) >= kHeaderBytes && static_cast<uint64_t>(size) != mappedSize_) {
                region_.store(nullptr, std::memory_order_release);
                mapping_->view = bip::mapped_region(mapping_->object, bip::read_write);
                mappedSize_ = mapping_->view.get_size();
                region_.store(static_cast<MachineRegion*>(mapping_->view.get_address()), std::memory_order_release);
            }
            if (mappedSize_ >= kHeaderBytes) {
                MachineRegion& r = *region();
                const uint32_t magic = sharedLoad(r.magic, std::memory_order_acquire);
                if (magic != 0 && magic != kRegionMagic)
                    return bail(), false; // someone else's object under our name
                if (magic == kRegionMagic) {
                    if (sharedLoad(r.layout) != kRegionLayout) {
                        const bool stale = sharedLoad(r.family) == kRegionFamily &&
                                           secondsSince(now, sharedLoad(r.touchedAt)) > kReplaceAfterSeconds;
                        built = stale ? Built::Replace : Built::Fail;
                        break;
                    }
                    if (mappedSize_ < kRegionSize)
                        return bail(), false;
                    if (sharedLoad(r.ready, std::memory_order_acquire) == kRegionMagic) {
                        built = Built::Ready;
                        break;
                    }
                }
            }
            // A creator known to be dead will not finish: no need to wait the whole while.
            if (attempt == kLockAttempts || creatorKnownDead()) {
                built = judgeUnfinished() ? Built::Replace : Built::Fail;
                break;
            }
            pause();
        }

        if (built == Built::Fail)
            return bail(), false;
        if (built == Built::Replace) {
            if (replaced)
                return bail(), false;
            removeIfStillNamed();
            bail();
            replaced = true;
            continue;
        }
        break;
    }
    return claimSlot(now);
}

bool MachineMemory::creatorKnownDead() const
{
    MachineRegion* r = region();
    if (r == nullptr || mappedSize_ < kHeaderBytes)
        return false;
    const uint64_t creator = sharedLoad(r->creator, std::memory_order_acquire);
    return creator != 0 && !platform::processTagAlive(creator);
}

bool MachineMemory::judgeUnfinished() const
{
    // Still not ready after the whole wait, or its creator is gone. A region too small for a
    // header was left by a creator that died between creating and sizing it; otherwise the
    // header names the creator (0: it died before writing even that).
    MachineRegion* r = region();
    if (r == nullptr || mappedSize_ < kHeaderBytes)
        return true;
    const uint64_t creator = sharedLoad(r->creator, std::memory_order_acquire);
    return creator == 0 || !platform::processTagAlive(creator); // a live creator is merely slow
}

bool MachineMemory::createRegion(uint64_t now)
{
    mapping_ = std::make_unique<Mapping>();
    try {
        bip::permissions userOnly;
        userOnly.set_permissions(0600);
        mapping_->object =
            bip::shared_memory_object(bip::create_only, regionName_.c_str(), bip::read_write, userOnly);
    } catch (const bip::interprocess_exception&) {
        return false; // as a rule: it exists already
    }
    // From here on the object is ours and nobody can use it before `ready`: when building it
    // fails, it is removed again rather than left for every opener to wait on.
    try {
        mapping_->object.truncate(static_cast<bip::offset_t>(kRegionSize));
        mapping_->view = bip::mapped_region(mapping_->object, bip::read_write);
        buildRegion(now);
    } catch (const bip::interprocess_exception&) {
        removeIfStillNamed();
        bail();
        return false; // the opener's path finds whatever stands under the name now
    } catch (...) {
        removeIfStillNamed();
        bail();
        throw;
    }
    return true;
}

void MachineMemory::buildRegion(uint64_t now)
{
    mappedSize_ = mapping_->view.get_size();
    auto* r = static_cast<MachineRegion*>(mapping_->view.get_address());
    region_.store(r, std::memory_order_release);

    // The creator's tag first, so that openers can tell whether it still lives. The rest of a
    // freshly sized object is already zero (ftruncate guarantees it), which is the state the
    // header and the slots start from.
    sharedStore(r->creator, platform::currentProcessTag(), std::memory_order_release);
    sharedStore(r->family, kRegionFamily);
    sharedStore(r->mutex, uint32_t{0});
    sharedStore(r->layout, kRegionLayout);
    sharedStore(r->touchedAt, now);
    sharedStore(r->magic, kRegionMagic, std::memory_order_release);

    r->memory.store(firstMemory(now));
    sharedStore(r->revision, uint64_t{1});
    sharedStore(r->ready, kRegionMagic, std::memory_order_release);
}

MemoryState MachineMemory::firstMemory(uint64_t now)
{
    MemoryState s;
    std::memset(&s, 0, sizeof s);
    double readForget = 0.0;
    double readEngrave = 0.0;

    const std::string path = storeDir_ + "/" + kLiveFileName;
    memfmt::MemoryFileHeader header{};
    MemoryFileBodyV1 body{};
    // A file with values the instrument cannot hold is used repaired; it and a file that is
    // there but unreadable (damaged, of a newer version, no permission) are first set aside,
    // out of reach of the next save.
    const CheckedLoad loaded = loadCheckedMemoryFile(path, now, header, body, s.cart, &s.name, &s.yours);
    if (loaded == CheckedLoad::Read || loaded == CheckedLoad::Repaired) {
        applyWallClockForget(body, s.cart, header.savedAt, now, 1.0);
        setTraceFrom(s, body);
        readForget = body.forgetDays;
        readEngrave = body.engravePct;
    } else if (loaded == CheckedLoad::Unreadable) {
        std::memset(&s, 0, sizeof s); // start empty
    } else {
        // First run: a short stretch of a shipped memory over the first body.
        std::memset(&s, 0, sizeof s);
        const auto& string = quillimore::dsp::bodies()[0];
        const auto pitchClasses =
            quillimore::dsp::bodyPic(quillimore::dsp::etendre(string.ratios, quillimore::dsp::kModeCount));
        const Biography& seed = kBiographies[1];
        synthesizeBiography(seed, pitchClasses, kDefaultForgetDays, kDefaultEngravePct, now, s.trace, s.cart,
                            1.0 / 3.0);
        setFixedText(s.name.name, seed.name);
        s.name.stamp = now;
    }

    s.updatedAt = now;
    s.forgetDays = readForget > 0.0 ? readForget : kDefaultForgetDays;
    s.engravePct = readEngrave > 0.0 ? readEngrave : kDefaultEngravePct;
    s.rate = 1.0;
    sanitizeWithDefaultSettings(s);
    return s;
}

bool MachineMemory::sameObjectStillNamed() const
{
    if (!mapping_)
        return false;
    try {
        bip::shared_memory_object current(bip::open_only, regionName_.c_str(), bip::read_only);
        struct stat mine{};
        struct stat named{};
        if (::fstat(mapping_->object.get_mapping_handle().handle, &mine) != 0 ||
            ::fstat(current.get_mapping_handle().handle, &named) != 0)
            return false;
        return mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    } catch (const bip::interprocess_exception&) {
        return false;
    }
}

void MachineMemory::removeIfStillNamed() const
{
    // Several openers may judge the same dead region at once, and the name can only be removed
    // as a name: an opener that checked before another removed and rebuilt it would remove the
    // new region under its builder's feet, splitting the machine's instances over two memories.
    // The check and the removal therefore happen under an exclusive flock on the old object
    // itself; once one opener has removed it, every other finds the name gone or naming the new
    // region. The flock is held for microseconds and dies with its process.
    if (!mapping_)
        return;
    const int fd = mapping_->object.get_mapping_handle().handle;
    if (fd < 0)
        return;
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return;
    }
    if (sameObjectStillNamed())
        bip::shared_memory_object::remove(regionName_.c_str());
    ::flock(fd, LOCK_UN);
}

// ---- slots ----------------------------------------------------------------------------------

bool MachineMemory::claimSlot(uint64_t now)
{
    MachineRegion* r = region();
    RegionLock lock(r);
    if (!tryLockWithRetry(lock))
        return bail(), false;

    auto& local = localSlotIds();
    for (int k = 0; k < kSlotCount; ++k) {
        InstanceSlot& s = r->slots[k];
        if (local[k].load() == 0 && sharedLoad(s.inUse) == 1 &&
            secondsSince(now, sharedLoad(s.heartbeat)) > kSlotTimeoutSeconds) {
            sharedStore(s.inUse, uint32_t{0});
            sharedStore(s.id, uint64_t{0});
        }
    }

    const int32_t pid = platform::currentProcessId();
    for (int k = 0; k < kSlotCount; ++k) {
        InstanceSlot& s = r->slots[k];
        if (local[k].load() != 0 || sharedLoad(s.inUse) != 0)
            continue;
        instanceId_ = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(this)) ^
                      (static_cast<uint64_t>(static_cast<uint32_t>(pid)) << 32);
        local[k].store(instanceId_);
        sharedStore(s.id, instanceId_);
        sharedStore(s.pid, static_cast<int64_t>(pid));
        sharedStore(s.heartbeat, now);
        InstancePayload empty;
        std::memset(&empty, 0, sizeof empty);
        s.payload.store(empty);
        s.payload.resetSequence();
        sharedStore(s.inUse, uint32_t{1}, std::memory_order_release);
        slot_.store(k, std::memory_order_release);
        isOpen_.store(true, std::memory_order_release);
        return true;
    }
    lock.unlock(); // before the mapping that holds the mutex goes
    bail();
    return false;
}

bool MachineMemory::slotStillMine() noexcept
{
    MachineRegion* r = region();
    const int32_t k = slot();
    if (!isOpen() || r == nullptr || k < 0)
        return false;
    if (sharedLoad(r->slots[k].id, std::memory_order_acquire) == instanceId_)
        return true;
    giveUpSlot();
    return false;
}

void MachineMemory::giveUpSlot() noexcept
{
    const int32_t k = slot();
    if (k >= 0) {
        uint64_t mine = instanceId_;
        localSlotIds()[k].compare_exchange_strong(mine, 0);
    }
    slot_.store(-1, std::memory_order_release);
}

bool MachineMemory::heartbeat(uint64_t now)
{
    if (!slotStillMine())
        return false;
    MachineRegion* r = region();
    sharedStore(r->slots[slot()].heartbeat, now);
    sharedStore(r->touchedAt, now);
    return true;
}

bool MachineMemory::publishPayload(const InstancePayload& payload)
{
    if (!slotStillMine())
        return false;
    InstancePayload copy = payload;
    copy.name[sizeof copy.name - 1] = '\0';
    region()->slots[slot()].payload.store(copy);
    return true;
}

void MachineMemory::releaseSlot()
{
    std::lock_guard<std::mutex> guard(localMutex());
    MachineRegion* r = region();
    const int32_t k = slot();
    if (r != nullptr && k >= 0) {
        RegionLock lock(r);
        if (tryLockWithRetry(lock) && sharedLoad(r->slots[k].id) == instanceId_) {
            sharedStore(r->slots[k].inUse, uint32_t{0});
            sharedStore(r->slots[k].id, uint64_t{0});
        }
    }
    if (k >= 0) {
        uint64_t mine = instanceId_;
        localSlotIds()[k].compare_exchange_strong(mine, 0);
    }
    isOpen_.store(false, std::memory_order_release);
    slot_.store(-1, std::memory_order_release);
    instanceId_ = 0;
}

// ---- the region lock ------------------------------------------------------------------------

bool MachineMemory::tryLockWithRetry(RegionLock& lock)
{
    // A lock without a region, or one already held, is a programming error: refuse it.
    if (lock.region_ == nullptr || lock.owns_)
        return false;
    auto steadyNow = [this] { return steadyMs_ != nullptr ? steadyMs_() : realSteadyMs(); };
    if (steadyNow() < lockBackoffUntilMs_)
        return false;

    RegionMutex mutex(*lock.region_);
    bool ownerlessThroughout = true;
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (mutex.tryLock()) {
            lock.owns_ = true;
            return true;
        }
        if (mutex.takeOverFromDead(false)) {
            lock.owns_ = true;
            recoverAfterTakeOver(*lock.region_);
            return true;
        }
        ownerlessThroughout = ownerlessThroughout && mutex.heldWithoutOwner();
        pause();
    }
    if (ownerlessThroughout && mutex.takeOverFromDead(true)) {
        lock.owns_ = true;
        recoverAfterTakeOver(*lock.region_);
        return true;
    }
    lockBackoffUntilMs_ = steadyNow() + kLockBackoffMs;
    return false;
}

void MachineMemory::recoverAfterTakeOver(MachineRegion& r) noexcept
{
    // The dead holder may have stopped in the middle of a store: make the memory whole again.
    if (r.memory.sequence() == 0)
        return;
    MemoryState s;
    loadForWrite(r, s);
    sanitizeWithDefaultSettings(s);
    r.memory.store(s);
    sharedAdd(r.revision, uint64_t{1});
}

bool MachineMemory::loadForWrite(MachineRegion& r, MemoryState& out) const noexcept
{
    if (r.memory.load(out))
        return true;
    if (r.memory.sequence() == 0) {
        out = defaultState();
        return false;
    }
    // Under the region lock an unstable box means its last writer died mid-store: what it
    // holds is still the user's memory, so check it rather than throw it away.
    r.memory.loadAsIs(out);
    sanitizeWithDefaultSettings(out);
    return false;
}

} // namespace quillimore::mem
