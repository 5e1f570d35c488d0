// QuillimoreUI: pointer input and gestures: hit testing, parameter drags with host gestures and
// undo, the on-screen keyboard, the memory map, the menus with their two-click deletes, preset
// stepping, the tour and the language chip.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "editor/EditorFiles.h"
#include "editor/QuillimoreUI.h"
#include "plugin/FactoryPreset.h"
#include "plugin/ParamId.h"
#include "plugin/Quillimore.h"

namespace quillimore {
namespace {

using qlui::PanelState;
using Ctrl = PanelState::Ctrl;

// The pitch class of each sector of the memory map, clockwise from straight up; the panel draws
// the sectors in the same circle-of-fifths order.
constexpr int32_t kFifths[12] = {0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5};
// The map's centre on the canvas.
constexpr float kMapCentreX = 138.f;
constexpr float kMapCentreY = 192.f;
// The keys' top edge and the height a press is measured over, in canvas units.
constexpr float kKeyTop = 591.f;
constexpr float kKeyDepth = 39.f;

struct CanvasPoint {
    float x, y;
};

CanvasPoint toCanvas(const QuillimoreUI& ui, float x, float y) {
    return {(x - ui.offsetX) / ui.scale, (y - ui.offsetY) / ui.scale};
}

// The topmost hit under a window point, mapped to canvas units with the last frame's fit.
const qlui::Hit* hitAt(const QuillimoreUI& ui, float x, float y) {
    if (!(ui.scale > 0)) return nullptr;
    const CanvasPoint g = toCanvas(ui, x, y);
    for (auto it = ui.hitMap.items.rbegin(); it != ui.hitMap.items.rend(); ++it) {
        const auto& r = it->rect;
        if (r.x <= g.x && g.x < r.x + r.w && r.y <= g.y && g.y < r.y + r.h) return &*it;
    }
    return nullptr;
}

// Pressure from a fraction down the key: the top plays 1, the lowest 8 % plays 0.08.
float pressureAt(float fraction) {
    if (fraction > 0.92f) return 0.08f;
    if (fraction < 0.f) return 1.f;
    return 1.f - fraction;
}

// The preset menu's category of a factory row: "Init" 0, "Keys" 1 .. "Machines" 8.
int32_t categoryOfRow(int32_t row, int32_t unknown) {
    const int c = presetCategoryIndex(kFactoryPresets[static_cast<size_t>(row)]);
    return c < 0 ? unknown : c;
}

// A press on the delete button of row `index` of `names`: the first press arms the row and
// remembers its name; a second press on the armed row returns that name to delete, but only
// while the list still holds it there (a list that changed between the clicks deletes nothing);
// a row outside the list disarms.
std::optional<std::string> twoClickDelete(const std::vector<std::string>& names, int32_t index, int32_t& armed,
                                          std::string& armedName) {
    if (index < 0 || static_cast<size_t>(index) >= names.size()) {
        armed = -1;
        return std::nullopt;
    }
    const std::string& name = names[static_cast<size_t>(index)];
    if (index != armed) {
        armed = index;
        armedName = name;
        return std::nullopt;
    }
    armed = -1;
    if (name != armedName) return std::nullopt;
    return armedName;
}

void postMemoryRequest(Quillimore& p, int32_t kind, int32_t index, const std::string& name) {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.memoryRequest.kind = kind;
    p.memoryRequest.index = index;
    p.memoryRequest.name = name;
}

// A press on a parameter control: a cell sets its value, a knob's double click resets it, a knob's
// single press starts a drag that the release ends.
void paramPress(QuillimoreUI& ui, const qlui::Hit& hit, float x, float y, bool doubleClick) {
    Quillimore& p = *ui.plugin;
    const int32_t id = hit.index;
    const iplug::IParam* param = p.GetParam(id);
    if (param == nullptr) return;
    // One undo step and one host gesture per change: a reset, a cell press, or a whole drag.
    const auto setOnce = [&](double plain) {
        p.undoMark();
        p.BeginInformHostOfParamChange(id);
        ui.setParamFromUI(id, static_cast<float>(param->ToNormalized(plain)));
        p.EndInformHostOfParamChange(id);
        p.undoPush();
    };
    if (!hit.drag) {
        setOnce(hit.value);
        return;
    }
    if (doubleClick) {
        setOnce(param->GetDefault());
        return;
    }
    p.undoMark();
    ui.dragging = true;
    ui.dragParam = id;
    ui.dragHorizontal = hit.rect.w > hit.rect.h;
    ui.dragLength = ui.dragHorizontal ? std::max(hit.rect.w, 1.f) : 160.f;
    ui.dragStartX = x;
    ui.dragStartY = y;
    ui.dragStartValue = static_cast<float>(std::clamp(param->GetNormalized(), 0.0, 1.0));
    p.BeginInformHostOfParamChange(id);
}

// The preset menu opens on the current preset's category; an empty name keeps the last one.
void categoryFromCurrentPreset(QuillimoreUI& ui) {
    const std::string name = ui.plugin->uiPresetName();
    if (name.empty()) return;
    const int32_t row = factoryPresetIndexByName(name);
    ui.presetCategory = row >= 0 ? categoryOfRow(row, 1) : kUserPresetCategory;
}

// The buttons of the welcome and tour cards.
void tourButton(QuillimoreUI& ui, int32_t index) {
    switch (index) {
        case 0:  // Skip
        case 5:  // Done
        case 6:  // close
            ui.tourVisible = false;
            ui.markTourSeen();
            break;
        case 1:  // Take the tour
            ui.tourStep = 0;
            ui.tourLong = false;
            break;
        case 2:  // Previous
            ui.tourStep = std::max(ui.tourStep - 1, -1);
            break;
        case 3:  // Next
            ui.tourStep = std::min(ui.tourStep + 1, ui.tourLong ? 17 : 7);
            break;
        case 4:  // See everything
            ui.tourLong = true;
            ui.tourStep = 8;
            break;
        default:  // the welcome card's backdrop
            break;
    }
}

}  // namespace

void QuillimoreUI::onPress(float x, float y, bool doubleClick) {
    if (plugin == nullptr) return;
    Quillimore& p = *plugin;
    const qlui::Hit* found = hitAt(*this, x, y);
    if (found == nullptr) {
        if (fieldKind != PanelState::kNone) endFieldEdit(true);
        clearArmed = false;
        return;
    }
    // The hit map is refilled by the next frame only, but a commit below may open a field and
    // nothing here draws: a copy keeps the press's hit whatever happens to the map.
    const qlui::Hit hit = *found;
    const auto kind = static_cast<int32_t>(hit.ctrl);
    const int32_t index = hit.index;
    const bool menuControl = kind >= static_cast<int32_t>(Ctrl::Backdrop) && kind <= static_cast<int32_t>(Ctrl::MemorySaveAs);
    if (!menuControl) {
        if (fieldKind != PanelState::kNone) endFieldEdit(true);
        if (hit.ctrl == Ctrl::ClearMemory) {
            if (clearArmed) {
                p.eraseRequested.exchange(true);
                clearArmed = false;
            } else {
                clearArmed = true;
            }
            return;
        }
    }
    clearArmed = false;
    const auto commitOpenField = [this] {
        if (fieldKind != PanelState::kNone) endFieldEdit(true);
    };
    const auto cancelOpenField = [this] {
        if (fieldKind != PanelState::kNone) endFieldEdit(false);
    };

    switch (hit.ctrl) {
        case Ctrl::Param:
            paramPress(*this, hit, x, y, doubleClick);
            break;
        case Ctrl::Map: {
            const CanvasPoint g = toCanvas(*this, x, y);
            float a = std::atan2(g.y - kMapCentreY, g.x - kMapCentreX) + 1.5707964f;
            a = std::fmod(a, 6.2831855f);
            a = std::fmod(a + 6.2831855f, 6.2831855f);
            const auto sector = static_cast<int32_t>(a / 0.5235988f);
            selectedPc = kFifths[((sector % 12) + 12) % 12];
            break;
        }
        case Ctrl::BypassMemory:
            p.uiSetHearBare(!p.hearBare.load());
            break;
        case Ctrl::PressureSource:
            p.undoMark();
            p.pressureSource.store(index == 0);
            p.undoPush();
            break;
        case Ctrl::FreezeMemory:
            p.uiSealFromMachine();
            break;
        case Ctrl::Key: {
            const CanvasPoint g = toCanvas(*this, x, y);
            keyPress(index, (g.y - kKeyTop) / std::min(hit.rect.h, kKeyDepth));
            break;
        }
        case Ctrl::MemoryPicker:
            commitOpenField();
            memoryMenuOpen = !memoryMenuOpen;
            presetMenuOpen = false;
            memoryDeleteArmed = -1;
            break;
        case Ctrl::Speed:
            p.pendingSpeed.exchange(index == 2 ? 100.0 : (index == 1 ? 10.0 : 1.0));
            if (!firstRunDone) {
                firstRunDone = true;
                qlui::saveFirstRunDone();
            }
            break;
        case Ctrl::AbSlot:
            p.uiAbSwitch(index);
            break;
        case Ctrl::Undo:
            p.uiUndo();
            break;
        case Ctrl::Redo:
            p.uiRedo();
            break;
        case Ctrl::PresetBox:
            commitOpenField();
            memoryMenuOpen = bodyMenuOpen = false;
            renameRow = presetDeleteArmed = -1;
            presetMenuOpen = !presetMenuOpen;
            if (presetMenuOpen) categoryFromCurrentPreset(*this);
            break;
        case Ctrl::TrackName: {
            std::string current;
            {
                std::lock_guard<std::mutex> lock(p.mutex);
                current = p.trackNameOverride;
            }
            beginFieldEdit(PanelState::kTrackName, current);
            break;
        }
        case Ctrl::ResizeGrip:
            gripPress(x);
            break;
        case Ctrl::ProgramChange:
            p.undoMark();
            p.followProgramChange.store(index == 1);
            p.undoPush();
            break;
        case Ctrl::PresetPrev:
            stepPreset(-1);
            break;
        case Ctrl::PresetNext:
            stepPreset(+1);
            break;
        case Ctrl::Backdrop:
            cancelOpenField();
            presetMenuOpen = memoryMenuOpen = bodyMenuOpen = false;
            memoryDeleteArmed = renameRow = presetDeleteArmed = -1;
            break;
        case Ctrl::PresetCategory:
            cancelOpenField();
            renameRow = presetDeleteArmed = -1;
            presetCategory = index;
            break;
        case Ctrl::PresetRow:
            commitOpenField();
            presetDeleteArmed = -1;
            recallAbsPreset(index);
            presetMenuOpen = false;
            break;
        case Ctrl::PresetSaveAs: {
            renameRow = presetDeleteArmed = -1;
            const std::string name = p.uiPresetName();
            beginFieldEdit(PanelState::kSavePresetAs, p.presetIndexByName(name) >= 0 ? std::string() : name);
            break;
        }
        case Ctrl::PresetRename: {
            presetDeleteArmed = -1;
            renameRow = index;
            const std::vector<std::string> names = p.uiUserPresetNames();
            const bool listed = index >= 0 && static_cast<size_t>(index) < names.size();
            beginFieldEdit(PanelState::kRenamePreset, listed ? names[static_cast<size_t>(index)] : std::string());
            break;
        }
        case Ctrl::PresetDelete: {
            cancelOpenField();
            renameRow = -1;
            if (const auto name = twoClickDelete(p.uiUserPresetNames(), index, presetDeleteArmed, presetDeleteName))
                p.deletePresetByName(*name);
            break;
        }
        case Ctrl::TextField:
            fieldCaret = fieldAnchor = static_cast<int32_t>(fieldText.size());
            break;
        case Ctrl::MemoryRow:
            cancelOpenField();
            memoryDeleteArmed = -1;
            if (index >= 0 && index <= 8) {
                postMemoryRequest(p, MemoryRequest::kInstallShipped, index, std::string());
            } else if (index >= 9) {
                const std::vector<std::string> names = p.uiMemoryNames();
                if (static_cast<size_t>(index - 9) < names.size())
                    postMemoryRequest(p, MemoryRequest::kLoadFile, 0, names[static_cast<size_t>(index - 9)]);
            }
            memoryMenuOpen = false;
            break;
        case Ctrl::MemoryDelete: {
            cancelOpenField();
            if (const auto name = twoClickDelete(p.uiMemoryNames(), index, memoryDeleteArmed, memoryDeleteName))
                postMemoryRequest(p, MemoryRequest::kDeleteFile, 0, *name);
            break;
        }
        case Ctrl::MemorySaveAs:
            memoryDeleteArmed = -1;
            beginFieldEdit(PanelState::kSaveMemoryAs, std::string());
            break;
        case Ctrl::BodyBox:
            commitOpenField();
            bodyMenuOpen = !bodyMenuOpen;
            presetMenuOpen = memoryMenuOpen = false;
            memoryDeleteArmed = renameRow = presetDeleteArmed = -1;
            break;
        case Ctrl::BodyRow:
            if (const iplug::IParam* body = p.GetParam(kBody); body != nullptr && index != body->Int()) {
                p.undoMark();
                p.BeginInformHostOfParamChange(kBody);
                setParamFromUI(kBody, static_cast<float>(body->ToNormalized(index)));
                p.EndInformHostOfParamChange(kBody);
                p.undoPush();
            }
            bodyMenuOpen = false;
            break;
        case Ctrl::Language:
            hintLanguage = (hintLanguage + 1) % 6;
            qlui::saveHintLanguage(hintLanguage);
            break;
        case Ctrl::TourButton:
            tourButton(*this, index);
            break;
        case Ctrl::TourReplay:
            tourVisible = true;
            tourStep = -1;
            tourLong = false;
            break;
        default:
            break;
    }
}

void QuillimoreUI::onRelease() {
    if (resizing) {
        gripRelease();
        return;
    }
    if (heldNote >= 0 && plugin != nullptr) {
        plugin->pushEditorNote({EditorNoteEvent::kNoteOff, static_cast<uint8_t>(heldNote), 0.f});
        heldNote = -1;
        heldPressure = 0;
    }
    if (dragging) {
        if (dragParam >= 0 && plugin != nullptr) {
            plugin->EndInformHostOfParamChange(dragParam);
            plugin->undoPush();
        }
        dragging = false;
        dragParam = -1;
    }
}

void QuillimoreUI::onMotion(float x, float y) {
    const qlui::Hit* hit = hitAt(*this, x, y);
    hoverCtrl = hit != nullptr ? hit->ctrl : Ctrl::NoElement;
    hoverIndex = hit != nullptr ? hit->index : -1;
}

void QuillimoreUI::onDrag(float x, float y, bool fine) {
    if (resizing) {
        gripDrag(x);
        return;
    }
    if (heldNote >= 0) {
        keyDragPressure(y);
        return;
    }
    if (!dragging || plugin == nullptr || dragParam < 0) return;
    float travel = dragHorizontal ? x - dragStartX : dragStartY - y;
    travel = travel / std::max(scale, 0.1f) / dragLength;
    if (fine) travel *= 0.2f;
    // Always from the press, so no rounding accumulates over a long drag.
    setParamFromUI(dragParam, std::clamp(dragStartValue + travel, 0.f, 1.f));
}

void QuillimoreUI::keyPress(int32_t note, float fraction) {
    heldNote = note;
    heldTime = 0;
    heldPressure = pressureAt(fraction);
    selectedPc = ((note % 12) + 12) % 12;
    if (plugin != nullptr && note >= 0 && note <= 127)
        plugin->pushEditorNote({EditorNoteEvent::kNoteOn, static_cast<uint8_t>(note), heldPressure});
}

void QuillimoreUI::keyDragPressure(float y) {
    if (heldNote < 0 || plugin == nullptr) return;
    const float fraction = ((y - offsetY) / scale - kKeyTop) / kKeyDepth;
    heldPressure = pressureAt(fraction);
    // With pressure taken from velocity and length, a drag only moves the label.
    if (plugin->pressureSource.load()) return;
    if (heldNote <= 127) plugin->pushEditorNote({EditorNoteEvent::kPressure, static_cast<uint8_t>(heldNote), heldPressure});
}

void QuillimoreUI::setParamFromUI(int32_t param, float normalised) {
    if (plugin == nullptr) return;
    iplug::IParam* object = plugin->GetParam(param);
    if (object == nullptr) return;
    object->SetNormalized(normalised);
    plugin->SendParameterValueFromUI(param, std::clamp(object->GetNormalized(), 0.0, 1.0));
    plugin->OnParamChange(param, iplug::kUI, -1);
}

void QuillimoreUI::recallAbsPreset(int32_t index) {
    if (index < 0 || plugin == nullptr) return;
    Quillimore& p = *plugin;
    p.undoMark();
    if (index < kFactoryPresetCount) {
        p.recallPreset(index, true);
    } else {
        const std::vector<std::string> names = p.uiUserPresetNames();
        const auto user = static_cast<size_t>(index - kFactoryPresetCount);
        if (user < names.size()) p.recallUserPreset(names[user], true);
    }
    p.undoPush();
}

void QuillimoreUI::stepPreset(int32_t delta) {
    if (plugin == nullptr) return;
    const int32_t n = plugin->uiPresetCount();
    if (n < 1) return;
    const int32_t i = plugin->uiPresetAbsIndex();
    const int32_t target = i >= 0 ? (((i + delta) % n) + n) % n : (delta > 0 ? 0 : n - 1);
    recallAbsPreset(target);
    presetCategory = target >= kFactoryPresetCount ? kUserPresetCategory : categoryOfRow(target, 0);
}

}  // namespace quillimore
