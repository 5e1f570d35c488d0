// MemoryView: what the memory band, the header and the track band show of the shared memory.
#include "editor/MemoryView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "mem/FixedText.h"

namespace qlui {
namespace mem = quillimore::mem;
namespace dsp = quillimore::dsp;

namespace {

// The age in days for cells never stamped, and a row's starting youngest age; a row with no
// positive weight keeps it.
constexpr float kNever = 999.f;

// std::lround rounds halves away from zero: 12.5 gives 13.
int32_t roundHalfAway(double v) noexcept { return static_cast<int32_t>(std::lround(v)); }

// Takes snprintf's return value: a negative one clears out, and a length at or over N is cut to
// N-1, the bytes really in the buffer, so truncated output keeps its prefix.
template <size_t N>
void assignFormatted(std::string& out, const char (&buffer)[N], int written) {
    if (written < 0) {
        out.clear();
        return;
    }
    out.assign(buffer, std::min(static_cast<size_t>(written), N - 1));
}

}  // namespace

// Sympathy above 0 clears both flags and latches sympathyRaised. Otherwise an imprint not above 0
// (NaN included, since the comparison fails) turns the memory off. Otherwise sympathy counts as
// silent only if it was never raised in an earlier frame.
void memorySwitches(const MemoryViewParams& p, bool hearBare, bool& sympathyRaised, PanelState& state) {
    if (p.sympathy > 0) {
        sympathyRaised = true;
        state.memoryOff = false;
        state.sympathySilent = false;
    } else if (!(p.imprint > 0)) {
        state.memoryOff = true;
        state.sympathySilent = false;
    } else {
        state.memoryOff = false;
        state.sympathySilent = !sympathyRaised;
    }
    // Bypass outranks off; otherwise the imprint is clamped to 0..1000 and rounded, so 42.5 gives
    // "memory 43%".
    if (hearBare) {
        state.memoryStatus.assign("MEMORY BYPASSED");
    } else if (state.memoryOff) {
        state.memoryStatus.assign("MEMORY OFF");
    } else {
        char buffer[32];
        const int n = std::snprintf(buffer, sizeof buffer, "memory %d%%", roundHalfAway(std::clamp(p.imprint, 0.0, 1000.0)));
        assignFormatted(state.memoryStatus, buffer, n);
    }
}

// Reads into a local copy, so out only ever receives a checked state or the defaults, never a
// half-read one.
bool readCheckedMemory(const mem::MachineMemory& machine, mem::MemoryState& out) noexcept {
    mem::MemoryState copy;
    if (!machine.readMemory(copy)) {
        out = mem::defaultState();
        return false;
    }
    // Another process wrote it: trace and weights into 0..20, no NaN counters, speed at least 1.
    mem::sanitizeState(copy);
    mem::terminateName(copy.name);
    out = copy;
    return true;
}

int32_t liveInstanceCount(const mem::MachineMemory& machine) noexcept {
    // Open and whole just now, checked on this thread: a region cut under the editor is not read.
    const mem::MachineRegion* region = machine.readableRegion();
    if (region == nullptr) return 0;
    int32_t live = 0;
    for (const mem::InstanceSlot& slot : region->slots)
        if (mem::sharedLoad(slot.inUse) == 1) ++live;
    return live;
}

// Cells sit row-major in a 12x12 table at 12*r+c; now in hours is compared with each cell's hour
// stamp, where 0 means never stamped.
void cartView(const mem::MemoryState& memory, uint64_t now, int32_t notesPlayed, PanelState& state) {
    const auto hours = static_cast<uint32_t>(now / 3600);
    bool nothing = true;
    for (int r = 0; r < 12; ++r) {
        float rowMax = 0.f;
        float youngest = kNever;
        for (int c = 0; c < 12; ++c) {
            const float w = memory.cart.weight[12 * r + c];
            const uint32_t stamp = memory.cart.hourStamp[12 * r + c];
            float age = kNever;
            // A stamp later than now gives age 0 instead of wrapping the unsigned subtraction;
            // hours 1000 and stamp 952 give 2 days.
            if (stamp != 0) age = hours < stamp ? 0.f : static_cast<float>(hours - stamp) / 24.f;
            state.cartWeight[static_cast<size_t>(r)][static_cast<size_t>(c)] = w;
            state.cartAgeDays[static_cast<size_t>(r)][static_cast<size_t>(c)] = age;
            // Only positive weights (NaN fails the test) set the row's peak and youngest age, so a
            // zero-weight stamp never makes a row look recent.
            if (w > 0.f) {
                rowMax = std::max(rowMax, w);
                youngest = std::min(youngest, age);
            }
        }
        // tanh(max/3) maps the peak into 0..1, so a peak of 3 gives about 0.76; a row counts as
        // carved above 0.02, a peak above roughly 0.06.
        const float intensity = std::tanh(rowMax / 3.f);
        state.rowIntensity[static_cast<size_t>(r)] = intensity;
        state.rowMinAgeDays[static_cast<size_t>(r)] = youngest;
        if (intensity > 0.02f) nothing = false;
    }
    // Nothing carved also requires notesPlayed to be 0.
    state.nothingCarved = nothing && notesPlayed == 0;

    silenceStatus(memory.updatedAt, now, state.machineStatus);
}

void silenceStatus(uint64_t updatedAt, uint64_t now, std::string& out) {
    const uint64_t u = updatedAt;
    // An update of 0, or one not before now, counts as zero days and reads "played within the
    // hour".
    const double days = (u == 0 || u >= now) ? 0.0 : static_cast<double>(now - u) / 86400.0;
    // The threshold is one hour expressed in days, 1/24.
    if (days < 0.041666666666666664) {
        out.assign("played within the hour");
        return;
    }
    char buffer[48];
    // Under a day the hours are truncated, so 0.3 d gives "silent for 7 h"; from one day on, one
    // decimal of days.
    const int n = days < 1.0 ? std::snprintf(buffer, sizeof buffer, "silent for %d h", static_cast<int>(days * 24.0))
                             : std::snprintf(buffer, sizeof buffer, "silent for %.1f d", days);
    assignFormatted(out, buffer, n);
}

void snapshotView(const SnapshotCopy& snapshot, uint64_t now, PanelState& state) {
    // An unsealed snapshot only clears hasSnapshot; its rows and text keep what they held.
    if (!snapshot.sealed) {
        state.hasSnapshot = false;
        return;
    }
    state.hasSnapshot = true;
    for (int r = 0; r < 12; ++r) {
        float rowMax = 0.f;
        for (int c = 0; c < 12; ++c) rowMax = std::max(rowMax, snapshot.cart.weight[12 * r + c]);
        // A NaN weight from a damaged project counts as nothing, like a negative one.
        state.snapshotRowIntensity[static_cast<size_t>(r)] = std::tanh(rowMax / 3.f);
    }
    snapshotText(snapshot.time, now, state.snapshotText);
}

void snapshotText(int64_t time, uint64_t now, std::string& out) {
    // A time of 0, a negative time or one not before now gives the plain "snapshot"; 259200 s
    // before now gives "snapshot 3.0 d ago".
    if (time != 0 && static_cast<uint64_t>(time) < now && time > 0) {
        char buffer[48];
        const double days = static_cast<double>(now - static_cast<uint64_t>(time)) / 86400.0;
        assignFormatted(out, buffer, std::snprintf(buffer, sizeof buffer, "snapshot %.1f d ago", days));
    } else {
        out.assign("snapshot");
    }
}

// count is the number of chips written; the vector grows only when it runs out, and the resize
// below drops chips left from a frame with more instances.
void instanceChips(const mem::MachineMemory& machine, PanelState& state) {
    const mem::MachineRegion* region = machine.readableRegion();
    size_t count = 0;
    // 64 bits: no set of 64 counters, however large, wraps the sum and pushes a share past 1.
    uint64_t sum = 0;
    if (region != nullptr) {
        const int32_t mine = machine.slot();
        for (int i = 0; i < mem::kSlotCount; ++i) {
            const mem::InstanceSlot& slot = region->slots[i];
            if (mem::sharedLoad(slot.inUse) != 1) continue;
            mem::InstancePayload payload{};
            // A payload that fails to load reads as all zeros: count 0 and body 0's name.
            if (!slot.payload.load(payload)) payload = mem::InstancePayload{};
            // The name's last byte is forced to NUL because the name comes from the shared region.
            payload.name[sizeof payload.name - 1] = '\0';
            if (count == state.chips.size()) state.chips.emplace_back();
            PanelState::Chip& chip = state.chips[count++];
            if (payload.name[0] != 0) {
                chip.name.assign(mem::fixedText(payload.name));
            } else {
                // Clamped so that a bad body index from the region still names a real body.
                const int32_t body = std::clamp(payload.body, 0, dsp::kBodyCount - 1);
                chip.name.assign(dsp::bodies()[static_cast<size_t>(body)].name);
            }
            chip.count = payload.engravedCount;
            chip.isMe = i == mine;
            sum += payload.engravedCount;
        }
    }
    state.chips.resize(count);
    // Each share is count over sum, so counts 3 and 1 give 0.75 and 0.25; a zero sum gives every
    // chip 0.
    for (PanelState::Chip& chip : state.chips)
        chip.share = sum != 0 ? static_cast<float>(static_cast<double>(chip.count) / static_cast<double>(sum)) : 0.f;
}

void partialsPreview(const mem::MemoryState& memory, const SnapshotCopy& snapshot, const MemoryViewParams& p,
                     std::span<const double> ratios, int32_t selectedPc, PanelState& state) {
    // state.body is clamped before it indexes bodies().
    const dsp::Body& body = dsp::bodies()[static_cast<size_t>(std::clamp(state.body, 0, dsp::kBodyCount - 1))];
    // f0 rises one semitone per step of selectedPc from 261.63, so pc 12 gives 523.26.
    const double f0 = 261.63 * std::pow(2.0, static_cast<double>(selectedPc) / 12.0);

    std::array<double, dsp::kModeCount> blend{};
    // When bare is heard the blend stays all zero, so every mode's trace term is tanh(0) = 0.
    if (!state.hearBare) {
        // A linear crossfade from the live memory at 0% to the snapshot at 100%; at 25% it takes
        // three quarters memory and one quarter snapshot.
        const double s = p.source / 100.0;
        for (int k = 0; k < dsp::kModeCount; ++k)
            blend[static_cast<size_t>(k)] = memory.trace[k] * (1.0 - s) + snapshot.trace[static_cast<size_t>(k)] * s;
    }

    const double imp = p.imprint / 100.0;
    // The imprint weight grows exponentially: 0 up to 0.1%, about 0.02 just above it, and 0.02*70
    // = 1.4 at 100%.
    const double w = imp <= 0.001 ? 0.0 : 0.02 * std::pow(70.0, imp);
    const double dosed = body.dose * 0.23 * w;
    const double carve = imp * 0.85 * p.carve / 100.0;
    const double b = p.bare / 100.0;
    const double power = std::clamp(body.tilt - 0.7 + p.tilt, 0.0, 1.8);

    std::array<double, dsp::kModeCount> kept{};
    size_t keptCount = 0;
    double top = 0.0;
    const size_t modes = std::min(ratios.size(), static_cast<size_t>(dsp::kModeCount));
    for (size_t k = 0; k < modes; ++k) {
        const double f = ratios[k] * f0;
        // Modes at or above 21600 Hz, and NaN frequencies, are left out of kept, which holds the
        // remaining modes in order.
        if (!(f < 21600.0)) continue;
        const double t = std::tanh(blend[k] / 3.0);
        // Bare adds a floor to the first two modes only: b for the fundamental and a tenth of b
        // for the second.
        const double floor = k == 0 ? b : (k == 1 ? 0.1 * b : 0.0);
        // With imprint and bare at 0, both multipliers are 1 and amp is 1/(k+1)^power, so power 1
        // gives 1, 0.5, 0.33 and so on.
        double amp = (1.0 + 25.0 * dosed * t) * (1.0 + carve * (t - 1.0)) *
                     ((1.0 - b) / std::pow(static_cast<double>(k + 1), power) + floor);
        // A negative or NaN amplitude becomes 0.
        if (!(amp > 0.0)) amp = 0.0;
        kept[keptCount++] = amp;
        top = std::max(top, amp);
    }
    int32_t carved = 0;
    for (size_t j = 0; j < static_cast<size_t>(dsp::kModeCount); ++j) {
        float bar = 0.f;
        if (j < keptCount && kept[j] > 0.0 && top > 0.0) {
            // The level in dB relative to the loudest kept mode over a 48 dB range: the top is 1,
            // half amplitude (-6 dB) about 0.87, and 48 dB down or lower 0.
            const double x = (20.0 * std::log10(kept[j] / top) + 48.0) / 48.0;
            if (x > 0.0) bar = static_cast<float>(x);
        }
        state.partialBars[j] = bar;
        // Carved flags come from the blend, not the bars, so they cover every mode and are all
        // false when bare is heard.
        state.partialCarved[j] = blend[j] > 0.05;
        if (state.partialCarved[j]) ++carved;
    }
    state.carvedCount = carved;
    // The double modulo keeps a negative pitch class in 0..11, so -1 gives 11.
    state.selectedAgeDays = state.rowMinAgeDays[static_cast<size_t>(((selectedPc % 12) + 12) % 12)];
}

void nameAndSpeed(const mem::MemoryState& memory, PanelState& state) {
    if (memory.name.name[0] != 0)
        state.memoryName.assign(mem::fixedText(memory.name.name));
    else
        state.memoryName.assign("Untouched");
    state.playedSeconds = memory.yours.yours[1];
    // Below 10 is segment 0, 10 up to under 100 is 1, and 100 and above is 2; NaN fails both tests
    // and gives 0.
    state.speedIndex = memory.rate >= 100.0 ? 2 : (memory.rate >= 10.0 ? 1 : 0);
}

}  // namespace qlui
