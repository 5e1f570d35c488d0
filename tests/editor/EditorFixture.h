// EditorFixture: a plug-in instance on a temporary folder and region with a headless editor
// (no thread, no window) attached, for tests of the editor's logic.
#pragma once

#include <memory>

#include "editor/QuillimoreUI.h"
#include "tests/support/PluginFixture.h"

namespace quillimore::test {

class EditorFixture : public PluginFixture {
protected:
    // A new instance and a headless editor for it; the editor is deleted before the instance.
    QuillimoreUI& makeEditor() {
        TestPlug& p = makePlug();
        editors.push_back(std::make_unique<QuillimoreUI>());
        editors.back()->attachHeadless(p);
        return *editors.back();
    }
    void TearDown() override {
        editors.clear();
        PluginFixture::TearDown();
    }

    std::vector<std::unique_ptr<QuillimoreUI>> editors;
};

}  // namespace quillimore::test
