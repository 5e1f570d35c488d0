// QuillimoreUI: pointer input and gestures: hit testing, parameter drags, the on-screen keyboard,
// menus and buttons.
//
// For now only the resize grip and the hover answer; the other controls come later.
#include "editor/QuillimoreUI.h"
#include "plugin/Quillimore.h"

namespace quillimore {
namespace {

// The topmost hit under a window point, mapped to canvas units with the last frame's fit.
const qlui::Hit* hitAt(const QuillimoreUI& ui, float x, float y) {
    if (!(ui.scale > 0)) return nullptr;
    const float gx = (x - ui.offsetX) / ui.scale;
    const float gy = (y - ui.offsetY) / ui.scale;
    for (auto it = ui.hitMap.items.rbegin(); it != ui.hitMap.items.rend(); ++it) {
        const auto& r = it->rect;
        if (r.x <= gx && gx < r.x + r.w && r.y <= gy && gy < r.y + r.h) return &*it;
    }
    return nullptr;
}

}  // namespace

void QuillimoreUI::onPress(float x, float y, bool) {
    if (plugin == nullptr) return;
    const qlui::Hit* hit = hitAt(*this, x, y);
    if (hit != nullptr && hit->ctrl == Ctrl::ResizeGrip) gripPress(x);
}

void QuillimoreUI::onRelease() {
    if (resizing) {
        gripRelease();
        return;
    }
}

void QuillimoreUI::onMotion(float x, float y) {
    const qlui::Hit* hit = hitAt(*this, x, y);
    hoverCtrl = hit != nullptr ? hit->ctrl : Ctrl::NoElement;
    hoverIndex = hit != nullptr ? hit->index : -1;
}

void QuillimoreUI::onDrag(float x, float, bool) {
    if (resizing) {
        gripDrag(x);
        return;
    }
}

void QuillimoreUI::keyPress(int32_t, float) {}
void QuillimoreUI::keyDragPressure(float) {}
void QuillimoreUI::setParamFromUI(int32_t, float) {}
void QuillimoreUI::stepPreset(int32_t) {}
void QuillimoreUI::recallAbsPreset(int32_t) {}

}  // namespace quillimore
