// QuillimoreUI: the one text field and the keys: typing, caret and selection, committing a
// field, Escape and the undo shortcuts.
//
// For now keys are not used and no field opens; the field editing comes later.
#include "editor/QuillimoreUI.h"
#include "plugin/Quillimore.h"
#include "window/Keys.h"
#include "window/View.h"

namespace quillimore {

bool QuillimoreUI::onKey(uint32_t, uint32_t) { return false; }

void QuillimoreUI::onText(const char*) {}

void QuillimoreUI::beginFieldEdit(int32_t kind, const std::string& text) {
    fieldKind = kind;
    fieldText = text;
    fieldAnchor = 0;
    fieldCaret = static_cast<int32_t>(text.size());
    grabKeyboard();
}

void QuillimoreUI::endFieldEdit(bool) {
    fieldKind = qlui::PanelState::kNone;
    fieldText.clear();
    fieldCaret = fieldAnchor = 0;
    releaseKeyboard();
    renameRow = -1;
}

// X focus is per window: the view takes it from whichever window had it and gives it back.
void QuillimoreUI::grabKeyboard() {
    if (view != nullptr) focusTaken = view->grabFocus() || focusTaken;
}

void QuillimoreUI::releaseKeyboard() {
    if (view != nullptr && focusTaken) view->releaseFocus();
    focusTaken = false;
}

}  // namespace quillimore
