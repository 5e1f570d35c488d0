// EditorHooks: how the plug-in class makes, opens, closes and deletes its editor window, which
// lives in a room above it; the module that links the editor fills them in.
#pragma once

namespace quillimore {

class Quillimore;

struct EditorHooks {
    // Makes an editor, opens it in `parent` at width x height panel units (times the screen's
    // scale in pixels) for `plug` and returns it; null when none could be made. [main-thread]
    void* (*open)(void* parent, int width, int height, Quillimore& plug) = nullptr;
    // Closes an editor made by `open` (its thread has ended when this returns) and deletes it.
    // [main-thread]
    void (*close)(void* editor) = nullptr;
};

// [main-thread] Once per module, before any instance opens an editor. Without hooks the class
// opens no editor.
void setEditorHooks(const EditorHooks& hooks);
const EditorHooks& editorHooks();

}  // namespace quillimore
