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
#include "platform/OwnedFile.h"
#include "platform/ProcessIdentity.h"
#include "platform/Report.h"
#include "platform/RuntimeFolder.h"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <thread>

namespace quillimore::mem {

namespace bip = boost::interprocess;

struct MachineMemory::Mapping {
    platform::OwnedFile file;
    bip::mapped_region view; // destroyed first: the file's locks outlive the view by nothing
};

namespace {

constexpr size_t kHeaderBytes = 64;
constexpr const char* kRegionName = "va_quillimore_memory";
constexpr const char* kSharedMemoryFolder = "/dev/shm";

// What a Boost mapped_region maps: our descriptor, opened and checked by us, which Boost's
// own objects could not open without following a symlink nor place outside /dev/shm.
struct RegionMappable {
    int fd;
    bip::mapping_handle_t get_mapping_handle() const noexcept
    {
        bip::mapping_handle_t handle{};
        handle.handle = fd;
        return handle;
    }
    bip::mode_t get_mode() const noexcept { return bip::read_write; }
};

// The header as the file holds it, read without mapping (a short file cannot fault a read).
struct Header {
    uint32_t magic, family, layout, ready;
    uint64_t touchedAt;
};
static_assert(offsetof(Header, touchedAt) == offsetof(MachineRegion, touchedAt));

uint64_t realSteadyMs()
{
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int64_t secondsSince(uint64_t now, uint64_t then) { return static_cast<int64_t>(now - then); }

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

std::string defaultRegionPath()
{
    const auto uid = static_cast<uint32_t>(::geteuid());
    const std::string runtime = platform::privateRuntimeFolder(uid);
    if (!runtime.empty())
        return runtime + "/" + kRegionName;
    return std::string(kSharedMemoryFolder) + "/" + kRegionName + "." + std::to_string(uid);
}

std::string regionPathFor(const std::string& nameOrPath)
{
    if (nameOrPath.find('/') != std::string::npos)
        return nameOrPath;
    return std::string(kSharedMemoryFolder) + "/" + nameOrPath;
}

const char* describe(OpenStatus status) noexcept
{
    switch (status) {
    case OpenStatus::Closed:
        return "the machine memory is closed";
    case OpenStatus::Open:
        return "the machine memory is open";
    case OpenStatus::Waiting:
        return "the machine memory is busy elsewhere; trying again shortly";
    case OpenStatus::Refused:
        return "the machine memory's name is taken by an object that is not yours alone; it is left untouched";
    case OpenStatus::OtherBuild:
        return "the machine memory is in use by another version of the instrument";
    case OpenStatus::NoSlot:
        return "every instance slot of the machine memory is in use";
    case OpenStatus::Failed:
        return "the machine memory could not be created, reserved or mapped";
    }
    return "unknown";
}

void MachineMemory::Backoff::failed(uint64_t nowMs, uint64_t maxMs) noexcept
{
    pauseMs = pauseMs == 0 ? kBackoffFirstMs : std::min(pauseMs * 2, maxMs);
    retryAtMs = nowMs + pauseMs;
}

MachineMemory::MachineMemory(std::string storeDir) : MachineMemory(std::move(storeDir), defaultRegionPath()) {}

MachineMemory::MachineMemory(std::string storeDir, std::string region)
    : storeDir_(std::move(storeDir)), regionPath_(regionPathFor(region))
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

uint64_t MachineMemory::steadyNow() const { return steadyMs_ != nullptr ? steadyMs_() : realSteadyMs(); }

// Keyed by the region's path, and by the clock the pause is counted on, which only tests
// change (their clocks and the real one count from unrelated origins).
struct MachineMemory::SharedLockPauses {
    std::mutex mutex; // the idle worker may tick while the main thread constructs an instance
    std::map<std::pair<std::string, uintptr_t>, Backoff> byRegion;

    Backoff& of(const MachineMemory& h)
    {
        return byRegion[{h.regionPath_, reinterpret_cast<uintptr_t>(h.steadyMs_)}];
    }
};

MachineMemory::SharedLockPauses& MachineMemory::sharedLockPauses()
{
    static SharedLockPauses pauses;
    return pauses;
}

bool MachineMemory::lockTryDue() const
{
    SharedLockPauses& pauses = sharedLockPauses();
    std::lock_guard<std::mutex> guard(pauses.mutex);
    return pauses.of(*this).due(steadyNow());
}

void MachineMemory::lockTryEnded(bool obtained) const
{
    SharedLockPauses& pauses = sharedLockPauses();
    std::lock_guard<std::mutex> guard(pauses.mutex);
    Backoff& pause = pauses.of(*this);
    if (obtained)
        pause.succeeded();
    else
        pause.failed(steadyNow(), kLockBackoffMaxMs);
}

void MachineMemory::bail()
{
    region_.store(nullptr, std::memory_order_release);
    mappedFd_.store(-1, std::memory_order_release);
    mappedSize_ = 0;
    mapping_.reset();
}

const MachineRegion* MachineMemory::readableRegion() const noexcept
{
    // Open first: a handle that closed keeps its address until the next open unmaps it, so a
    // reader that saw it open reads either this mapping or, after a close, private zeroed pages.
    if (!isOpen())
        return nullptr;
    const MachineRegion* r = region();
    const int fd = mappedFd_.load(std::memory_order_acquire);
    struct stat st{};
    if (r == nullptr || fd < 0 || ::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(kRegionSize))
        return nullptr;
    return r;
}

uint64_t MachineMemory::revision() const noexcept
{
    const MachineRegion* r = readableRegion();
    return r != nullptr ? sharedLoad(r->revision, std::memory_order_acquire) : 0;
}

uint64_t MachineMemory::presetsRevision() const noexcept
{
    const MachineRegion* r = readableRegion();
    return r != nullptr ? sharedLoad(r->presetsRevision, std::memory_order_acquire) : 0;
}

void MachineMemory::raisePresetsRevision() noexcept
{
    if (readableRegion() != nullptr)
        sharedAdd(region()->presetsRevision, uint64_t{1});
}

// ---- opening --------------------------------------------------------------------------------

bool MachineMemory::open(uint64_t now)
{
    std::lock_guard<std::mutex> guard(localMutex());
    if (isOpen())
        return true;
    // A try costs a few system calls at most; the pause keeps a region that stays unusable
    // (squatted, busy, another build's) from costing even those on every tick.
    if (!openBackoff_.due(steadyNow()))
        return false;
    OpenStatus result = OpenStatus::Failed;
    failureReason_.clear();
    try {
        removeStaleTemporaries(storeDir_);
        result = tryOpen(now);
    } catch (...) {
        // Boost reports failures as exceptions, and a full disk or memory as std::bad_alloc;
        // none may leave this call.
        result = OpenStatus::Failed;
    }
    if (result != OpenStatus::Open) {
        bail();
        openBackoff_.failed(steadyNow(), kOpenBackoffMaxMs);
    } else {
        openBackoff_.succeeded();
    }
    status_.store(result, std::memory_order_release);
    // What the user can act on (a squatted name, another version in use, a refusing system) is
    // said once, not on every try; a passing wait is not worth a word.
    const std::string key = "region:" + regionPath_;
    if (result == OpenStatus::Open)
        platform::reportRecovered(key);
    else if (result == OpenStatus::Refused || result == OpenStatus::OtherBuild || result == OpenStatus::Failed)
        platform::reportOnce(platform::Severity::Warning, key,
                             std::string("Quillimore: ") + describe(result) + " (" + regionPath_ +
                                 (failureReason_.empty() ? "" : ": " + failureReason_) +
                                 "); the instrument plays without it and tries again");
    return result == OpenStatus::Open;
}

OpenStatus MachineMemory::tryOpen(uint64_t now)
{
    bail();
    bool rebuilt = false;
    // Two rounds at most: one may remove a damaged region and build it again (or find that
    // another opener has just done so); a region damaged again at once waits for a later try.
    for (int round = 0; round < 3; ++round) {
        platform::OwnedFile file;
        const platform::FileCheck check = platform::OwnedFile::openExisting(regionPath_, file);
        if (check == platform::FileCheck::Missing) {
            switch (createRegion(now)) {
            case Made::Built:
                return claimSlot(now);
            case Made::Exists:
                continue; // another opener created it first: open theirs
            case Made::Busy:
                return OpenStatus::Waiting;
            case Made::Failed:
                return OpenStatus::Failed;
            }
        }
        if (check == platform::FileCheck::NotPlainFile || check == platform::FileCheck::NotOwned ||
            check == platform::FileCheck::OpenToOthers)
            return OpenStatus::Refused;
        if (check != platform::FileCheck::Ok)
            return OpenStatus::Failed;

        switch (judge(file, now)) {
        case Judged::Sound:
            // Pages its creator never reserved (another build, a sparse leftover) are reserved
            // before any is touched; a region that cannot be backed is left to its users.
            if (!reservePages(file))
                return OpenStatus::Failed;
            map(std::move(file));
            // The object may have shrunk between the check and the mapping.
            if (mappedSize_ < kRegionSize)
                return OpenStatus::Waiting;
            return claimSlot(now);
        case Judged::Busy:
            return OpenStatus::Waiting;
        case Judged::OtherBuild:
            return OpenStatus::OtherBuild;
        case Judged::Rebuild:
            if (rebuilt)
                return OpenStatus::Waiting;
            removeIfStillNamed(file);
            rebuilt = true;
            continue;
        }
    }
    return OpenStatus::Waiting;
}

MachineMemory::Judged MachineMemory::judge(platform::OwnedFile& file, uint64_t now) const
{
    auto read = [&file](Header& h, uint64_t& seq) {
        h = Header{};
        seq = 0;
        const int64_t size = file.size();
        if (size >= static_cast<int64_t>(kHeaderBytes))
            file.readAt(&h, sizeof h, 0);
        if (size >= static_cast<int64_t>(kRegionSize))
            file.readAt(&seq, sizeof seq, offsetof(MachineRegion, memory));
        return size;
    };
    // Sound: our header, finished, whole, and a memory that was stored at least once (a
    // zeroed box under an intact header is a damaged region, never a memory to write back).
    auto sound = [](const Header& h, int64_t size, uint64_t seq) {
        return h.magic == kRegionMagic && h.layout == kRegionLayout && h.ready == kRegionMagic &&
               size >= static_cast<int64_t>(kRegionSize) && seq != 0;
    };

    Header h;
    uint64_t seq;
    int64_t size = read(h, seq);
    if (size < 0)
        return Judged::Busy;
    if (sound(h, size, seq))
        return Judged::Sound;
    if (h.magic == kRegionMagic && h.layout != kRegionLayout) {
        // Another build's region: replaced only when of our family and untouched for 30 s.
        const bool stale = h.family == kRegionFamily && secondsSince(now, h.touchedAt) > kReplaceAfterSeconds;
        return stale ? Judged::Rebuild : Judged::OtherBuild;
    }
    // Unfinished or damaged. A live creator holds the build lock until it is ready; a creator
    // that is gone holds nothing, whichever PID namespace it ran in. The lock stays with this
    // open until the file is closed, so no other opener judges the same object meanwhile.
    if (!file.tryLockByte(kBuildLockByte))
        return Judged::Busy;
    size = read(h, seq);
    if (sound(h, size, seq)) {
        file.unlockByte(kBuildLockByte); // its creator finished just now
        return Judged::Sound;
    }
    return Judged::Rebuild;
}

void MachineMemory::removeIfStillNamed(platform::OwnedFile& file) const
{
    // Several openers may judge the same region at once, and the name can only be removed as a
    // name: an opener that judged before another removed and rebuilt it would remove the new
    // region under its builder's feet, splitting the machine's instances over two memories.
    // So the removal happens under the build lock of the judged object itself, and only while
    // the name still leads to it. Mappings that other instances hold stay valid.
    if (!file.tryLockByte(kBuildLockByte))
        return;
    if (file.stillNamed(regionPath_))
        ::unlink(regionPath_.c_str());
    file.unlockByte(kBuildLockByte);
}

MachineMemory::Made MachineMemory::createRegion(uint64_t now)
{
    platform::OwnedFile file;
    switch (platform::OwnedFile::createExclusive(regionPath_, file)) {
    case platform::FileCheck::Ok:
        break;
    case platform::FileCheck::Exists:
        return Made::Exists;
    default:
        return Made::Failed;
    }
    // The build lock before anything else; an opener that judged the empty object in the
    // instant before may have taken it (and will remove the object): leave it to that one.
    if (!file.tryLockByte(kBuildLockByte) || !file.stillNamed(regionPath_))
        return Made::Busy;
    try {
        if (!file.resize(static_cast<int64_t>(kRegionSize)))
            throw bip::interprocess_exception("cannot size the region");
        // Sizing alone leaves the pages to be found at their first touch, which faults when the
        // folder is full by then: they are reserved first, and a region without them not built.
        if (!reservePages(file))
            throw bip::interprocess_exception("cannot reserve the region");
        map(std::move(file));
        if (mappedSize_ < kRegionSize)
            throw bip::interprocess_exception("the region is short");
        buildRegion(now);
    } catch (...) {
        // Nobody can use it before `ready`: remove it rather than leave it to every opener,
        // whether it failed before the mapping took the file or after.
        const platform::OwnedFile& made = mapping_ ? mapping_->file : file;
        if (made.valid() && made.stillNamed(regionPath_))
            ::unlink(regionPath_.c_str());
        bail();
        return Made::Failed;
    }
    mapping_->file.unlockByte(kBuildLockByte);
    return Made::Built;
}

bool MachineMemory::reservePages(platform::OwnedFile& file)
{
    // Within the object's present size only: an object cut meanwhile stays cut, and is judged
    // damaged by the size check that follows the mapping.
    int result;
    do
        result = ::fallocate(file.fd(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(kRegionSize));
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    const int error = errno;
    // A file system that cannot reserve ahead has no pages to run out of at a touch either
    // (tmpfs, where the region lives, always can).
    if (error == EOPNOTSUPP || error == ENOSYS)
        return true;
    failureReason_ = error == ENOSPC || error == EDQUOT
                         ? std::string("no room for its pages in its folder (") + std::strerror(error) + ")"
                         : std::string("its pages could not be reserved (") + std::strerror(error) + ")";
    return false;
}

void MachineMemory::map(platform::OwnedFile&& file)
{
    bail();
    auto mapping = std::make_unique<Mapping>();
    mapping->file = std::move(file);
    mapping->view = bip::mapped_region(RegionMappable{mapping->file.fd()}, bip::read_write);
    mapping_ = std::move(mapping);
    mappedSize_ = mapping_->view.get_size();
    mappedFd_.store(mapping_->file.fd(), std::memory_order_release);
    region_.store(static_cast<MachineRegion*>(mapping_->view.get_address()), std::memory_order_release);
}

void MachineMemory::buildRegion(uint64_t now)
{
    auto* r = region();
    // The rest of a freshly sized object is already zero (ftruncate guarantees it), which is
    // the state the header and the slots start from.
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
    double readEngrave = -1.0; // below 0: none read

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
    } else if (loaded == CheckedLoad::Unreadable || loaded == CheckedLoad::Refused) {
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
    // Engrave 0 % is a setting like any other (nothing is written into the memory); a file
    // that held no usable Engrave was set aside above, and the default stands in.
    s.engravePct = readEngrave >= 0.0 ? readEngrave : kDefaultEngravePct;
    s.rate = 1.0;
    sanitizeWithDefaultSettings(s);
    return s;
}

// ---- slots ----------------------------------------------------------------------------------

OpenStatus MachineMemory::claimSlot(uint64_t now)
{
    MachineRegion* r = region();
    RegionLock lock(r);
    // Under the module's pause like every other try: instances that wait to open are ticked
    // in one timer call too.
    if (!lockTryDue())
        return OpenStatus::Waiting;
    const bool locked = lockBriefly(lock);
    lockTryEnded(locked);
    if (!locked)
        return OpenStatus::Waiting;
    // Checked under the lock, before any slot is touched: a region that shrank or was zeroed
    // since it was judged is not written into.
    if (!regionIntact())
        return OpenStatus::Waiting;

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
        return OpenStatus::Open;
    }
    lock.unlock(); // before the mapping that holds the mutex goes
    return OpenStatus::NoSlot;
}

bool MachineMemory::slotStillMine() noexcept
{
    if (!isOpen())
        return false;
    MachineRegion* r = region();
    const int32_t k = slot();
    if (r == nullptr || k < 0 || !intactOrClose())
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
    if (r != nullptr && k >= 0 && regionIntact()) {
        // The pause after a failed try does not apply: this is the last chance to free the
        // slot, which otherwise waits for a sweep.
        RegionLock lock(r);
        if (lockBriefly(lock) && sharedLoad(r->slots[k].id) == instanceId_) {
            sharedStore(r->slots[k].inUse, uint32_t{0});
            sharedStore(r->slots[k].id, uint64_t{0});
        }
    }
    closeHandle(OpenStatus::Closed);
}

void MachineMemory::closeHandle(OpenStatus status) noexcept
{
    giveUpSlot();
    isOpen_.store(false, std::memory_order_release);
    status_.store(status, std::memory_order_release);
    instanceId_ = 0;
}

// ---- damage ---------------------------------------------------------------------------------

bool MachineMemory::regionIntact() const noexcept
{
    // The object's size first: a page beyond its end would fault on the first touch.
    MachineRegion* r = region();
    if (r == nullptr || !mapping_ || mappedSize_ < kRegionSize || mapping_->file.size() < static_cast<int64_t>(kRegionSize))
        return false;
    return sharedLoad(r->magic) == kRegionMagic && sharedLoad(r->layout) == kRegionLayout &&
           sharedLoad(r->ready, std::memory_order_acquire) == kRegionMagic && r->memory.sequence() != 0;
}

bool MachineMemory::intactOrClose() noexcept
{
    if (regionIntact())
        return true;
    closeDamaged();
    return false;
}

void MachineMemory::closeDamaged() noexcept
{
    // Someone shrank or zeroed the region under us. Nothing more is read from it or written
    // into it, nor from it into memory.bin: the handle closes, and the next open() removes the
    // object and builds it again from memory.bin. The pages are swapped, in place, for zeroed
    // private ones, so a reader that still holds the address (the audio thread, the editor)
    // finds a never-written memory instead of faulting on a page past the object's end.
    if (MachineRegion* r = region())
        ::mmap(r, mappedSize_, PROT_READ | PROT_WRITE, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    closeHandle(OpenStatus::Waiting);
    dirty_ = false; // what the region held since the last write of memory.bin is gone with it
}

// ---- the region lock ------------------------------------------------------------------------

bool MachineMemory::tryLockWithRetry(RegionLock& lock)
{
    // A lock on another region, or one already held, is a programming error: refuse it.
    if (lock.region_ == nullptr || lock.owns_ || lock.region_ != region())
        return false;
    // The mutex word lies in the object: a handle that closed, or an object cut or zeroed under
    // it (which closes the handle), is not locked at all.
    if (!isOpen() || !intactOrClose())
        return false;
    // While another instance of the module waits out the pause after its failed try, this one
    // does not try either: all of them are ticked in one timer call of the host's main thread,
    // which would otherwise wait a brief try for each.
    if (!lockTryDue())
        return false;
    const bool locked = lockBriefly(lock);
    lockTryEnded(locked);
    if (!locked)
        return false;
    if (!intactOrClose()) {
        lock.unlock();
        return false;
    }
    return true;
}

bool MachineMemory::lockBriefly(RegionLock& lock)
{
    if (!mapping_ || lock.region_ == nullptr || lock.owns_)
        return false;
    // The word is touched only while the object still holds it.
    if (mappedSize_ < kRegionSize || mapping_->file.size() < static_cast<int64_t>(kRegionSize))
        return false;
    RegionMutex mutex(*lock.region_, mapping_->file);
    for (int attempt = 0; attempt < kLockAttempts; ++attempt) {
        if (attempt > 0) {
            if (pauseUs_ != nullptr)
                pauseUs_(kLockPauseUs);
            else
                std::this_thread::sleep_for(std::chrono::microseconds(kLockPauseUs));
        }
        const RegionMutex::Result result = mutex.tryLock();
        if (result == RegionMutex::Result::Busy)
            continue;
        lock.owns_ = true;
        lock.file_ = &mapping_->file;
        if (result == RegionMutex::Result::TakenOver && regionIntact())
            recoverAfterTakeOver(*lock.region_);
        return true;
    }
    return false;
}

void MachineMemory::recoverAfterTakeOver(MachineRegion& r) noexcept
{
    // The holder that is gone may have stopped in the middle of a store: make the memory whole.
    MemoryState s;
    loadForWrite(r, s);
    sanitizeWithDefaultSettings(s);
    r.memory.store(s);
    sharedAdd(r.revision, uint64_t{1});
}

void MachineMemory::loadForWrite(MachineRegion& r, MemoryState& out) const noexcept
{
    if (r.memory.load(out))
        return;
    // Under the region lock an unstable box means its last writer died mid-store: what it
    // holds is still the user's memory, so check it rather than throw it away. (A box never
    // written is a damaged region, which no writer gets this far with.)
    r.memory.loadAsIs(out);
    sanitizeWithDefaultSettings(out);
}

} // namespace quillimore::mem
