// Quillimore: the saved-state chunk, the sealed copy of the memory, undo and A/B.
#include <algorithm>
#include <cstring>
#include <ctime>

#include "mem/MemoryState.h"
#include "plugin/ParamId.h"
#include "plugin/Quillimore.h"
#include "plugin/StateChunk.h"

namespace quillimore {
namespace {

// Copies a name into a fixed zero-terminated field, cut byte-wise, zero after the terminator.
template <size_t N>
void copyName(char (&field)[N], const std::string& text) {
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

template <size_t N>
std::string nameFrom(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

bool validEditorSide(int v) { return v >= kMinEditorSide && v <= kMaxEditorSide; }

}  // namespace

std::array<double, kCharacterCount> Quillimore::currentCharacter() const {
    std::array<double, kCharacterCount> c{};
    for (int i = 0; i < kCharacterCount; ++i) c[static_cast<size_t>(i)] = character[i].load(std::memory_order_relaxed);
    return c;
}

void Quillimore::setCharacter(const std::array<double, kCharacterCount>& c) {
    for (int i = 0; i < kCharacterCount; ++i)
        character[i].store(clampCharacter(i, c[static_cast<size_t>(i)]), std::memory_order_relaxed);
}

bool Quillimore::SerializeState(iplug::IByteChunk& chunk) const {
    if (!appendStateHead(chunk)) return false;
    if (!SerializeParams(chunk)) return false;
    SealedCopy seal;
    PresetLink link;
    AbState ab;
    {
        std::lock_guard<std::mutex> lock(mutex);
        seal.sealed = sealed;
        seal.time = sealTime;
        for (int i = 0; i < dsp::kModeCount; ++i) seal.trace[static_cast<size_t>(i)] = sealTrace[i].load();
        seal.cart = sealCart;
        link.presetName = presetName;
        link.trackNameOverride = trackNameOverride;
        ab.halves = abSlots.halves;
        ab.side = abSlots.side;
    }
    link.followProgramChange = followProgramChange.load();
    link.character = currentCharacter();
    const int w = editorWidth.load();
    const int h = editorHeight.load();
    return appendStateTail(chunk, validEditorSide(w) ? w : 0, validEditorSide(h) ? h : 0, seal, link, ab);
}

void Quillimore::captureStateBeside(StateBeside& out) const {
    // As SerializeState takes them; assigning into `out` reuses its strings' room, so a tick
    // allocates nothing once the names have been seen.
    const int w = editorWidth.load();
    const int h = editorHeight.load();
    out.editorWidth = validEditorSide(w) ? w : 0;
    out.editorHeight = validEditorSide(h) ? h : 0;
    {
        std::lock_guard<std::mutex> lock(mutex);
        out.sealRevision = sealRevision;
        out.presetName = presetName;
        out.trackNameOverride = trackNameOverride;
        out.halves = abSlots.halves;
        out.abSide = abSlots.side;
    }
    out.followProgramChange = followProgramChange.load();
    out.character = currentCharacter();
}

namespace {

// Doubles by their bits: a NaN kept somewhere is the same NaN at the next tick, not a change.
template <size_t N>
bool sameBits(const std::array<double, N>& a, const std::array<double, N>& b) {
    return std::memcmp(a.data(), b.data(), sizeof(double) * N) == 0;
}

}  // namespace

bool Quillimore::StateBeside::same(const StateBeside& o) const {
    if (editorWidth != o.editorWidth || editorHeight != o.editorHeight || sealRevision != o.sealRevision ||
        presetName != o.presetName || trackNameOverride != o.trackNameOverride ||
        followProgramChange != o.followProgramChange || !sameBits(character, o.character) || abSide != o.abSide)
        return false;
    // Only what a half saves: its machine settings stay out of the state.
    for (size_t i = 0; i < halves.size(); ++i) {
        const AbHalf& a = halves[i];
        const AbHalf& b = o.halves[i];
        if (a.valid != b.valid || !sameBits(a.params, b.params) || !sameBits(a.character, b.character)) return false;
    }
    return true;
}

bool Quillimore::stateBesideChanged() {
    captureStateBeside(stateBesideNow);
    if (stateBesideNow.same(stateBesideSeen)) return false;
    std::swap(stateBesideSeen, stateBesideNow);
    return true;
}

int Quillimore::UnserializeState(const iplug::IByteChunk& chunk, int startPos) {
    const std::optional<RestoredState> read = readState(chunk, startPos);
    if (!read) return -1;
    const RestoredState& r = *read;
    for (int i = 0; i < kParamCount; ++i) {
        if (r.params[static_cast<size_t>(i)]) GetParam(i)->Set(*r.params[static_cast<size_t>(i)]);
    }
    // The whole set changed from neither host nor editor: a restored Forget or Engrave stays in
    // the project and does not reach the machine memory.
    generation.fetch_add(2);
    if (r.hasEditorSize) {
        editorWidth.store(r.editorWidth);
        editorHeight.store(r.editorHeight);
        // An open editor's host keeps its window: the size it reads stays that window's, and
        // the restored size shows at the next opening.
        if (editor == nullptr) showSavedEditorSize();
    }
    writeSeal(r.seal);
    {
        std::lock_guard<std::mutex> lock(mutex);
        presetName = r.link.presetName;
        trackNameOverride = r.link.trackNameOverride;
    }
    followProgramChange.store(r.link.followProgramChange);
    setCharacter(r.link.character);
    {
        std::lock_guard<std::mutex> lock(mutex);
        abSlots.halves = r.ab.halves;
        abSlots.side = r.ab.side;
    }
    generation.fetch_add(2);
    // A program change still waiting for the idle tick is older than this state: recalled after
    // it, it would replace the sound just restored.
    pendingProgram.store(-1);
    // The state just loaded is the project as the host keeps it: nothing to tell it about.
    captureStateBeside(stateBesideSeen);
    return r.endPosition;
}

void Quillimore::writeSeal(const SealedCopy& seal) {
    std::lock_guard<std::mutex> lock(mutex);
    // Odd while writing: the audio thread never uses a half-written sealed trace.
    generation.fetch_add(1, std::memory_order_acq_rel);
    std::atomic_thread_fence(std::memory_order_release);
    sealed = seal.sealed;
    sealTime = seal.time;
    for (int i = 0; i < dsp::kModeCount; ++i) sealTrace[i].store(seal.trace[static_cast<size_t>(i)], std::memory_order_relaxed);
    sealCart = seal.cart;
    ++sealRevision;
    generation.fetch_add(1, std::memory_order_release);
}

void Quillimore::uiSealFromMachine() {
    mem::MemoryState live = mem::defaultState();
    if (!machine.readMemory(live)) return;  // not open, cut short, or always mid-write
    // The region is shared with every process of the user and may hold anything: the sealed
    // copy takes only what the instrument could have written (a NaN would zero the partials).
    mem::sanitizeState(live);
    SealedCopy seal;
    seal.sealed = true;
    seal.time = static_cast<int64_t>(std::time(nullptr));
    std::copy(std::begin(live.trace), std::end(live.trace), seal.trace.begin());
    seal.cart = live.cart;
    writeSeal(seal);
}

// ---- undo and A/B ([editor-thread])

UndoSnap Quillimore::captureSnap() const {
    UndoSnap s;
    // The sound and the memory settings as an A/B half holds them.
    const AbHalf heard = grabAbHalf();
    s.params = heard.params;
    s.character = heard.character;
    s.forget = heard.forget;
    s.engrave = heard.engrave;
    {
        std::lock_guard<std::mutex> lock(mutex);
        copyName(s.presetName, presetName);
        copyName(s.trackNameOverride, trackNameOverride);
        s.a = abSlots.halves[0];
        s.b = abSlots.halves[1];
        s.abSide = abSlots.side;
    }
    s.followProgramChange = followProgramChange.load();
    s.pressureSource = pressureSource.load();
    return s;
}

void Quillimore::undoMark() { undoHistory.mark(captureSnap()); }

void Quillimore::undoPush() { undoHistory.push(captureSnap(), steadyMillis()); }

void Quillimore::uiUndo() {
    if (const std::optional<UndoSnap> step = undoHistory.undo(captureSnap())) applySnap(*step);
}

void Quillimore::uiRedo() {
    if (const std::optional<UndoSnap> step = undoHistory.redo(captureSnap())) applySnap(*step);
}

void Quillimore::applySnap(const UndoSnap& snap) {
    applySound(snap.params, snap.character);
    GetParam(kForget)->Set(snap.forget);
    GetParam(kEngrave)->Set(snap.engrave);
    memSettingsDirty.store(true);
    {
        std::lock_guard<std::mutex> lock(mutex);
        presetName = nameFrom(snap.presetName);
        trackNameOverride = nameFrom(snap.trackNameOverride);
        abSlots.halves[0] = snap.a;
        abSlots.halves[1] = snap.b;
        abSlots.side = snap.abSide;
    }
    followProgramChange.store(snap.followProgramChange);
    pressureSource.store(snap.pressureSource);
    DirtyParametersFromUI();
}

AbHalf Quillimore::grabAbHalf() const {
    AbHalf half;
    half.valid = true;
    for (int i = 0; i < kParamCount; ++i) half.params[static_cast<size_t>(i)] = GetParam(i)->Value();
    half.character = currentCharacter();
    half.forget = GetParam(kForget)->Value();
    half.engrave = GetParam(kEngrave)->Value();
    mem::MemoryState live = mem::defaultState();
    if (machine.isOpen() && machine.readMemory(live)) {
        half.hasMachine = true;
        half.forget = live.forgetDays;
        half.engrave = live.engravePct;
    }
    return half;
}

void Quillimore::applyAbHalf(const AbHalf& half) {
    applySound(half.params, half.character);
    if (half.hasMachine) {
        GetParam(kForget)->Set(half.forget);
        GetParam(kEngrave)->Set(half.engrave);
        memSettingsDirty.store(true);
    }
    DirtyParametersFromUI();
}

void Quillimore::uiAbSwitch(int side) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!abSlots.wouldSwitch(side)) return;  // no change, no undo step
    }
    undoMark();
    const AbHalf heard = grabAbHalf();
    std::optional<AbHalf> next;
    {
        std::lock_guard<std::mutex> lock(mutex);
        next = abSlots.switchTo(side, heard);
    }
    if (next) applyAbHalf(*next);
    undoPush();
}

}  // namespace quillimore
