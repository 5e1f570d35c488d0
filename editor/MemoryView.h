// MemoryView: the panel's view of the machine-wide memory in one frame: the memory switches and
// status, the cart with its ages, the silence status, the project snapshot, the instance chips
// and the partials preview. Everything read from the shared region passes the memory's value
// checks first, so a hostile or half-written region never reaches the screen as a NaN, a
// negative count, an index out of range or an unterminated name.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "dsp/Body.h"
#include "mem/MachineMemory.h"
#include "mem/MemoryRecords.h"
#include "mem/MemoryState.h"
#include "panel/PanelState.h"

namespace qlui {

// The project's frozen copy as the plug-in keeps it, copied under its mutex.
struct SnapshotCopy {
    bool sealed = false;
    int64_t time = 0;  // unix seconds, 0 unknown
    quillimore::memfmt::MemoryCartV1 cart{};
    std::array<double, quillimore::dsp::kModeCount> trace{};
};

// The parameter values the view reads, in their own units.
struct MemoryViewParams {
    double imprint = 0;   // %
    double sympathy = 0;  // %
    double source = 0;    // %
    double carve = 0;     // %
    double bare = 0;      // %
    double tilt = 0;      // the first character value
};

// [editor-thread] Memory switches and the track band's status; sympathyRaised is the editor's
// flag that Sympathy has been above 0 in some frame, set here and never cleared.
void memorySwitches(const MemoryViewParams& p, bool hearBare, bool& sympathyRaised, PanelState& state);

// [editor-thread, lock-free] The live memory through its sequence lock, checked; false (out set
// to the empty memory) when not open, cut short, never written or always mid-write.
bool readCheckedMemory(const quillimore::mem::MachineMemory& machine, quillimore::mem::MemoryState& out) noexcept;

// [editor-thread] Slots in use, whatever their heartbeat; 0 when the memory is not open or the
// region was cut short.
int32_t liveInstanceCount(const quillimore::mem::MachineMemory& machine) noexcept;

// [editor-thread] Cart weights and ages, row intensities and youngest ages, nothing-carved and
// the silence status of a loaded memory at `now` (unix seconds).
void cartView(const quillimore::mem::MemoryState& memory, uint64_t now, int32_t notesPlayed, PanelState& state);

// [editor-thread] The memory's silence at `now` from its last update (unix seconds, 0 never):
// "played within the hour", "silent for 5 h", "silent for 2.5 d".
void silenceStatus(uint64_t updatedAt, uint64_t now, std::string& out);

// [editor-thread] The snapshot's rows and text.
void snapshotView(const SnapshotCopy& snapshot, uint64_t now, PanelState& state);

// [editor-thread] The snapshot's text: "snapshot 3.0 d ago", or "snapshot" when its time is unknown.
void snapshotText(int64_t time, uint64_t now, std::string& out);

// [editor-thread] One chip per slot in use, in slot order, with shares of the engraved counts.
// Reuses the chips already in state.chips, so a steady frame allocates nothing.
void instanceChips(const quillimore::mem::MachineMemory& machine, PanelState& state);

// [editor-thread] The partials preview of state.body at the selected pitch class, from the
// memory (the empty memory when not loaded), the snapshot and the body's 40 ratios; also the
// carved flags and the selected sector's youngest age.
void partialsPreview(const quillimore::mem::MemoryState& memory, const SnapshotCopy& snapshot,
                     const MemoryViewParams& p, std::span<const double> ratios, int32_t selectedPc,
                     PanelState& state);

// [editor-thread] Name, played seconds and speed segment of the memory.
void nameAndSpeed(const quillimore::mem::MemoryState& memory, PanelState& state);

}  // namespace qlui
