// The modules' editors on screens of 1, 1.5 and 2 times the standard density: Xft.dpi 96, 144
// and 192 in the server's resource database, where xrdb puts it. Both formats are driven as a
// host drives them, in pixels throughout: the host's window takes the size the plug-in gives
// and the sizes it asks for later, the resize grip is dragged with real pointer input, the host
// resizes its window, and a project saved on one screen is reopened on the next.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "abi/clap/ext/Gui.h"
#include "abi/vst3/PlugView.h"
#include "tests/support/TestModules.h"
#include "tests/window/ModuleEditorFixture.h"
#include "tests/window/XParent.h"
#include "tools/clap-host/ClapEventList.h"
#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"

namespace quillimore::test {
namespace {

using Size = std::pair<int, int>;

constexpr char kQuillimoreId[] = "com.vemoaudio.quillimore";
// The centre of the resize grip, in the panel's units.
constexpr double kGripX = 952, kGripY = 652;

// The editor's size follower waits for its parent to stay the same size for 30 frames, half a
// second at full speed. The wait that shows it asks nothing more once settled leaves room for
// twice that; under ThreadSanitizer a frame of a large panel takes several times as long, so it
// leaves more. What comes "at once" comes well within the follower's thirty frames.
#if defined(__SANITIZE_THREAD__)
constexpr std::chrono::milliseconds kSettle{6000};
constexpr std::chrono::milliseconds kAtOnce{900};
#else
constexpr std::chrono::milliseconds kSettle{1000};
constexpr std::chrono::milliseconds kAtOnce{400};
#endif

// Sets Xft.dpi in the server's resource database (the root window's RESOURCE_MANAGER property,
// as xrdb writes it); 0 removes the database. An editor reads it when it connects.
void setXftDpi(int dpi) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return;
    const Atom rm = XInternAtom(d, "RESOURCE_MANAGER", False);
    if (dpi > 0) {
        const std::string text = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
        XChangeProperty(d, DefaultRootWindow(d), rm, XA_STRING, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    } else {
        XDeleteProperty(d, DefaultRootWindow(d), rm);
    }
    XSync(d, False);
    XCloseDisplay(d);
}

// The panel's proportion: the height that goes with a width.
int heightFor(int width) { return static_cast<int>(static_cast<float>(width) * 660.0f / 960.0f + 0.5f); }

// The editor size a saved state holds (panel units): the two words after the second state
// magic, which follows the 29 parameter values.
std::optional<Size> savedEditorSize(const std::vector<uint8_t>& state) {
    constexpr size_t kTail = 8 + 29 * 8;
    if (state.size() < kTail + 12 || std::memcmp(state.data(), state.data() + kTail, 4) != 0) return std::nullopt;
    int32_t w = 0, h = 0;
    std::memcpy(&w, state.data() + kTail + 4, 4);
    std::memcpy(&h, state.data() + kTail + 8, 4);
    return Size{w, h};
}

// One format's editor as a host sees it. [main-thread]
class EditorHost {
public:
    virtual ~EditorHost() = default;
    virtual bool ok() const = 0;
    virtual bool setHostScale(float scale) = 0;  // VST3 content scale support, CLAP set_scale
    virtual Size size() = 0;                     // what the plug-in says its editor's size is
    virtual bool open(XParent& parent) = 0;
    virtual void close() = 0;
    virtual Size constrain(Size proposed) = 0;  // the plug-in's answer to a proposed size
    virtual void setSize(Size size) = 0;        // the host tells the size it gave
    // The main thread's service to the plug-in; the latest size the plug-in asked for since the
    // previous call, if any.
    virtual std::optional<Size> takeResizeRequest() = 0;
    virtual std::vector<uint8_t> save() = 0;
    virtual bool load(const std::vector<uint8_t>& state) = 0;

    // Applies what the plug-in asks (constrained, in its window too) until the host's window and
    // the editor's view are both `target`.
    bool follow(XParent& parent, Size target) {
        int w = 0, h = 0;
        return eventually([&] {
            if (const std::optional<Size> asked = takeResizeRequest()) {
                const Size given = constrain(*asked);
                setSize(given);
                parent.resize(given.first, given.second);
            }
            return parent.childSize(w, h) && Size{w, h} == target && parentSize(parent) == target;
        });
    }
    static Size parentSize(XParent& parent) {
        Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(parent.display, parent.window, &root, &x, &y, &w, &h, &border, &depth);
        return {static_cast<int>(w), static_cast<int>(h)};
    }
};

// A frame that records the view's resize requests (they come from the module's idle thread);
// the test's main thread applies them as a host would.
class RecordingFrame final : public vst::IPlugFrame {
public:
    vst::tresult queryInterface(const vst::TUID iid, void** obj) override {
        if (obj == nullptr) return vst::kInvalidArgument;
        if (vst::FUnknown::iid.matches(iid) || vst::IPlugFrame::iid.matches(iid)) {
            *obj = static_cast<vst::IPlugFrame*>(this);
            return vst::kResultOk;
        }
        *obj = nullptr;
        return vst::kNoInterface;
    }
    vst::uint32 addRef() override { return 1; }
    vst::uint32 release() override { return 1; }
    vst::tresult resizeView(vst::IPlugView*, vst::ViewRect* r) override {
        if (r == nullptr) return vst::kInvalidArgument;
        std::lock_guard<std::mutex> g(lock_);
        asked_ = Size{r->getWidth(), r->getHeight()};
        return vst::kResultOk;
    }
    std::optional<Size> take() {
        std::lock_guard<std::mutex> g(lock_);
        std::optional<Size> out = asked_;
        asked_.reset();
        return out;
    }

private:
    std::mutex lock_;
    std::optional<Size> asked_;
};

class Vst3EditorHost final : public EditorHost {
public:
    Vst3EditorHost() {
        std::string error;
        inst_ = qhost::Vst3Instance::create(vst3TestModule(), 0, error);
        if (inst_ && !inst_->initialize(&app_)) inst_.reset();
    }
    ~Vst3EditorHost() override {
        close();
        if (inst_) inst_->terminate();
    }
    bool ok() const override { return inst_ != nullptr; }
    bool setHostScale(float scale) override {
        vst::IPlugViewContentScaleSupport* scaling = nullptr;
        if (view()->queryInterface(vst::IPlugViewContentScaleSupport::iid.bytes, reinterpret_cast<void**>(&scaling)) !=
                vst::kResultOk ||
            scaling == nullptr)
            return false;
        const bool taken = scaling->setContentScaleFactor(scale) == vst::kResultTrue;
        scaling->release();
        return taken;
    }
    Size size() override {
        vst::ViewRect r{};
        view()->getSize(&r);
        return {r.getWidth(), r.getHeight()};
    }
    bool open(XParent& parent) override {
        return view()->attached(parent.handle(), vst::kPlatformTypeX11EmbedWindowID) == vst::kResultOk;
    }
    void close() override {
        if (view_ == nullptr) return;
        view_->removed();
        view_->setFrame(nullptr);
        view_->release();
        view_ = nullptr;
    }
    Size constrain(Size proposed) override {
        vst::ViewRect r{0, 0, proposed.first, proposed.second};
        view()->checkSizeConstraint(&r);
        return {r.getWidth(), r.getHeight()};
    }
    void setSize(Size size) override {
        vst::ViewRect r{0, 0, size.first, size.second};
        view()->onSize(&r);
    }
    std::optional<Size> takeResizeRequest() override { return frame_.take(); }
    std::vector<uint8_t> save() override {
        std::vector<uint8_t> bytes;
        inst_->getState(bytes);
        return bytes;
    }
    bool load(const std::vector<uint8_t>& state) override { return inst_->setState(state) == vst::kResultOk; }

private:
    vst::IPlugView* view() {
        if (view_ == nullptr) {
            view_ = inst_->controller()->createView("editor");
            if (view_ != nullptr) view_->setFrame(&frame_);
        }
        return view_;
    }
    qhost::HostApplication app_;
    std::unique_ptr<qhost::Vst3Instance> inst_;
    RecordingFrame frame_;
    vst::IPlugView* view_ = nullptr;
};

class ClapEditorHost final : public EditorHost {
public:
    ClapEditorHost() {
        inst_ = host::ClapInstance::create(clapTestModule().factory(), kQuillimoreId, host::ClapHostOptions{});
        if (!inst_ || !inst_->init()) {
            inst_.reset();
            return;
        }
        gui_ = inst_->extension<clap_plugin_gui>(CLAP_EXT_GUI);
    }
    ~ClapEditorHost() override {
        close();
        if (inst_) inst_->destroy();
    }
    bool ok() const override { return inst_ != nullptr && gui_ != nullptr; }
    bool setHostScale(float scale) override { return created() && gui_->set_scale(inst_->plugin(), scale); }
    Size size() override {
        uint32_t w = 0, h = 0;
        if (!created() || !gui_->get_size(inst_->plugin(), &w, &h)) return {0, 0};
        return {static_cast<int>(w), static_cast<int>(h)};
    }
    bool open(XParent& parent) override {
        clap_window w{};
        w.api = CLAP_WINDOW_API_X11;
        w.x11 = parent.window;
        return created() && gui_->set_parent(inst_->plugin(), &w) && gui_->show(inst_->plugin());
    }
    void close() override {
        if (!created_) return;
        gui_->destroy(inst_->plugin());
        created_ = false;
    }
    Size constrain(Size proposed) override {
        auto w = static_cast<uint32_t>(proposed.first), h = static_cast<uint32_t>(proposed.second);
        gui_->adjust_size(inst_->plugin(), &w, &h);
        return {static_cast<int>(w), static_cast<int>(h)};
    }
    void setSize(Size size) override {
        gui_->set_size(inst_->plugin(), static_cast<uint32_t>(size.first), static_cast<uint32_t>(size.second));
    }
    std::optional<Size> takeResizeRequest() override {
        // Queued requests leave the plug-in in a flush, then reach the host on its main thread.
        inst_->flushParams(host::ClapEventList{});
        inst_->fireTimers();
        inst_->pumpMainThread();
        // Every request counts, one for the size asked before included.
        const uint64_t requests = inst_->resizeRequests();
        uint32_t w = 0, h = 0;
        if (requests == seen_ || !inst_->lastResizeRequest(&w, &h)) return std::nullopt;
        seen_ = requests;
        return Size{static_cast<int>(w), static_cast<int>(h)};
    }
    std::vector<uint8_t> save() override { return inst_->saveState().value_or(std::vector<uint8_t>{}); }
    bool load(const std::vector<uint8_t>& state) override { return inst_->loadState(state); }

private:
    bool created() {
        if (!created_) created_ = gui_->create(inst_->plugin(), CLAP_WINDOW_API_X11, false);
        return created_;
    }
    std::unique_ptr<host::ClapInstance> inst_;
    const clap_plugin_gui* gui_ = nullptr;
    bool created_ = false;
    uint64_t seen_ = 0;  // the requests taken so far
};

class ModuleEditorScale : public ModuleEditorFixture, public ::testing::WithParamInterface<const char*> {
protected:
    ModuleEditorScale() : ModuleEditorFixture("quillimore_scale") {}
    void SetUp() override {
        ModuleEditorFixture::SetUp();
        if (HasFatalFailure()) return;
        // No welcome card over the grip.
        const std::filesystem::path files = store / "VemoAudio" / "Quillimore";
        std::filesystem::create_directories(files);
        std::ofstream(files / "tour-done.txt") << "done\n";
        std::ofstream(files / "first-run-done.txt") << "done\n";
    }
    void TearDown() override {
        setXftDpi(0);
        ModuleEditorFixture::TearDown();
    }
    std::unique_ptr<EditorHost> makeHost() {
        if (std::strcmp(GetParam(), "vst3") == 0) return std::make_unique<Vst3EditorHost>();
        return std::make_unique<ClapEditorHost>();
    }
    // The state, polled until its editor size is `units` (within a pixel of rounding); a failure
    // names the size the state held last.
    static ::testing::AssertionResult savedSizeBecomes(EditorHost& host, Size units) {
        std::optional<Size> last;
        if (eventually([&] {
                last = savedEditorSize(host.save());
                return last && std::abs(last->first - units.first) <= 1 && std::abs(last->second - units.second) <= 1;
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the state holds "
                                             << (last ? std::to_string(last->first) + "x" + std::to_string(last->second)
                                                      : std::string("no editor size"))
                                             << ", not " << units.first << "x" << units.second;
    }
};

TEST_P(ModuleEditorScale, SizesArePixelsAndTheSavedSizeKeepsItsLookFromScreenToScreen) {
    std::vector<uint8_t> project;  // saved on the previous screen
    Size units{960, 660};          // the editor size it holds, in panel units
    for (const int dpi : {96, 144, 192}) {
        SCOPED_TRACE("Xft.dpi " + std::to_string(dpi));
        const double s = dpi / 96.0;
        setXftDpi(dpi);
        std::unique_ptr<EditorHost> host = makeHost();
        ASSERT_TRUE(host->ok());
        if (!project.empty()) {
            ASSERT_TRUE(host->load(project));
        }

        // Opening: the host's window takes the size the plug-in gives; a first opening learns
        // the screen's scale from its editor and then asks for the panel's size in its pixels.
        const Size first = host->size();
        XParent parent(first.first, first.second);
        ASSERT_TRUE(parent.ok());
        ASSERT_TRUE(host->open(parent));
        const Size opened{static_cast<int>(std::lround(units.first * s)), static_cast<int>(std::lround(units.second * s))};
        EXPECT_EQ(host->size(), opened);
        if (first != opened) {
            // The host's window was made before the editor knew the screen: it is asked for the
            // editor's pixels at once, well before the size follower's quiet frames could ask.
            std::optional<Size> asked;
            EXPECT_TRUE(eventually(
                [&] {
                    if (const std::optional<Size> a = host->takeResizeRequest()) asked = a;
                    return asked.has_value();
                },
                kAtOnce));
            EXPECT_EQ(asked, std::optional<Size>(opened));
            if (asked) {
                const Size given = host->constrain(*asked);
                host->setSize(given);
                parent.resize(given.first, given.second);
            }
        }
        const Size shown = host->constrain(opened);
        ASSERT_TRUE(host->follow(parent, shown));
        ASSERT_TRUE(savedSizeBecomes(*host, units));
        // The editor finds the grip where the frame it drew last put it: the press waits for a
        // frame at this size, whose header reaches the window's top right corner, where a view
        // that has not drawn there yet shows its fill (or the host's window its background).
        ASSERT_TRUE(eventually([&] {
            const uint32_t corner = parent.pixel(shown.first - 7, 6);
            return corner != kLetterbox && corner != 0x123456u && corner != 0xFFFFFFFFu;
        })) << std::hex << parent.pixel(shown.first - 7, 6);

        // The grip, dragged 240 pixels right: the window follows the pointer one to one and the
        // host is asked for those pixels.
        const double fit = std::min(shown.first / 960.0, shown.second / 660.0);
        const int gx = static_cast<int>(std::lround((shown.first - 960 * fit) / 2 + kGripX * fit));
        const int gy = static_cast<int>(std::lround((shown.second - 660 * fit) / 2 + kGripY * fit));
        parent.moveTo(gx, gy);
        parent.button(true);
        for (int step = 1; step <= 8; ++step) {
            parent.moveTo(gx + 30 * step, gy);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        parent.button(false);
        std::optional<Size> asked;
        ASSERT_TRUE(eventually([&] {
            if (const std::optional<Size> a = host->takeResizeRequest()) asked = a;
            return asked && std::abs(asked->first - static_cast<int>(960 * fit + 240)) <= 2;
        })) << (asked ? std::to_string(asked->first) + "x" + std::to_string(asked->second) : "nothing asked");
        EXPECT_EQ(asked->second, heightFor(asked->first));
        const Size grown = host->constrain(*asked);
        host->setSize(grown);
        parent.resize(grown.first, grown.second);
        ASSERT_TRUE(host->follow(parent, grown));
        EXPECT_TRUE(savedSizeBecomes(*host, {static_cast<int>(std::lround(grown.first / s)),
                                             static_cast<int>(std::lround(grown.second / s))}));

        // The host resizes its window to a size it proposed, whether or not the size follower
        // has had its quiet passes at the grip's size: the view follows and the size is kept in
        // panel units, 1100 wide whatever the screen.
        const Size proposed = host->constrain({static_cast<int>(std::lround(1100 * s)), 1});
        EXPECT_EQ(proposed.second, heightFor(proposed.first));
        host->setSize(proposed);
        parent.resize(proposed.first, proposed.second);
        const Size following{proposed.first, (proposed.first * 660 + 480) / 960};
        ASSERT_TRUE(host->follow(parent, following));
        units = {static_cast<int>(std::lround(following.first / s)), static_cast<int>(std::lround(following.second / s))};
        EXPECT_NEAR(units.first, 1100, 1);
        EXPECT_NEAR(units.second, 756, 1);
        ASSERT_TRUE(savedSizeBecomes(*host, units));
        project = host->save();

        // The same instance opened again starts at that size at once.
        host->close();
        EXPECT_EQ(host->size(), (Size{static_cast<int>(std::lround(units.first * s)), static_cast<int>(std::lround(units.second * s))}));
    }
}

// A host's scale replaces the screen's: the size the host reads before opening is already in
// its pixels, and a new scale under an open editor asks for the same look in the new pixels.
TEST_P(ModuleEditorScale, TheHostsScaleSetsTheSizeAndAChangeKeepsTheLook) {
    setXftDpi(144);  // the host's scale wins over the screen's
    std::unique_ptr<EditorHost> host = makeHost();
    ASSERT_TRUE(host->ok());
    EXPECT_FALSE(host->setHostScale(0));
    ASSERT_TRUE(host->setHostScale(2));
    EXPECT_EQ(host->size(), (Size{1920, 1320}));
    XParent parent(1920, 1320);
    ASSERT_TRUE(parent.ok());
    ASSERT_TRUE(host->open(parent));
    EXPECT_EQ(host->size(), (Size{1920, 1320}));
    ASSERT_TRUE(host->follow(parent, {1920, 1320}));
    // Nothing more is asked once the follower has settled.
    std::this_thread::sleep_for(kSettle);
    EXPECT_EQ(host->takeResizeRequest(), std::nullopt);

    ASSERT_TRUE(host->setHostScale(1));
    EXPECT_TRUE(host->follow(parent, {960, 660}));
    EXPECT_TRUE(savedSizeBecomes(*host, {960, 660}));
    host->close();
}

INSTANTIATE_TEST_SUITE_P(BothFormats, ModuleEditorScale, ::testing::Values("vst3", "clap"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace quillimore::test
