// ModuleEditorFixture: the modules' test builds with their editors in real X windows, under the
// private Xvfb the test command starts, the editor's small files in the test's store folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "abi/clap/ext/Gui.h"
#include "tests/support/ModuleTestFixture.h"
#include "tests/support/TestModules.h"
#include "tests/window/XParent.h"
#include "tools/clap-host/ClapInstance.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/Vst3Instance.h"

namespace quillimore::test {

// The colour the editor's view is filled with beside the panel, and before its first frame.
inline constexpr uint32_t kLetterbox = 0x0A0C0F;

class ModuleEditorFixture : public ModuleTestFixture {
protected:
    using ModuleTestFixture::ModuleTestFixture;

    // The panel shows in the window: the letterbox colour beside it, something else inside.
    static bool showsThePanel(XParent& parent, int w, int h, bool letterboxLeftRight) {
        const bool box = letterboxLeftRight ? parent.pixel(3, h / 2) == kLetterbox && parent.pixel(w - 3, h / 2) == kLetterbox
                                            : parent.pixel(w / 2, 3) == kLetterbox && parent.pixel(w / 2, h - 3) == kLetterbox;
        const uint32_t inside = parent.pixel(w / 2, h / 2);
        return box && inside != kLetterbox && inside != 0x123456;
    }

    void SetUp() override {
        ModuleTestFixture::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-xvfb.sh";
        ::setenv("XDG_DATA_HOME", store.c_str(), 1);  // the editor's small files
    }

    // The editor's small files say the welcome card and the tour were seen: nothing covers the
    // panel's corners (the resize grip).
    void noWelcomeCard() {
        const std::filesystem::path files = store / "VemoAudio" / "Quillimore";
        std::filesystem::create_directories(files);
        std::ofstream(files / "tour-done.txt") << "done\n";
        std::ofstream(files / "first-run-done.txt") << "done\n";
    }

    // An initialised instance of the CLAP module; null when it refuses.
    static std::unique_ptr<host::ClapInstance> clapInstance() {
        auto inst = host::ClapInstance::create(clapTestModule().factory(), "com.vemoaudio.quillimore",
                                               host::ClapHostOptions{});
        if (!inst || !inst->init()) return nullptr;
        return inst;
    }
    // The CLAP gui of `plugin` created and given the host's window `parent`; false at the first
    // step the plug-in refuses.
    static bool embedClapGui(const clap_plugin_gui* gui, const clap_plugin* plugin, unsigned long parent) {
        if (!gui->create(plugin, CLAP_WINDOW_API_X11, false)) return false;
        clap_window w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = parent;
        return gui->set_parent(plugin, &w);
    }
    // An instance of the VST3 module initialised with `app`; null when it refuses (its reason
    // fails the test).
    static std::unique_ptr<qhost::Vst3Instance> vst3Instance(qhost::HostApplication& app) {
        std::string error;
        auto inst = qhost::Vst3Instance::create(vst3TestModule(), 0, error);
        if (!inst) {
            ADD_FAILURE() << error;
            return nullptr;
        }
        if (!inst->initialize(&app)) return nullptr;
        return inst;
    }
};

}  // namespace quillimore::test
