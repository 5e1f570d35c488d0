// QuillimoreUI: the once-only writes of the editor's small files.
#include "editor/EditorFiles.h"
#include "editor/QuillimoreUI.h"

namespace quillimore {

// The member is set first: it alone prevents a second write in this editor, whether or not the
// write succeeded.
void QuillimoreUI::markTourSeen() {
    if (tourDone) return;
    tourDone = true;
    qlui::saveTourDone();
}

}  // namespace quillimore
