// The modules' editors open (under a private Xvfb) while the shared region is cut to nothing:
// the editor thread reads the memory, the instance count and the chips about 60 times a second,
// and goes on drawing without them until the host's next idle ticks build the region again.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "abi/clap/ext/Gui.h"
#include "abi/vst3/PlugView.h"
#include "mem/MachineMemory.h"
#include "mem/MachineRegion.h"
#include "tests/window/ModuleEditorFixture.h"
#include "tests/window/XParent.h"
#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/RunLoop.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"

namespace quillimore::test {
namespace {

class ModuleEditorRegion : public ModuleEditorFixture {
protected:
    ModuleEditorRegion() : ModuleEditorFixture("quillimore_editor_region") {}

    off_t regionSize() const {
        struct stat st{};
        return ::stat(mem::regionPathFor(region).c_str(), &st) == 0 ? st.st_size : -1;
    }

    // With the editor showing: the region cut to 0 bytes, a third of a second of editor frames
    // with no idle tick (which would close the handle first), then the host's ticks until the
    // region is whole again, and more frames on the rebuilt region. Each time the host's window
    // then takes a new shape whose middle the view has not drawn before: the panel shows there
    // only once the editor has drawn a frame at that size.
    void cutUnderTheEditor(XParent& parent, const std::function<void()>& tick) {
        ASSERT_TRUE(eventually([&] {
            const uint32_t p = parent.pixel(480, 330);
            return p != 0x123456 && p != kLetterbox && p != 0xFFFFFFFFu;
        })) << "the panel shows";
        tick();
        ASSERT_EQ(regionSize(), static_cast<off_t>(mem::kRegionSize));
        ASSERT_EQ(::truncate(mem::regionPathFor(region).c_str(), 0), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        parent.resize(1920, 660);
        EXPECT_TRUE(eventually([&] { return showsThePanel(parent, 1920, 660, true); }))
            << "the editor draws while the region is cut";
        EXPECT_TRUE(eventually([&] {
            tick();
            return regionSize() == static_cast<off_t>(mem::kRegionSize);
        })) << "the idle tick builds the region again";
        parent.resize(960, 1320);
        EXPECT_TRUE(eventually([&] { return showsThePanel(parent, 960, 1320, false); }))
            << "the editor draws on the rebuilt region";
        EXPECT_NE(parent.pixel(480, 330), 0x123456u) << "the editor still draws";
    }
};

TEST_F(ModuleEditorRegion, ARegionCutToNothingUnderAnOpenClapEditorFaultsNothing) {
    XParent parent(960, 660);
    ASSERT_TRUE(parent.ok());
    auto inst = clapInstance();
    ASSERT_TRUE(inst);
    const auto* gui = inst->extension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(embedClapGui(gui, inst->plugin(), parent.window));
    EXPECT_TRUE(gui->show(inst->plugin()));
    cutUnderTheEditor(parent, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        inst->fireTimers();
    });
    gui->destroy(inst->plugin());
    inst->destroy();
}

TEST_F(ModuleEditorRegion, ARegionCutToNothingUnderAnOpenVst3EditorFaultsNothing) {
    XParent parent(960, 660);
    ASSERT_TRUE(parent.ok());
    qhost::HostApplication app;
    auto inst = vst3Instance(app);
    ASSERT_TRUE(inst);
    vst::IPlugView* view = inst->controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->attached(parent.handle(), vst::kPlatformTypeX11EmbedWindowID), vst::kResultOk);
    cutUnderTheEditor(parent, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        app.runLoop().fireTimers();
    });
    EXPECT_EQ(view->removed(), vst::kResultOk);
    view->release();
    inst->terminate();
}

}  // namespace
}  // namespace quillimore::test
