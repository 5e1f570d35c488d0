// EditorHosts: the modules' editors as a host drives them in the tests under Xvfb, in pixels
// throughout: one host per format (a VST3 view in a frame, a CLAP gui), the screen's Xft.dpi, the
// editor size a saved state holds, and hosts that answer the plug-in's size requests in the ways
// real hosts do.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "abi/clap/ext/Gui.h"
#include "abi/vst3/PlugView.h"
#include "tests/support/TestModules.h"
#include "tests/window/XParent.h"
#include "tools/clap-host/ClapEventList.h"
#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/RunLoop.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"

namespace quillimore::test::hosts {

using Size = std::pair<int, int>;

inline constexpr char kQuillimoreId[] = "com.vemoaudio.quillimore";
// The centre of the resize grip, in the panel's units.
inline constexpr double kGripX = 952, kGripY = 652;

// The editor's size follower waits for its parent to stay the same size for 30 frames, half a
// second at full speed. The waits for it to settle leave room for twice that; under
// ThreadSanitizer a frame of a large panel takes several times as long, so they leave more.
// What comes "at once" comes well within the follower's thirty frames.
#if defined(__SANITIZE_THREAD__)
inline constexpr std::chrono::milliseconds kSettle{6000};
inline constexpr std::chrono::milliseconds kAtOnce{900};
#else
inline constexpr std::chrono::milliseconds kSettle{1000};
inline constexpr std::chrono::milliseconds kAtOnce{400};
#endif

// Sets Xft.dpi in the server's resource database (the root window's RESOURCE_MANAGER property,
// as xrdb writes it); 0 removes the database. An editor reads it when it connects.
inline void setXftDpi(int dpi) {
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
inline int heightFor(int width) { return static_cast<int>(static_cast<float>(width) * 660.0f / 960.0f + 0.5f); }

// The editor size a saved state holds (panel units): the two words after the second state
// magic, which follows the 29 parameter values.
inline std::optional<Size> savedEditorSize(const std::vector<uint8_t>& state) {
    constexpr size_t kTail = 8 + 29 * 8;
    if (state.size() < kTail + 12 || std::memcmp(state.data(), state.data() + kTail, 4) != 0) return std::nullopt;
    int32_t w = 0, h = 0;
    std::memcpy(&w, state.data() + kTail + 4, 4);
    std::memcpy(&h, state.data() + kTail + 8, 4);
    return Size{w, h};
}

// How a host answers the plug-in's size requests, in its window and in what it tells the
// plug-in.
enum class Answer {
    kExact,       // gives the size asked, once the plug-in has constrained it, and says so
    kLogical,     // counts in its own logical pixels: its window comes out 1.5 times larger
                  // than asked or read, and it says nothing
    kRefuses,     // keeps its window as it is
    kDocumented,  // VST3's documented order: reads getSize while it handles the request, does
                  // nothing when the view already has that size, else resizes its window and
                  // calls onSize
};
inline constexpr float kLogicalMultiple = 1.5f;

inline Size times(Size s, float f) {
    return {static_cast<int>(std::lround(s.first * f)), static_cast<int>(std::lround(s.second * f))};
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
    // Every size request the plug-in has made, the same size again included.
    virtual uint64_t requests() = 0;
    // What getSize answered while the host handled the request takeResizeRequest gave (VST3).
    virtual std::optional<Size> sizeWhenAsked() { return std::nullopt; }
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
    // The window a host makes for the editor from the size it read.
    static Size made(Answer answer, Size read) { return answer == Answer::kLogical ? times(read, kLogicalMultiple) : read; }
    // One pass of the host's main thread: a request the plug-in made is answered as `answer`
    // answers; the size asked, if any.
    std::optional<Size> serve(XParent& parent, Answer answer) {
        const std::optional<Size> asked = takeResizeRequest();
        if (!asked) return std::nullopt;
        switch (answer) {
            case Answer::kExact: {
                const Size given = constrain(*asked);
                setSize(given);
                parent.resize(given.first, given.second);
                break;
            }
            case Answer::kLogical: {
                const Size given = times(*asked, kLogicalMultiple);
                parent.resize(given.first, given.second);
                break;
            }
            case Answer::kRefuses:
                break;
            case Answer::kDocumented: {
                // getSize is still the old size while the host handles the request; a host that
                // reads the size asked there takes the view to have it already.
                const std::optional<Size> before = sizeWhenAsked();
                if (before == asked) break;
                parent.resize(asked->first, asked->second);
                setSize(*asked);
                EXPECT_EQ(size(), *asked) << "getSize after onSize";
                break;
            }
        }
        return asked;
    }
    static Size parentSize(XParent& parent) {
        Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        XGetGeometry(parent.display, parent.window, &root, &x, &y, &w, &h, &border, &depth);
        return {static_cast<int>(w), static_cast<int>(h)};
    }
};

// A frame that offers the view the host's run loop, so the view's requests reach it on the
// test's main thread when its timers fire.
class RunLoopFrame : public vst::IPlugFrame {
public:
    vst::tresult queryInterface(const vst::TUID iid, void** obj) override {
        if (obj == nullptr) return vst::kInvalidArgument;
        if (vst::FUnknown::iid.matches(iid) || vst::IPlugFrame::iid.matches(iid)) {
            *obj = static_cast<vst::IPlugFrame*>(this);
            return vst::kResultOk;
        }
        if (vst::IRunLoop::iid.matches(iid)) return runLoop_.queryInterface(iid, obj);
        *obj = nullptr;
        return vst::kNoInterface;
    }
    vst::uint32 addRef() override { return 1; }
    vst::uint32 release() override { return 1; }
    qhost::RunLoop& runLoop() { return runLoop_; }

private:
    qhost::RunLoop runLoop_;
};

// A frame that records the view's requests with what getSize said meanwhile; the test then
// applies them as a host would.
class RecordingFrame final : public RunLoopFrame {
public:
    vst::tresult resizeView(vst::IPlugView* view, vst::ViewRect* r) override {
        if (view == nullptr || r == nullptr) return vst::kInvalidArgument;
        vst::ViewRect now{};
        view->getSize(&now);
        std::lock_guard<std::mutex> g(lock_);
        asked_ = Size{r->getWidth(), r->getHeight()};
        seen_ = Size{now.getWidth(), now.getHeight()};
        ++requests_;
        return vst::kResultOk;
    }
    std::optional<Size> take(std::optional<Size>& seen) {
        std::lock_guard<std::mutex> g(lock_);
        std::optional<Size> out = asked_;
        seen = seen_;
        asked_.reset();
        return out;
    }
    uint64_t requests() {
        std::lock_guard<std::mutex> g(lock_);
        return requests_;
    }

private:
    std::mutex lock_;
    std::optional<Size> asked_;
    std::optional<Size> seen_;
    uint64_t requests_ = 0;
};

// A host closing a VST3 editor: the view out of its frame and let go; null after.
inline void dropView(vst::IPlugView*& view) {
    if (view == nullptr) return;
    view->removed();
    view->setFrame(nullptr);
    view->release();
    view = nullptr;
}
inline std::vector<uint8_t> savedState(qhost::Vst3Instance& inst) {
    std::vector<uint8_t> bytes;
    inst.getState(bytes);
    return bytes;
}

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
    void close() override { dropView(view_); }
    Size constrain(Size proposed) override {
        vst::ViewRect r{0, 0, proposed.first, proposed.second};
        view()->checkSizeConstraint(&r);
        return {r.getWidth(), r.getHeight()};
    }
    void setSize(Size size) override {
        vst::ViewRect r{0, 0, size.first, size.second};
        view()->onSize(&r);
    }
    std::optional<Size> takeResizeRequest() override {
        frame_.runLoop().fireTimers();
        return frame_.take(seenWhenAsked_);
    }
    uint64_t requests() override {
        frame_.runLoop().fireTimers();
        return frame_.requests();
    }
    std::optional<Size> sizeWhenAsked() override { return seenWhenAsked_; }
    std::vector<uint8_t> save() override { return savedState(*inst_); }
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
    std::optional<Size> seenWhenAsked_;
};

// An initialised instance of the CLAP module and its gui extension; both null unless both are
// there.
inline std::pair<std::unique_ptr<host::ClapInstance>, const clap_plugin_gui*> clapWithGui(
    host::ClapHostOptions options = {}) {
    auto inst = host::ClapInstance::create(clapTestModule().factory(), kQuillimoreId, std::move(options));
    if (!inst || !inst->init()) return {nullptr, nullptr};
    const auto* gui = inst->extension<clap_plugin_gui>(CLAP_EXT_GUI);
    if (gui == nullptr) return {nullptr, nullptr};
    return {std::move(inst), gui};
}

class ClapEditorHost final : public EditorHost {
public:
    ClapEditorHost() { std::tie(inst_, gui_) = clapWithGui(); }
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
    uint64_t requests() override {
        inst_->flushParams(host::ClapEventList{});
        inst_->fireTimers();
        inst_->pumpMainThread();
        return inst_->resizeRequests();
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

inline ::testing::AssertionResult savedSizeBecomes(EditorHost& host, Size units) {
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

}  // namespace quillimore::test::hosts
