// MachineMemory: reading the shared memory, the write rule, engraving, replacing and flushing.
#include "mem/MachineMemory.h"

#include "dsp/Body.h"
#include "mem/MemoryFile.h"
#include "mem/SharedAccess.h"
#include "mem/WallClockForget.h"
#include "platform/Folders.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace quillimore::mem {
namespace {

int32_t mod12(int64_t v) noexcept
{
    auto r = static_cast<int32_t>(v % 12);
    return r < 0 ? r + 12 : r;
}

void engraveOne(MemoryState& s, const quillimore::dsp::InkEvent& e, std::span<const double> pitchClasses,
                uint64_t now) noexcept
{
    // Events come from our own tracker, but a non-finite value would poison the whole shared
    // memory for every instance: such an event is skipped.
    if (!std::isfinite(e.interval) || !std::isfinite(e.weight) || !std::isfinite(e.duration))
        return;
    s.yours.yours[1] += std::max(0.0, e.duration) * s.rate;

    const int count = static_cast<int>(std::min<size_t>(pitchClasses.size(), quillimore::dsp::kModeCount));
    const double ink = s.rate * e.weight * (s.engravePct / 100.0 * 0.6);
    if (count > 0) {
        const auto kernel = quillimore::dsp::intervalKernel(pitchClasses.data(), count, e.interval);
        for (int m = 0; m < count; ++m) {
            const double v = (kernel[m] * (ink * 40.0)) / 40.0 + s.trace[m];
            s.trace[m] = v > 0.0 ? v : 0.0;
        }
    }
    double largest = 0.0;
    for (double v : s.trace)
        largest = std::max(largest, v);
    if (largest > 20.0) {
        // The largest value times 20 / itself can round to one ulp above 20: held to 20.
        const double scale = 20.0 / largest;
        for (double& v : s.trace)
            v = std::min(v * scale, 20.0);
    }

    // Column: the interval rounded half away from zero (std::round), as an interval class.
    const double rounded = std::fmod(std::round(e.interval), 12.0);
    const int cell = 12 * mod12(e.prevNote) + mod12(static_cast<int64_t>(rounded));
    const double w = static_cast<double>(s.cart.weight[cell]) + ink;
    s.cart.weight[cell] = static_cast<float>(std::clamp(w, 0.0, 20.0));
    s.cart.hourStamp[cell] = static_cast<uint32_t>(now / 3600);
}

} // namespace

bool MachineMemory::readMemory(MemoryState& out) const noexcept
{
    const MachineRegion* r = readableRegion();
    if (r == nullptr || !r->memory.load(out))
        return false;
    terminateName(out.name);
    return true;
}

bool MachineMemory::withMachineCall(RegionLock& held, uint64_t now, void (*fn)(void*, MemoryState&), void* ctx)
{
    MachineRegion* r = region();
    if (!isOpen() || r == nullptr || !held.owns() || held.region() != r || !intactOrClose())
        return false;

    MemoryState s;
    loadForWrite(*r, s);
    MemoryFileBodyV1 body = bodyOf(s);
    applyWallClockForget(body, s.cart, s.updatedAt, now, s.rate);
    setTraceFrom(s, body);

    fn(ctx, s);

    s.updatedAt = now;
    r->memory.store(s);
    sharedAdd(r->revision, uint64_t{1});
    dirty_ = true;
    return true;
}

bool MachineMemory::engrave(const quillimore::dsp::InkEvent* events, int32_t n,
                            std::span<const double> bodyPitchClasses, uint64_t now)
{
    return withMachine(now, [&](MemoryState& s) {
        for (int32_t i = 0; events != nullptr && i < n; ++i)
            engraveOne(s, events[i], bodyPitchClasses, now);
    });
}

namespace {

// The replace step: next whole, checked, with the live speed, and the live Forget and Engrave
// where next's are not valid.
void replaceStep(MemoryState& s, const MemoryState& next) noexcept
{
    const double forgetDays = s.forgetDays;
    const double engravePct = s.engravePct;
    const double rate = s.rate;
    s = next;
    sanitizeState(s);
    if (s.forgetDays <= 0.0)
        s.forgetDays = forgetDays;
    if (s.engravePct < 0.0)
        s.engravePct = engravePct;
    s.rate = rate;
}

} // namespace

bool MachineMemory::replaceMemory(const MemoryState& next, uint64_t now)
{
    return withMachine(now, [&](MemoryState& s) { replaceStep(s, next); });
}

bool MachineMemory::replaceMemory(RegionLock& held, const MemoryState& next, uint64_t now)
{
    return withMachine(held, now, [&](MemoryState& s) { replaceStep(s, next); });
}

bool MachineMemory::storeReadyForFlush(uint64_t now)
{
    // A memory.bin that is there but unreadable is never written over: it goes aside first, and
    // while it cannot be moved nothing is written.
    const std::string path = storeDir_ + "/" + kLiveFileName;
    if (!platform::pathExists(path))
        return true;
    memfmt::MemoryFileHeader header{};
    MemoryFileBodyV1 body{};
    memfmt::MemoryCartV1 cart{};
    if (loadMemoryFile(path, header, body, cart, nullptr, nullptr))
        return true;
    return setAsideUnreadable(path, now);
}

void MachineMemory::flush(uint64_t now, bool force)
{
    if (!dirty_)
        return;
    // Unsigned: a clock that went back makes the difference huge, and the flush happens.
    if (!force && now - lastFlush_ <= kFlushIntervalSeconds)
        return;
    MemoryState s;
    if (!isOpen() || !intactOrClose() || !readMemory(s))
        return;
    if (!storeReadyForFlush(now))
        return;
    const MemoryFileBodyV1 body = bodyOf(s);
    const bool saved = saveMemoryFile(storeDir_, kLiveFileName, body, s.cart, s.updatedAt, &s.name, &s.yours);
    const int error = errno;
    reportMemorySave(storeDir_ + "/" + kLiveFileName, saved, error);
    if (saved) {
        dirty_ = false;
        lastFlush_ = now;
    }
}

} // namespace quillimore::mem
