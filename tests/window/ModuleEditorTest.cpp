// The modules' editors in real X windows (under a private Xvfb): a host's window given to the
// VST3 view and to the CLAP gui extension of the test builds of Quillimore.vst3 and
// Quillimore.clap, which are the shipped modules told a temporary store folder and region.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "abi/clap/ext/Gui.h"
#include "abi/vst3/PlugView.h"
#include "tests/support/ModuleTestFixture.h"
#include "tests/window/ModuleEditorFixture.h"
#include "tests/window/XParent.h"
#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"

namespace quillimore::test {
namespace {

constexpr char kQuillimoreId[] = "com.vemoaudio.quillimore";

class ModuleEditor : public ModuleEditorFixture {
protected:
    ModuleEditor() : ModuleEditorFixture("quillimore_window") {}
};

TEST_F(ModuleEditor, TheVst3ViewShowsThePanelInTheHostsWindowAndFollowsIt) {
    XParent parent(1920, 660);
    ASSERT_TRUE(parent.ok());
    qhost::HostApplication app;
    auto inst = vst3Instance(app);
    ASSERT_TRUE(inst);
    vst::IPlugView* view = inst->controller()->createView("editor");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->attached(parent.handle(), vst::kPlatformTypeX11EmbedWindowID), vst::kResultOk);
    EXPECT_EQ(parent.children().size(), 1u);
    EXPECT_TRUE(eventually([&] { return showsThePanel(parent, 1920, 660, true); }));

    parent.resize(960, 1000);
    EXPECT_TRUE(eventually([&] { return showsThePanel(parent, 960, 1000, false); }));

    EXPECT_EQ(view->removed(), vst::kResultOk);
    EXPECT_TRUE(parent.children().empty());
    view->release();
    inst->terminate();
}

TEST_F(ModuleEditor, TheClapGuiShowsThePanelInTheHostsWindow) {
    XParent parent(1920, 660);
    ASSERT_TRUE(parent.ok());
    auto inst = clapInstance();
    ASSERT_TRUE(inst);
    const auto* gui = inst->extension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    ASSERT_TRUE(gui->is_api_supported(inst->plugin(), CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(embedClapGui(gui, inst->plugin(), parent.window));
    EXPECT_TRUE(gui->show(inst->plugin()));
    EXPECT_EQ(parent.children().size(), 1u);
    EXPECT_TRUE(eventually([&] { return showsThePanel(parent, 1920, 660, true); }));
    gui->destroy(inst->plugin());
    EXPECT_TRUE(parent.children().empty());
    inst->destroy();
}

TEST_F(ModuleEditor, ClapEditorsOpenedTenTimesAndTwoAtOnceLeaveNothingBehind) {
    XParent parent(960, 660);
    ASSERT_TRUE(parent.ok());
    auto a = clapInstance();
    auto b = clapInstance();
    ASSERT_TRUE(a && b);
    const auto* gui = a->extension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_NE(gui, nullptr);
    auto openBoth = [&] {
        for (auto* inst : {a.get(), b.get()}) ASSERT_TRUE(embedClapGui(gui, inst->plugin(), parent.window));
    };
    openBoth();  // the first editors load what stays loaded; count from after them
    gui->destroy(a->plugin());
    gui->destroy(b->plugin());
    // Each instance's first moments start the module's idle worker, which ends by itself a
    // period later, maybe within this test: what is checked is that no thread the editors
    // started is left, not the bare count.
    const std::set<int> threads = liveThreadIds();
    const int fds = procEntries("/proc/self/fd");
    for (int round = 0; round < 10; ++round) {
        openBoth();
        EXPECT_EQ(parent.children().size(), 2u);
        gui->hide(a->plugin());  // hidden and shown again: a new editor each time
        EXPECT_TRUE(gui->show(a->plugin()));
        gui->destroy(a->plugin());
        gui->destroy(b->plugin());
    }
    EXPECT_TRUE(parent.children().empty());
    EXPECT_EQ(threadsSince(threads), std::vector<int>{});
    EXPECT_EQ(procEntries("/proc/self/fd"), fds);

    // An instance destroyed with its editor open takes the editor with it.
    openBoth();
    a->destroy();
    b->destroy();
    EXPECT_TRUE(parent.children().empty());
    EXPECT_EQ(threadsSince(threads), std::vector<int>{});
}

TEST_F(ModuleEditor, WithoutADisplayBothFormatsRefuseTheEditorCleanly) {
    const std::string kept = std::getenv("DISPLAY");
    for (const char* display : {static_cast<const char*>(nullptr), ":9999"}) {
        if (display) {
            ::setenv("DISPLAY", display, 1);
        } else {
            ::unsetenv("DISPLAY");
        }
        auto inst = clapInstance();
        ASSERT_TRUE(inst);
        const auto* gui = inst->extension<clap_plugin_gui>(CLAP_EXT_GUI);
        ASSERT_TRUE(gui->create(inst->plugin(), CLAP_WINDOW_API_X11, false));
        clap_window w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = 0x1234;
        EXPECT_FALSE(gui->set_parent(inst->plugin(), &w));
        EXPECT_FALSE(gui->show(inst->plugin()));
        gui->destroy(inst->plugin());
        inst->destroy();

        qhost::HostApplication app;
        auto v = vst3Instance(app);
        ASSERT_TRUE(v);
        vst::IPlugView* view = v->controller()->createView("editor");
        ASSERT_NE(view, nullptr);
        EXPECT_NE(view->attached(reinterpret_cast<void*>(0x1234), vst::kPlatformTypeX11EmbedWindowID), vst::kResultOk);
        view->release();
        v->terminate();
    }
    ::setenv("DISPLAY", kept.c_str(), 1);
}


// Unloading a module after its editor met a display that takes the connection and never
// answers: the editor's thread still waits for that display, and the unloading does not wait
// for it. Each module must be loaded here for the first time in the process, so that closing
// it unloads it: this suite runs in a process of its own.
class ModuleUnloading : public ModuleTestFixture {
protected:
    ModuleUnloading() : ModuleTestFixture("quillimore_unloading") {}
    void SetUp() override {
        ModuleTestFixture::SetUp();
        for (const std::string& library :
             {std::string(QUILLIMORE_CLAP_TEST_MODULE), qhost::vst3LibraryPath(QUILLIMORE_VST3_TEST_BUNDLE)}) {
            if (void* loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
                dlclose(loaded);
                GTEST_SKIP() << library << " is loaded in this process already; run this suite alone";
            }
        }
        // A display that accepts connections and never answers: a listening socket in the
        // abstract namespace where Xlib looks for display :95.
        listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(listener, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        static constexpr char kName[] = "/tmp/.X11-unix/X95";
        std::memcpy(addr.sun_path + 1, kName, sizeof kName - 1);
        const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + sizeof kName);
        if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(listener, 8) != 0) {
            ::close(listener);
            listener = -1;
            GTEST_SKIP() << "display :95 is taken";
        }
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr) kept = display;
        ::setenv("DISPLAY", ":95", 1);
        // The first thread a process makes can bring up one of the runtime's own that stays
        // (ThreadSanitizer's background thread): made and joined here, it is counted before.
        std::thread([] {}).join();
        before = liveThreadIds();
    }
    void TearDown() override {
        if (kept.empty()) {
            ::unsetenv("DISPLAY");
        } else {
            ::setenv("DISPLAY", kept.c_str(), 1);
        }
        if (listener >= 0) {
            ::close(listener);  // the waiting threads' connections fail now
            // And they end: the process must not go on to its exit, where Xlib frees its own
            // locks, while a thread it let go is still inside Xlib's connecting.
            EXPECT_TRUE(eventually([&] { return threadsSince(before).empty(); }))
                << threadsSince(before).size() << " threads the unloading let go still run without their display";
        }
        ModuleTestFixture::TearDown();
    }
    // Runs `unload` on a thread of its own: true when it returned within `limit`. One that
    // does not is let go (the test has failed).
    static bool returnsWithin(std::function<void()> unload, std::chrono::seconds limit) {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> ended = done->get_future();
        std::thread([unload = std::move(unload), done] {
            unload();
            done->set_value();
        }).detach();
        return ended.wait_for(limit) == std::future_status::ready;
    }

    int listener = -1;
    std::string kept;
    std::set<int> before;  // the threads live before the test
};

TEST_F(ModuleUnloading, UnloadingNeverWaitsForADisplayThatNeverAnswers) {
    std::string error;
    auto clap = host::ClapModuleFile::load(QUILLIMORE_CLAP_TEST_MODULE, &error);
    ASSERT_TRUE(clap && clap->init()) << error;
    {
        auto inst = host::ClapInstance::create(clap->factory(), kQuillimoreId, host::ClapHostOptions{});
        ASSERT_TRUE(inst && inst->init());
        const auto* gui = inst->extension<clap_plugin_gui>(CLAP_EXT_GUI);
        ASSERT_NE(gui, nullptr);
        ASSERT_TRUE(gui->create(inst->plugin(), CLAP_WINDOW_API_X11, false));
        clap_window w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = 0x1234;
        EXPECT_FALSE(gui->set_parent(inst->plugin(), &w));
        gui->destroy(inst->plugin());
        inst->destroy();
    }
    EXPECT_TRUE(returnsWithin([m = clap.release()] { delete m; }, std::chrono::seconds(10)))
        << "unloading the CLAP module waits for the display";

    auto vst3 = qhost::Vst3Module::load(QUILLIMORE_VST3_TEST_BUNDLE, error);
    ASSERT_TRUE(vst3) << error;
    {
        qhost::HostApplication app;
        auto inst = qhost::Vst3Instance::create(*vst3, 0, error);
        ASSERT_TRUE(inst) << error;
        ASSERT_TRUE(inst->initialize(&app));
        vst::IPlugView* view = inst->controller()->createView("editor");
        ASSERT_NE(view, nullptr);
        EXPECT_NE(view->attached(reinterpret_cast<void*>(0x1234), vst::kPlatformTypeX11EmbedWindowID), vst::kResultOk);
        view->release();
        inst->terminate();
    }
    EXPECT_TRUE(returnsWithin([m = vst3.release()] { delete m; }, std::chrono::seconds(10)))
        << "unloading the VST3 module waits for the display";
}

}  // namespace
}  // namespace quillimore::test
