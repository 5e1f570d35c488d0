// Quillimore: the idle tick on the host's main thread - all upkeep of the shared memory.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "dsp/Body.h"
#include "plugin/ParamId.h"
#include "plugin/Quillimore.h"

namespace quillimore {
namespace {

constexpr int kBodyCount = 11;
// Memory last changed longer ago than this is forgotten up to now by the tick.
constexpr uint64_t kHourlyForgetSeconds = 3600;

int clampBody(double value) { return std::clamp(static_cast<int>(value), 0, kBodyCount - 1); }

std::vector<double> bodyRatios40(int body) {
    const dsp::Body& b = dsp::bodies()[body];
    return dsp::etendre(b.ratios, dsp::kModeCount);
}

}  // namespace

const std::vector<double>& Quillimore::uiBodyRatios(int body) {
    const int b = std::clamp(body, 0, kBodyCount - 1);
    if (b != bodyRatiosCacheBody) {
        bodyRatiosCache = bodyRatios40(b);
        bodyRatiosCacheBody = b;
    }
    return bodyRatiosCache;
}

void Quillimore::OnIdle() {
    // 1. User presets follow the shared revision (read only from a region that is open and whole).
    {
        const uint64_t rev = machine.presetsRevision();
        if (!userPresetsLoaded || userPresetsRevision != rev) {
            std::lock_guard<std::mutex> lock(mutex);
            loadUserPresetsLocked();
            userPresetsLoaded = true;
            userPresetsRevision = rev;
        }
    }

    // 2. A program change from the audio thread; consumed even when following is off.
    const int program = pendingProgram.exchange(-1);
    if (program >= 0 && followProgramChange.load()) recallProgram(program);

    // The project's state beside the parameters (A/B, names, character, switch, seal, editor
    // size), changed by the editor or by the recall above: hosts see parameter changes but not
    // these, and would let the user quit without saving them. Once per tick that finds one.
    if (stateBesideChanged()) MarkHostStateDirty();

    // 3. The memory: everything below needs it open.
    const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
    if (!machine.isOpen() && !machine.open(now)) {
        copyMemoryForAudio();
        return;
    }

    // 4. Heartbeat, without the region mutex: this instance is its slot's only writer.
    // A slot swept and claimed by another instance is given up for good by the handle itself,
    // and a region cut or zeroed under it closes the handle until the next tick builds it again.
    if (machine.isOpen() && machine.slot() >= 0) machine.heartbeat(now);

    // 5. Body pitch classes for engraving.
    const int body = clampBody(paramValue(kBody));
    if (body != lastBody) {
        bodyPitchClasses = dsp::bodyPic(bodyRatios40(body));
        lastBody = body;
    }

    // Once one write of this tick misses the region lock, the remaining writes wait for a later
    // tick with their requests still pending: a lock held elsewhere then costs the main thread
    // one bounded try per tick, not one per step.
    bool regionFree = true;

    // 6. Ink: events survive in inkPending until the region mutex is obtained.
    dsp::InkEvent ev;
    while (inkRing.pop(ev)) inkPending.push_back(ev);
    if (!inkPending.empty()) {
        if (machine.engrave(inkPending.data(), static_cast<int32_t>(inkPending.size()),
                            bodyPitchClasses, now)) {
            lastEngraveTime = now;
            engravedCount += static_cast<uint32_t>(inkPending.size());
            inkPending.clear();
        } else {
            regionFree = false;
        }
    }

    // 7. Machine-wide settings; retried until written.
    if (regionFree && memSettingsDirty.exchange(false)) {
        const double forget = std::clamp(paramValue(kForget), 1.0, 90.0);
        const double engrave = std::clamp(paramValue(kEngrave), 0.0, 200.0);
        const bool written = machine.withMachine(now, [&](mem::MemoryState& s) {
            s.forgetDays = forget;
            s.engravePct = engrave;
        });
        if (!written) {
            memSettingsDirty.store(true);
            regionFree = false;
        }
    }

    // 8. Clearing: the region lock first, then the backup and the write under it, so a
    // clearing that has to wait is put back whole and never backed up twice.
    if (regionFree && eraseRequested.exchange(false)) {
        mem::RegionLock lock(machine.region());
        if (machine.tryLockWithRetry(lock)) {
            backupLiveMemory(now);
            const bool cleared = machine.withMachine(lock, now, [](mem::MemoryState& s) {
                std::fill(std::begin(s.trace), std::end(s.trace), 0.0);
                s.cart = memfmt::MemoryCartV1{};
                s.name = memfmt::MemoryNameV3{};
                s.yours = memfmt::MemoryYours{};
            });
            lock.unlock();
            if (cleared) machine.flush(now, true);
        } else {
            eraseRequested.store(true);
            regionFree = false;
        }
    }

    // 9. Speed of the memory's clock; retried until written.
    if (regionFree) {
        const double speed = pendingSpeed.exchange(0.0);
        if (speed > 0.0) {
            const bool written = machine.withMachine(now, [&](mem::MemoryState& s) {
                s.rate = std::clamp(speed, 1.0, 100.0);
            });
            if (!written) {
                pendingSpeed.exchange(speed);
                regionFree = false;
            }
        }
    }

    // 10. The editor's memory requests (they stay posted while the region is blocked).
    if (regionFree && !serviceMemoryOps(now)) regionFree = false;

    // 11. Hourly forgetting (a write with no change of its own), then the lazy flush, which
    // needs no region lock.
    if (machine.isOpen()) {
        mem::MemoryState state = mem::defaultState();
        if (regionFree && machine.readMemory(state) && state.updatedAt < now &&
            now - state.updatedAt > kHourlyForgetSeconds) {
            machine.withMachine(now, [](mem::MemoryState&) {});
        }
        machine.flush(now, false);
    }

    // 12. Payload.
    publishPayload(body);

    // 13. What the audio thread plays from.
    copyMemoryForAudio();
}

void Quillimore::copyMemoryForAudio() {
    const uint64_t rev = machine.revision();
    // This thread is the copy's only writer: its stamp is the revision it holds.
    if (rev == audioCopyStamp.load(std::memory_order_relaxed)) return;
    mem::MemoryState live = mem::defaultState();
    if (rev != 0 && !machine.readMemory(live)) return;  // a write overlapped every try: next tick
    const uint32_t seq = audioCopySeq.load(std::memory_order_relaxed);
    audioCopySeq.store(seq + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    audioCopyStamp.store(rev, std::memory_order_relaxed);
    for (int i = 0; i < dsp::kModeCount; ++i) audioCopyTrace[i].store(live.trace[i], std::memory_order_relaxed);
    audioCopySeq.store(seq + 2, std::memory_order_release);
}

void Quillimore::publishPayload(int body) {
    mem::InstancePayload payload{};
    payload.body = body;
    payload.engravedCount = engravedCount;
    payload.lastEngraveTime = lastEngraveTime;
    {
        std::lock_guard<std::mutex> lock(mutex);
        const std::string& label = !trackNameOverride.empty() ? trackNameOverride
                                   : !hostTrackName.empty()   ? hostTrackName
                                                              : std::string("Quillimore");
        std::snprintf(payload.name, sizeof payload.name, "%s", label.c_str());
    }
    if (machine.isOpen() && machine.slot() >= 0) machine.publishPayload(payload);
}

}  // namespace quillimore
