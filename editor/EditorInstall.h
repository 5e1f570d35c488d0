// EditorInstall: gives the plug-in class its editor (QuillimoreUI) through the editor hooks.
#pragma once

namespace quillimore {

// [main-thread] Once per module (later calls do nothing), before an instance opens its editor.
void installEditorHooks();

}  // namespace quillimore
