// EditorFixture: a plug-in instance on a temporary folder and region with a headless editor
// (no thread, no window) attached, for tests of the editor's logic. The editor's small files
// live in a private data folder of the test (XDG_DATA_HOME), never in the user's, and no locale
// of the machine running the tests reaches the hint language.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/QuillimoreUI.h"
#include "panel/HitMap.h"
#include "tests/support/PluginFixture.h"

namespace quillimore::test {

class EditorFixture : public PluginFixture {
protected:
    using Ctrl = qlui::PanelState::Ctrl;

    void SetUp() override {
        PluginFixture::SetUp();
        dataHome = folder / "xdg";
        std::filesystem::create_directories(editorFolder());
        ::setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        for (const char* v : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) ::unsetenv(v);
    }
    void TearDown() override {
        editors.clear();
        ::unsetenv("XDG_DATA_HOME");
        PluginFixture::TearDown();
    }

    // A new instance and a headless editor for it, the tour seen (no welcome card over the
    // panel); the editor is deleted before the instance.
    QuillimoreUI& makeEditor() { return open(makePlug()); }

    // A new headless editor on an instance; unless the test wants the welcome card, the tour
    // counts as seen. The last editor made is the one the helpers below press on.
    QuillimoreUI& open(TestPlug& p, bool tourSeen = true) {
        if (tourSeen) writeEditorFile("tour-done.txt", "done\n");
        return attach(p);
    }
    QuillimoreUI& current() { return *editors.back(); }

    // <XDG_DATA_HOME>/VemoAudio/Quillimore, where the editor keeps its files.
    std::filesystem::path editorFolder() const { return dataHome / "VemoAudio" / "Quillimore"; }
    void writeEditorFile(const std::string& name, const std::string& text) {
        std::ofstream(editorFolder() / name, std::ios::binary) << text;
    }
    std::optional<std::string> readEditorFile(const std::string& name) const {
        std::ifstream in(editorFolder() / name, std::ios::binary);
        if (!in) return std::nullopt;
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    }

    qlui::PanelState build() {
        qlui::PanelState s;
        current().buildState(s);
        return s;
    }

    // Draws a frame (refilling the hit map) and returns the topmost hit of that kind and index
    // (any index for -1).
    std::optional<qlui::Hit> find(Ctrl ctrl, int32_t index = -1) {
        EXPECT_TRUE(current().renderFrame());
        std::optional<qlui::Hit> found;
        for (const qlui::Hit& h : current().hitMap.items)
            if (h.ctrl == ctrl && (index == -1 || h.index == index)) found = h;
        return found;
    }
    // The window point at fractions fx, fy of a hit's rectangle.
    std::pair<float, float> at(const qlui::Hit& h, float fx = 0.5f, float fy = 0.5f) {
        return {current().offsetX + (h.rect.x + h.rect.w * fx) * current().scale,
                current().offsetY + (h.rect.y + h.rect.h * fy) * current().scale};
    }
    // A press and a release at the centre of the control; false when the frame has none.
    bool click(Ctrl ctrl, int32_t index = -1, bool doubleClick = false) {
        const auto h = find(ctrl, index);
        if (!h) return false;
        const auto [x, y] = at(*h);
        current().onPress(x, y, doubleClick);
        current().onRelease();
        return true;
    }
    void type(const std::string& text) { current().onText(text.c_str()); }

    std::filesystem::path dataHome;
    std::vector<std::unique_ptr<QuillimoreUI>> editors;

private:
    QuillimoreUI& attach(TestPlug& p) {
        editors.push_back(std::make_unique<QuillimoreUI>());
        editors.back()->attachHeadless(p);
        return *editors.back();
    }
};

}  // namespace quillimore::test
