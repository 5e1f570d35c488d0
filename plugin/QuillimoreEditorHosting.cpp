// Quillimore: opening and closing the editor window the host embeds.
#include "plugin/EditorHooks.h"
#include "plugin/Quillimore.h"

namespace quillimore {
namespace {

constexpr int kDefaultEditorWidth = 960;
constexpr int kDefaultEditorHeight = 660;
constexpr int kSmallestKeptSide = 100;

EditorHooks& hooksStore() {
    static EditorHooks hooks;
    return hooks;
}

}  // namespace

void setEditorHooks(const EditorHooks& hooks) { hooksStore() = hooks; }
const EditorHooks& editorHooks() { return hooksStore(); }

void Quillimore::showSavedEditorSize() {
    const auto [w, h] = editorHostSize(editorPixels(editorWidth.load()), editorPixels(editorHeight.load()));
    SetEditorSize(w, h);
}

void Quillimore::closeEditor() {
    showSavedEditorSize();
    if (editor != nullptr) {
        void* open = editor;
        editor = nullptr;
        if (editorHooks().close) editorHooks().close(open);
    }
}

void* Quillimore::OpenWindow(void* parent) {
    if (editor != nullptr) closeEditor();  // a second open replaces the editor
    int w = editorWidth.load();
    int h = editorHeight.load();
    if (w < kSmallestKeptSide || h < kSmallestKeptSide) {
        w = kDefaultEditorWidth;  // the members keep their values
        h = kDefaultEditorHeight;
    }
    const auto [hostW, hostH] = editorHostSize(editorPixels(w), editorPixels(h));
    SetEditorSize(hostW, hostH);
    // In panel units: the editor makes its window at that size times the scale it finds.
    if (editorHooks().open) editor = editorHooks().open(parent, w, h, *this);
    // By now the editor has found the screen's scale, which a first opening did not know. A
    // host that is asked from the editor's thread keeps the size it made its window at until it
    // says otherwise: the editor asks it, at once, only when its window is not already right.
    if (editor != nullptr && !hostTakesUIThreadResize()) {
        const auto [shownW, shownH] = editorHostSize(editorPixels(w), editorPixels(h));
        SetEditorSize(shownW, shownH);
    }
    // Null tells the framework that no editor came up (a module built without one, or a window
    // that could not be made).
    return editor != nullptr ? parent : nullptr;
}

void Quillimore::CloseWindow() { closeEditor(); }

bool Quillimore::CanOpenWindow() const { return HasUI() && editorHooks().open != nullptr; }

}  // namespace quillimore
