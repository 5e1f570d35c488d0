// QuillimoreUI: the panel state of one frame, built from the plug-in, the machine memory and the
// editor's own state. Runs once per frame on the editor thread; touches the disk only on the
// editor's first frames (hint language, tour and first-run files).
#include <algorithm>
#include <ctime>

#include "dsp/Body.h"
#include "editor/EditorFiles.h"
#include "editor/HintLanguage.h"
#include "editor/InfoLine.h"
#include "editor/MemoryView.h"
#include "editor/ShownTexts.h"
#include "editor/QuillimoreUI.h"
#include "plugin/ParamId.h"
#include "plugin/Quillimore.h"

namespace quillimore {
namespace {

using qlui::PanelState;
using Ctrl = PanelState::Ctrl;

// Every field back to the value a fresh record carries, keeping the storage of the strings and
// of the lists (moved out and back), so a record reused from the previous frame reads exactly
// like a fresh one and a steady frame allocates nothing.
void resetKeepingStorage(PanelState& s) {
    static const PanelState fresh;
    auto memoryFiles = std::move(s.memoryFiles);
    auto chips = std::move(s.chips);
    auto userPresets = std::move(s.userPresets);
    auto heldKeys = std::move(s.heldKeys);
    s = fresh;
    s.memoryFiles = std::move(memoryFiles);
    s.chips = std::move(chips);
    s.userPresets = std::move(userPresets);
    s.heldKeys = std::move(heldKeys);
}

double plainValue(const Quillimore& p, int id) {
    const iplug::IParam* param = p.GetParam(id);
    return param != nullptr ? param->Value() : 0.0;
}

// Knob positions and the texts the panel shows of every parameter.
void parameterTexts(const Quillimore& p, PanelState& s) {
    WDL_String shown;
    for (int i = 0; i < kParamCount; ++i) {
        const iplug::IParam* param = p.GetParam(i);
        std::string& text = s.paramText[static_cast<size_t>(i)];
        if (param == nullptr) {
            text.clear();
            continue;
        }
        s.paramNorm[static_cast<size_t>(i)] = static_cast<float>(std::clamp(param->GetNormalized(), 0.0, 1.0));
        qlui::parameterText(*param, i, shown, text);
    }
}

}  // namespace

void QuillimoreUI::buildState(qlui::PanelState& state) {
    if (plugin == nullptr) return;
    Quillimore& p = *plugin;
    resetKeepingStorage(state);

    // 1. The hint language, chosen once per editor.
    if (!hintLanguageChosen) {
        qlui::HintLanguageSources sources = qlui::hintLanguageSourcesOfProcess();
        const std::string path = qlui::hintsLangFilePath();
        if (qlui::fileOpensForReading(path)) sources.hintsFile = qlui::readFileHead(path, 7);
        hintLanguage = qlui::resolveHintLanguage(sources);
        hintLanguageChosen = true;
    }
    state.language = hintLanguage;

    // 2. One clock for every age of the frame.
    const auto now = static_cast<uint64_t>(std::max<std::time_t>(std::time(nullptr), 0));

    // 3..7. Parameters, body, exciter, quality, dose and switches.
    parameterTexts(p, state);
    state.body = std::clamp(static_cast<int32_t>(plainValue(p, kBody)), 0, dsp::kBodyCount - 1);
    state.exciter = static_cast<int32_t>(plainValue(p, kExciter));
    state.quality = static_cast<int32_t>(plainValue(p, kQuality));
    qlui::doseText(state.body, state.doseText);
    state.hearBare = p.hearBare.load();
    state.pressureSource = p.pressureSource.load();
    state.forgetDays = static_cast<float>(plainValue(p, kForget));

    // 8. The memory: switches, the shared state, instances, cart, first run, status.
    qlui::MemoryViewParams params;
    params.imprint = plainValue(p, kImprint);
    params.sympathy = plainValue(p, kSympathy);
    params.source = plainValue(p, kSource);
    params.carve = plainValue(p, kCarve);
    params.bare = plainValue(p, kBare);
    params.tilt = p.character[0].load(std::memory_order_relaxed);
    qlui::memorySwitches(params, state.hearBare, sympathyRaised, state);
    mem::MemoryState memory;
    const bool loaded = qlui::readCheckedMemory(p.machine, memory);
    state.memoryAttached = p.machine.isOpen();
    state.liveInstances = qlui::liveInstanceCount(p.machine);
    if (loaded) {
        qlui::cartView(memory, now, p.notesPlayed.load(), state);
        if (!firstRunChecked) {
            firstRunDone = qlui::fileOpensForReading(qlui::firstRunFilePath());
            firstRunChecked = true;
        }
        state.firstRun = !firstRunDone;
    } else {
        state.machineStatus.assign("no machine memory");
    }

    // 9. The tour: the welcome card until "tour-done.txt" exists, tested once per editor.
    if (!tourChecked) {
        if (qlui::fileOpensForReading(qlui::tourFilePath())) {
            tourDone = true;
        } else {
            tourDone = false;
            tourVisible = true;
            tourStep = -1;
            tourLong = false;
        }
        tourChecked = true;
    }
    state.tourVisible = tourVisible;
    state.tourStep = tourStep;
    state.tourLong = tourLong;

    // 10. The project's snapshot, copied under the mutex and used after it is released.
    qlui::SnapshotCopy snapshot;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        if (p.sealed) {
            snapshot.sealed = true;
            snapshot.time = p.sealTime;
            snapshot.cart = p.sealCart;
            for (int k = 0; k < dsp::kModeCount; ++k)
                snapshot.trace[static_cast<size_t>(k)] = p.sealTrace[k].load(std::memory_order_relaxed);
        }
    }
    qlui::snapshotView(snapshot, now, state);
    qlui::instanceChips(p.machine, state);

    // 11. The selected sector and the partials preview.
    state.selectedPc = selectedPc;
    qlui::partialsPreview(memory, snapshot, params, p.uiBodyRatios(state.body), selectedPc, state);

    // 12..14. The held key, the followed note, the armed clear.
    if (heldNote >= 0) {
        state.heldKeys.resize(1);
        state.heldKeys[0] = PanelState::KeyVoice{heldNote, heldPressure, heldTime, !state.pressureSource};
    } else {
        state.heldKeys.clear();
    }
    const bool followed = p.inkTracker.active.load() && p.inkTracker.releaseTime.load() < 0;
    state.trackedNote = followed ? p.inkTracker.note.load() : -1;
    state.clearArmed = clearArmed;

    // 15..16. Names, each under the mutex for its own copy.
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        state.hostTrackName.assign(p.hostTrackName);
    }
    if (state.hostTrackName.empty()) state.hostTrackName.assign("Quillimore");
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        state.trackName.assign(p.trackNameOverride);
    }
    if (state.trackName.empty()) state.trackName.assign(state.hostTrackName);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        state.presetName.assign(p.presetName);
    }
    state.presetEdited = p.presetEdited();
    state.followProgramChange = p.followProgramChange.load();
    state.lastProgram = p.lastProgram.load();

    // 17. A program change lights its switch for 42 frames.
    const int32_t recalls = p.programRecallCount.load();
    if (recalls != seenRecallCount) {
        seenRecallCount = recalls;
        flashFrames = 41;
        state.programFlash = true;
    } else if (flashFrames > 0) {
        --flashFrames;
        state.programFlash = true;
    }

    // 18..19. The preset menu.
    state.presetMenuOpen = presetMenuOpen;
    state.presetCategory = presetCategory;
    state.presetHoverRow = hoverCtrl == Ctrl::PresetRow ? hoverIndex : -1;
    state.presetHoverCategory = hoverCtrl == Ctrl::PresetCategory ? hoverIndex : -1;
    state.presetHoverAction =
        hoverCtrl == Ctrl::PresetRename ? 2 * hoverIndex : (hoverCtrl == Ctrl::PresetDelete ? 2 * hoverIndex + 1 : -1);
    state.presetDeleteArmed = presetDeleteArmed;
    state.presetRenameIndex = renameRow;
    state.savingPreset = fieldKind == PanelState::kSavePresetAs;
    p.uiUserPresetNamesInto(state.userPresets);

    // 20. The memory's name, played time and speed (the empty memory's when not loaded).
    qlui::nameAndSpeed(memory, state);

    // 21. A/B, undo and redo.
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        state.abSide = p.abSlots.side;
    }
    state.canUndo = p.undoHistory.canUndo();
    state.canRedo = p.undoHistory.canRedo();

    // 22..23. The memory and body menus.
    state.memoryMenuOpen = memoryMenuOpen;
    state.memoryHoverRow = hoverCtrl == Ctrl::MemoryRow ? hoverIndex : -1;
    state.memoryHoverDelete = hoverCtrl == Ctrl::MemoryDelete ? hoverIndex : -1;
    state.memoryDeleteArmed = memoryDeleteArmed;
    state.namingMemory = fieldKind == PanelState::kSaveMemoryAs;
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        state.memoryFiles.resize(p.memoryFileNames.size());
        for (size_t i = 0; i < p.memoryFileNames.size(); ++i) state.memoryFiles[i].assign(p.memoryFileNames[i]);
    }
    state.bodyMenuOpen = bodyMenuOpen;
    state.bodyHoverRow = hoverCtrl == Ctrl::BodyRow ? hoverIndex : -1;

    // 24. The text field; the caret shows for 25 frames and hides for 25.
    state.fieldKind = fieldKind;
    if (fieldKind != PanelState::kNone) {
        state.fieldText.assign(fieldText);
        state.fieldCaret = fieldCaret;
        state.fieldSelStart = std::min(fieldCaret, fieldAnchor);
        state.fieldSelEnd = std::max(fieldCaret, fieldAnchor);
        state.caretVisible = (blinkFrames / 25) % 2 == 0;
        ++blinkFrames;
    }

    // 25..26. Hover and the info line.
    state.hoverCtrl = hoverCtrl;
    state.hoverIndex = hoverIndex;
    qlui::InfoLineInput info;
    info.hover = hoverCtrl;
    info.hoverIndex = hoverIndex;
    info.clearArmed = clearArmed;
    info.memoryDeleteArmed = memoryDeleteArmed;
    info.hintLanguage = hintLanguage;
    info.hostTakesUIThreadResize = p.hostTakesUIThreadResize();
    qlui::buildInfoLine(info, state);
}

}  // namespace quillimore
