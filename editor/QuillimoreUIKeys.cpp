// QuillimoreUI: the one text field and the keys: typing, caret and selection, committing a
// field, Escape and the undo shortcuts. The editing rules themselves are qlui::TextField's.
#include "editor/QuillimoreUI.h"
#include "editor/TextField.h"
#include "plugin/FactoryPreset.h"
#include "plugin/Quillimore.h"
#include "window/Keys.h"
#include "window/View.h"

namespace quillimore {
namespace {

using qlui::PanelState;

// Maps a raw key to the text field's key kinds. Only the editing keys are named, and A means
// select-all only with Ctrl held, so a plain or shifted A is Other like any other key.
qlui::FieldKey fieldKeyOf(uint32_t key, bool ctrl) {
    switch (key) {
        case window::kKeyBackspace: return qlui::FieldKey::Backspace;
        case window::kKeyDelete: return qlui::FieldKey::Delete;
        case window::kKeyHome: return qlui::FieldKey::Home;
        case window::kKeyEnd: return qlui::FieldKey::End;
        case window::kKeyLeft: return qlui::FieldKey::Left;
        case window::kKeyRight: return qlui::FieldKey::Right;
        case 'a':
        case 'A': return ctrl ? qlui::FieldKey::SelectAll : qlui::FieldKey::Other;
        default: return qlui::FieldKey::Other;
    }
}

// The editor's three field members as one value, and back.
qlui::TextField fieldOf(const QuillimoreUI& ui) { return {ui.fieldText, ui.fieldCaret, ui.fieldAnchor}; }
// The text is moved out of f, so the caller must not read f's text afterwards.
void storeField(QuillimoreUI& ui, qlui::TextField&& f) {
    ui.fieldText = std::move(f.text);
    ui.fieldCaret = f.caret;
    ui.fieldAnchor = f.anchor;
}

}  // namespace

// With no field open, only two keys are used: Escape, which closes any open menu and disarms both
// two-click deletes, and Ctrl+Z. Anything else returns false, meaning not used.
bool QuillimoreUI::onKey(uint32_t key, uint32_t mods) {
    const bool shift = (mods & window::kModShift) != 0;
    const bool ctrl = (mods & window::kModCtrl) != 0;
    if (fieldKind == PanelState::kNone) {
        if (key == window::kKeyEscape) {
            if (!presetMenuOpen && !memoryMenuOpen && !bodyMenuOpen) return false;
            presetMenuOpen = memoryMenuOpen = bodyMenuOpen = false;
            presetDeleteArmed = memoryDeleteArmed = -1;
            return true;
        }
        // Shift picks redo over undo. The shortcut counts as used even without a plug-in.
        if (ctrl && (key == 'z' || key == 'Z' || key == 26)) {
            if (plugin != nullptr) {
                if (shift)
                    plugin->uiRedo();
                else
                    plugin->uiUndo();
            }
            return true;
        }
        return false;
    }
    // An open field takes every key.
    if (key == window::kKeyReturn || key == '\n') {
        // Return commits and Escape cancels; both close the field through endFieldEdit.
        endFieldEdit(true);
    } else if (key == window::kKeyEscape) {
        endFieldEdit(false);
    } else {
        qlui::TextField f = fieldOf(*this);
        // Every other key, Other included, goes to the field's own press rule with the Shift
        // state, and the result is stored back.
        f.press(fieldKeyOf(key, ctrl), shift);
        storeField(*this, std::move(f));
    }
    return true;
}

void QuillimoreUI::onText(const char* utf8) {
    // Typed text counts only while a field is open. The field is stored back only when type
    // reports a change.
    if (fieldKind == PanelState::kNone || utf8 == nullptr) return;
    qlui::TextField f = fieldOf(*this);
    if (f.type(utf8)) storeField(*this, std::move(f));
}

// Opening a field replaces whatever text was being edited, without committing it.
void QuillimoreUI::beginFieldEdit(int32_t kind, const std::string& text) {
    fieldKind = kind;
    storeField(*this, qlui::TextField::opened(text));
    grabKeyboard();
}

// The kind and trimmed name are read and the field is closed before any commit. A refused save can
// then reopen the field cleanly, releasing the keyboard and grabbing it again.
void QuillimoreUI::endFieldEdit(bool commit) {
    const int32_t kind = fieldKind;
    const std::string name = qlui::neTrim(fieldText);
    fieldKind = PanelState::kNone;
    fieldText.clear();
    fieldCaret = fieldAnchor = 0;
    releaseKeyboard();
    // On cancel or with no plug-in, a pending rename row is forgotten and nothing is written.
    if (!commit || plugin == nullptr) {
        renameRow = -1;
        return;
    }
    Quillimore& p = *plugin;
    switch (kind) {
        case PanelState::kSavePresetAs:
            if (name.empty()) break;
            if (p.savePreset(name)) {
                presetCategory = kUserPresetCategory;
            } else {
                // Refused (a factory name, a file that could not be written): the name stays
                // in front of the user to change.
                beginFieldEdit(PanelState::kSavePresetAs, name);
            }
            break;
        case PanelState::kRenamePreset:
            // The row chosen at the press is looked up again in the current user list. If the list
            // no longer reaches that row, nothing is renamed.
            if (renameRow >= 0 && !name.empty()) {
                const std::vector<std::string> names = p.uiUserPresetNames();
                if (static_cast<size_t>(renameRow) < names.size())
                    p.renamePresetByName(names[static_cast<size_t>(renameRow)], name);
            }
            renameRow = -1;
            break;
        case PanelState::kTrackName: {
            std::string host;
            {
                std::lock_guard<std::mutex> lock(p.mutex);
                host = p.hostTrackName;
            }
            // Empty, or the host's own name: the host's name shows again.
            const std::string next = (name.empty() || name == host) ? std::string() : name;
            // undoMark and undoPush bracket the change as one undo step. The mutex is held only
            // for the write, not across these calls.
            p.undoMark();
            {
                std::lock_guard<std::mutex> lock(p.mutex);
                p.trackNameOverride = next;
            }
            p.undoPush();
            break;
        }
        case PanelState::kSaveMemoryAs:
            if (name.empty()) break;
            {
                std::lock_guard<std::mutex> lock(p.mutex);
                // The save is only posted as a request under the mutex; this editor does not write
                // the memory here.
                p.memoryRequest.kind = MemoryRequest::kSaveLive;
                p.memoryRequest.index = 0;
                p.memoryRequest.name = name;
            }
            break;
        default:
            break;
    }
}

// X focus is per window: the view takes it from whichever window had it and gives it back.
void QuillimoreUI::grabKeyboard() {
    // Once taken, focusTaken stays set even if a later grab fails, so the focus is still given
    // back once.
    if (view != nullptr) focusTaken = view->grabFocus() || focusTaken;
}

void QuillimoreUI::releaseKeyboard() {
    // The focus is given back only when it was taken, but the flag is cleared even without a view.
    if (view != nullptr && focusTaken) view->releaseFocus();
    focusTaken = false;
}

}  // namespace quillimore
