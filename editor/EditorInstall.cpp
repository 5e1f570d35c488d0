// EditorInstall: the editor hooks that make, open, close and delete a QuillimoreUI.
#include "editor/EditorInstall.h"

#include <mutex>

#include "editor/QuillimoreUI.h"
#include "plugin/EditorHooks.h"

namespace quillimore {
namespace {

// The host's parent arrives as its X11 window id in a pointer.
void* openEditor(void* parent, int width, int height, Quillimore& plug) {
    auto* ui = new QuillimoreUI();
    if (!ui->Open(reinterpret_cast<unsigned long>(parent), width, height, plug)) {
        delete ui;  // the thread has ended or been let go
        return nullptr;
    }
    return ui;
}

void closeEditor(void* editor) {
    auto* ui = static_cast<QuillimoreUI*>(editor);
    ui->Close();
    delete ui;
}

}  // namespace

void installEditorHooks() {
    static std::once_flag once;
    std::call_once(once, [] { setEditorHooks({&openEditor, &closeEditor}); });
}

}  // namespace quillimore
