// LogicalHosts: hosts that count in their own logical pixels, as a toolkit with high-density
// scaling on does. At screen scale s their X window has round(L * s) pixels for a logical size
// L, every size they give the plug-in or take from it is logical, and they never tell the
// plug-in their scale. One per format, each making the calls such a host makes, in its order;
// the test runs the host's main loop with pump().
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "abi/clap/ext/Gui.h"
#include "abi/vst3/EditController.h"
#include "abi/vst3/PlugView.h"
#include "tests/window/EditorHosts.h"
#include "tests/window/XParent.h"
#include "tools/clap-host/ClapEventList.h"
#include "tools/clap-host/ClapInstance.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/HostObject.h"
#include "tools/host/vst3/Vst3Instance.h"

namespace quillimore::test::hosts {

// A logical length in the window's pixels, rounded half up as the toolkit rounds.
inline int physical(int logical, double scale) { return static_cast<int>(std::floor(logical * scale + 0.5)); }
inline Size physical(Size logical, double scale) {
    return {physical(logical.first, scale), physical(logical.second, scale)};
}

// The toolkit's size for a new top-level window, logical: the host's window has it before the
// plug-in has said anything.
inline constexpr Size kDefaultWindow{640, 480};

// One format's host: its window and the resize events the window's size changes leave for its
// main loop. [main-thread] unless tagged; the thread that makes it is the host's main thread.
class LogicalHost {
public:
    explicit LogicalHost(double scale) : scale_(scale) {}
    virtual ~LogicalHost() = default;
    LogicalHost(const LogicalHost&) = delete;
    LogicalHost& operator=(const LogicalHost&) = delete;

    virtual bool ok() const = 0;
    // Makes a new window and opens the editor in it.
    virtual bool open() = 0;
    // Closes the editor; its window goes too.
    virtual void close() = 0;
    virtual std::vector<uint8_t> save() = 0;
    virtual bool load(const std::vector<uint8_t>& state) = 0;

    // One pass of the main loop: what the plug-in left for it, then the window's resize event.
    void pump() {
        deliver();
        if (takeResizeEvent()) resized();
    }
    // The user drags the window's edge to the logical size `logical`; a fixed side stays.
    void userResize(Size logical) {
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (fixedWidth_) logical.first = logical_.first;
        if (fixedHeight_) logical.second = logical_.second;
        if (resizeWindow(logical)) resizeEvent_ = true;
    }

    // The plug-in's size requests so far, the host's own calls not counted. [any-thread]
    uint64_t requests() const { return requests_.load(); }
    uint64_t requestsOffMainThread() const { return offMainThread_.load(); }

    // The window in its pixels, and the editor's view in it (none unless exactly one child).
    Size window() {
        std::lock_guard<std::recursive_mutex> g(lock_);
        return parent_ ? EditorHost::parentSize(*parent_) : Size{0, 0};
    }
    std::optional<Size> view() {
        std::lock_guard<std::recursive_mutex> g(lock_);
        int w = 0, h = 0;
        if (!parent_ || !parent_->childSize(w, h)) return std::nullopt;
        return Size{w, h};
    }
    // Real pointer input at a pixel of the window.
    void pointerTo(int x, int y) {
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (parent_) parent_->moveTo(x, y);
    }
    void button(bool down) {
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (parent_) parent_->button(down);
    }

protected:
    // The plug-in's calls queued for the main loop.
    virtual void deliver() = 0;
    // The window's resize event, its size in logical() by then.
    virtual void resized() = 0;

    // The previous window gone, a new one at the toolkit's size, mapped.
    bool makeWindow() {
        std::lock_guard<std::recursive_mutex> g(lock_);
        parent_.reset();
        logical_ = kDefaultWindow;
        fixedWidth_ = fixedHeight_ = false;
        resizeEvent_ = false;
        const Size px = physical(logical_, scale_);
        parent_ = std::make_unique<XParent>(px.first, px.second);
        return parent_->ok();
    }
    void dropWindow() {
        std::lock_guard<std::recursive_mutex> g(lock_);
        parent_.reset();
        resizeEvent_ = false;
    }
    unsigned long windowId() {
        std::lock_guard<std::recursive_mutex> g(lock_);
        return parent_ ? parent_->window : 0;
    }
    Size logical() {
        std::lock_guard<std::recursive_mutex> g(lock_);
        return logical_;
    }
    // The host resizes its window; false when the logical size is already that. [any-thread]
    bool resizeWindow(Size logical) {
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (!parent_ || logical == logical_) return false;
        logical_ = logical;
        const Size px = physical(logical, scale_);
        parent_->resize(px.first, px.second);
        return true;
    }
    // A resize event for the main loop's next pass. [any-thread]
    void queueResizeEvent() {
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (parent_) resizeEvent_ = true;
    }
    // Sides the plug-in cannot resize: the user cannot drag them.
    void fixSides(bool width, bool height) {
        std::lock_guard<std::recursive_mutex> g(lock_);
        fixedWidth_ = width;
        fixedHeight_ = height;
    }
    // [any-thread]
    void countRequest() {
        ++requests_;
        if (std::this_thread::get_id() != mainThread_) ++offMainThread_;
    }

private:
    bool takeResizeEvent() {
        std::lock_guard<std::recursive_mutex> g(lock_);
        const bool pending = resizeEvent_;
        resizeEvent_ = false;
        return pending;
    }

    const double scale_;
    const std::thread::id mainThread_ = std::this_thread::get_id();
    // The window and its size: a plug-in may ask for a size from any thread, and the host then
    // resizes at once on that thread, so every use of the window's connection holds this.
    std::recursive_mutex lock_;
    std::unique_ptr<XParent> parent_;
    Size logical_{};
    bool fixedWidth_ = false, fixedHeight_ = false;
    bool resizeEvent_ = false;
    std::atomic<uint64_t> requests_{0};
    std::atomic<uint64_t> offMainThread_{0};
};

// The CLAP host: sizes through the gui extension, a window resized at once when asked.
class LogicalClapHost final : public LogicalHost {
public:
    explicit LogicalClapHost(double scale) : LogicalHost(scale) {
        host::ClapHostOptions options;
        options.onResizeRequest = [this](uint32_t w, uint32_t h) { return requested(w, h); };
        std::tie(inst_, gui_) = clapWithGui(std::move(options));
    }
    ~LogicalClapHost() override { close(); }  // the instance is destroyed with inst_
    bool ok() const override { return inst_ != nullptr && gui_ != nullptr; }

    bool open() override {
        if (!makeWindow()) return false;
        const clap_plugin* p = inst_->plugin();
        if (!gui_->create(p, CLAP_WINDOW_API_X11, false)) return false;
        created_ = true;
        clap_window parent{};
        parent.api = CLAP_WINDOW_API_X11;
        parent.x11 = windowId();
        if (!gui_->set_parent(p, &parent)) return false;
        const bool resizable = gui_->can_resize(p);
        clap_gui_resize_hints hints{};
        gui_->get_resize_hints(p, &hints);
        uint32_t w = 0, h = 0;
        if (!gui_->get_size(p, &w, &h)) return false;
        resizeWindow({static_cast<int>(w), static_cast<int>(h)});
        fixSides(!(resizable && hints.can_resize_horizontally), !(resizable && hints.can_resize_vertically));
        const bool shown = gui_->show(p);
        // The new size and the showing leave the window a resize event.
        queueResizeEvent();
        return shown;
    }
    void close() override {
        if (!created_) return;
        gui_->destroy(inst_->plugin());
        created_ = false;
        dropWindow();
    }
    std::vector<uint8_t> save() override { return inst_->saveState().value_or(std::vector<uint8_t>{}); }
    bool load(const std::vector<uint8_t>& state) override { return inst_->loadState(state); }

private:
    void deliver() override {
        // Queued requests leave the plug-in in a flush, then on its timer or callback.
        inst_->flushParams(host::ClapEventList{});
        inst_->fireTimers();
        inst_->pumpMainThread();
    }
    void resized() override {
        if (!created_) return;
        const clap_plugin* p = inst_->plugin();
        const Size event = logical();
        const bool resizable = gui_->can_resize(p);
        uint32_t w = 0, h = 0;
        gui_->get_size(p, &w, &h);
        clap_gui_resize_hints hints{};
        gui_->get_resize_hints(p, &hints);
        if (resizable && hints.can_resize_horizontally) w = static_cast<uint32_t>(event.first);
        if (resizable && hints.can_resize_vertically) h = static_cast<uint32_t>(event.second);
        gui_->adjust_size(p, &w, &h);
        gui_->set_size(p, w, h);
        // Resized within its own event: no second event comes of it.
        const Size adjusted{static_cast<int>(w), static_cast<int>(h)};
        if (adjusted != event) resizeWindow(adjusted);
    }
    // request_resize: the window takes the size at once, its event follows in the main loop.
    // [any-thread]
    bool requested(uint32_t w, uint32_t h) {
        countRequest();
        if (resizeWindow({static_cast<int>(w), static_cast<int>(h)})) queueResizeEvent();
        return true;
    }

    std::unique_ptr<host::ClapInstance> inst_;
    const clap_plugin_gui* gui_ = nullptr;
    bool created_ = false;
};

// The VST3 host: its own frame, which offers the host's run loop and answers resizeView with its
// window's resize event handled within the call.
class LogicalVst3Host final : public LogicalHost, private RunLoopFrame {
public:
    explicit LogicalVst3Host(double scale) : LogicalHost(scale) {
        std::string error;
        inst_ = qhost::Vst3Instance::create(vst3TestModule(), 0, error);
        if (inst_ && !inst_->initialize(&app_)) inst_.reset();
        if (inst_) inst_->controller()->setComponentHandler(&edits_);
    }
    ~LogicalVst3Host() override {
        close();
        if (inst_) inst_->terminate();
    }
    bool ok() const override { return inst_ != nullptr; }

    bool open() override {
        if (!makeWindow()) return false;
        view_ = inst_->controller()->createView(vst::kEditorViewName);
        if (view_ == nullptr) return false;
        view_->setFrame(this);
        vst::ViewRect r{};
        view_->getSize(&r);
        shown_ = false;
        resize(view_, &r);  // the host's own call
        if (view_->attached(reinterpret_cast<void*>(windowId()), vst::kPlatformTypeX11EmbedWindowID) != vst::kResultOk)
            return false;
        // A window's first showing brings the resize event it held while hidden, with the editor
        // in it by then. (The X window itself has been mapped all along.)
        shown_ = true;
        resized();
        return true;
    }
    void close() override {
        if (view_ == nullptr) return;
        dropView(view_);
        dropWindow();
    }
    std::vector<uint8_t> save() override { return savedState(*inst_); }
    bool load(const std::vector<uint8_t>& state) override { return inst_->setState(state) == vst::kResultOk; }

private:
    // The first handler version only: edits are taken and forgotten.
    class Edits final : public qhost::HostObject<vst::IComponentHandler> {
    public:
        vst::tresult beginEdit(vst::ParamID) override { return vst::kResultOk; }
        vst::tresult performEdit(vst::ParamID, vst::ParamValue) override { return vst::kResultOk; }
        vst::tresult endEdit(vst::ParamID) override { return vst::kResultOk; }
        vst::tresult restartComponent(vst::int32) override { return vst::kResultOk; }
    };

    static Size sizeOf(const vst::ViewRect& r) { return {r.getWidth(), r.getHeight()}; }

    // [any-thread]; the plug-in's calls come from its timer on the run loop.
    vst::tresult resizeView(vst::IPlugView* view, vst::ViewRect* rect) override {
        countRequest();
        return resize(view, rect);
    }

    vst::tresult resize(vst::IPlugView* view, vst::ViewRect* rect) {
        if (view == nullptr || rect == nullptr) return vst::kInvalidArgument;
        if (resizing_.exchange(true)) return vst::kResultFalse;  // called from within one
        const vst::ViewRect asked = *rect;
        const bool resizable = view->canResize() == vst::kResultTrue;
        if (resizeWindow(sizeOf(asked)) && shown_) resized();
        fixSides(!resizable, !resizable);
        vst::ViewRect now{};
        view->getSize(&now);
        if (sizeOf(now) != sizeOf(asked)) {
            vst::ViewRect told = asked;
            view->onSize(&told);
        }
        resizing_.store(false);
        return vst::kResultOk;
    }
    void deliver() override { runLoop().fireTimers(); }
    void resized() override {
        if (view_ == nullptr || view_->canResize() != vst::kResultTrue) return;
        const Size event = logical();
        vst::ViewRect r{0, 0, event.first, event.second};
        view_->checkSizeConstraint(&r);
        if (sizeOf(r) != event) resizeWindow(sizeOf(r));
        view_->onSize(&r);
    }

    qhost::HostApplication app_;
    Edits edits_;  // outlives the instance, which lets go of it when terminated
    std::unique_ptr<qhost::Vst3Instance> inst_;
    vst::IPlugView* view_ = nullptr;
    std::atomic<bool> resizing_{false};
    std::atomic<bool> shown_{false};  // a hidden window holds its resize event until it is shown
};

}  // namespace quillimore::test::hosts
