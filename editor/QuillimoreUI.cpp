// QuillimoreUI: life cycle, the editor thread and its frame loop, the event function and the
// render step.
#include "editor/QuillimoreUI.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <utility>
#include <vector>

#include "panel/Layout960.h"
#include "panel/PanelRenderer.h"
#include "platform/Report.h"
#include "plugin/Quillimore.h"
#include "window/Connection.h"
#include "window/Keys.h"
#include "window/View.h"

namespace quillimore {

// Open waits for the editor thread's set-up through this record, which both threads hold. The
// thread makes its connection and its window on its own before it touches the editor object:
// when that takes longer than Open waits (a server that does not answer), Open lets the thread
// go and the thread, whenever it gets that far, frees what it made and ends without touching
// the object (which may be gone by then).
struct EditorSetup {
    enum State { kPending, kReady, kFailed };
    std::mutex lock;
    std::condition_variable changed;
    State state = kPending;
    bool abandoned = false;  // Open stopped waiting before the thread had its window
    bool ended = false;      // an abandoned thread is past its last step
};

namespace {

constexpr auto kSetupWait = std::chrono::seconds(2);
constexpr double kFramePeriod = 0.016666666666666666;
// The clear colour around the letterboxed panel: (0.039, 0.047, 0.059) in 8-bit components.
constexpr uint32_t kBackground = 0x0A0C0F;

// Keeps the module that holds this code loaded until the process ends, whoever unloads it.
void keepModuleLoaded() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&keepModuleLoaded), &info) == 0 || info.dli_fname == nullptr) return;
    if (void* self = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(self);
}

// Threads that Open let go while they were still connecting. They are joined once they have
// ended (at the next Open, and when the module is unloaded). One that still waits for its
// server may wait for ever, and the module's unloading never waits for it: letting one go
// keeps the module's code loaded for it, and at the end it is detached.
class LetGo {
public:
    ~LetGo() {
        for (auto& t : threads_) {
            if (!t.first.joinable()) continue;
            bool ended = false;
            {
                std::lock_guard<std::mutex> h(t.second->lock);
                ended = t.second->ended;
            }
            if (ended)
                t.first.join();
            else
                t.first.detach();
        }
    }
    void add(std::thread t, std::shared_ptr<EditorSetup> hs) {
        keepModuleLoaded();
        std::lock_guard<std::mutex> g(lock_);
        threads_.emplace_back(std::move(t), std::move(hs));
    }
    // Joins those that have ended; the number still running.
    size_t reap() {
        std::lock_guard<std::mutex> g(lock_);
        for (auto it = threads_.begin(); it != threads_.end();) {
            bool ended = false;
            {
                std::lock_guard<std::mutex> h(it->second->lock);
                ended = it->second->ended;
            }
            if (ended) {
                if (it->first.joinable()) it->first.join();
                it = threads_.erase(it);
            } else {
                ++it;
            }
        }
        return threads_.size();
    }

private:
    std::mutex lock_;
    std::vector<std::pair<std::thread, std::shared_ptr<EditorSetup>>> threads_;
};

LetGo& letGo() {
    static LetGo threads;
    return threads;
}

// Panel units to the pixels of a screen at scale s.
int pixelsAt(int units, float s) { return std::max(1, static_cast<int>(std::lround(static_cast<float>(units) * s))); }

// The editor's window for a size in panel units: in pixels at the host's scale (0: none given),
// else the screen's.
std::unique_ptr<window::View> makeView(window::Connection& connection, unsigned long parent, int width, int height,
                                       float hostScale) {
    const float s = hostScale > 0 ? hostScale : connection.scaleFactor();
    return window::View::create(connection, parent, pixelsAt(width, s), pixelsAt(height, s), kBackground);
}

}  // namespace

PanelFit fitPanel(float w, float h) {
    PanelFit f;
    const float sw = w / qlui::kCanvasWidth;
    const float sh = h / qlui::kCanvasHeight;
    if (sh > sw) {
        f.scale = sw;
    } else {
        f.scale = sh > 0 ? sh : 1.0f;
    }
    f.offsetX = (w - qlui::kCanvasWidth * f.scale) * 0.5f;
    f.offsetY = (h - qlui::kCanvasHeight * f.scale) * 0.5f;
    return f;
}

QuillimoreUI::~QuillimoreUI() {
    Close();
    delete vg;  // a headless editor's context; the thread frees its own
    vg = nullptr;
}

void QuillimoreUI::attachHeadless(Quillimore& plug) {
    plugin = &plug;
    if (vg == nullptr) {
        vg = new qlui::PanelRenderer();
        fonts = vg->fonts();
    }
}

size_t QuillimoreUI::reapLetGoThreads() { return letGo().reap(); }

bool QuillimoreUI::Open(unsigned long parent, int width, int height, Quillimore& plug) {
    if (running.load()) return true;  // already open: nothing changes
    letGo().reap();
    plugin = &plug;
    running.exchange(true);
    setup_ = std::make_shared<EditorSetup>();
    try {
        thread = std::thread(&QuillimoreUI::threadFunc, this, InitData{parent, width, height, plug.hostContentScale()}, setup_);
    } catch (...) {
        running.exchange(false);
        return false;
    }
    // One bound for the whole set-up: connecting, making the window and showing it.
    std::unique_lock<std::mutex> g(setup_->lock);
    const bool settled =
        setup_->changed.wait_for(g, kSetupWait, [&] { return setup_->state != EditorSetup::kPending; });
    if (!settled) {
        // Still connecting or making its window: let the thread go; it ends by itself without
        // touching this object.
        setup_->abandoned = true;
        g.unlock();
        letGo().add(std::move(thread), setup_);
        running.exchange(false);
        return false;
    }
    const bool ready = setup_->state == EditorSetup::kReady;
    g.unlock();
    if (!ready && thread.joinable()) thread.join();
    return ready;
}

void QuillimoreUI::Close() {
    running.exchange(false);
    if (thread.joinable()) thread.join();
    // A host may close the editor while the button is still down: the held key would sound on
    // and the host would wait for the drag's end for ever. The editor thread has ended, so this
    // thread is now the note ring's only writer.
    if (plugin != nullptr) {
        resizing = false;
        onRelease();
    }
    plugin = nullptr;
}

void QuillimoreUI::threadFunc(InitData data, std::shared_ptr<EditorSetup> hs) {
    // The connection and the window are made before anything of this object is touched.
    std::unique_ptr<window::Connection> connection;
    std::unique_ptr<window::View> made;
    std::string failure;
    try {
        connection = window::Connection::open();
        if (connection != nullptr) made = makeView(*connection, data.parent, data.width, data.height, data.hostScale);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "an unknown error";
    }
    // A failed set-up closes its connection within Open's bound, before Open hears of it.
    if (made == nullptr) connection.reset();
    {
        std::unique_lock<std::mutex> g(hs->lock);
        if (hs->abandoned) {
            g.unlock();
            made.reset();
            connection.reset();
            g.lock();
            hs->ended = true;
            return;
        }
        if (made == nullptr) {
            if (!failure.empty()) reportFailure(failure);
            running.exchange(false);
            hs->state = EditorSetup::kFailed;
            hs->changed.notify_all();
            return;
        }
        // Open still waits: the plug-in learns the screen's scale before the host asks for the
        // editor's size.
        if (plugin != nullptr) plugin->setScreenScale(connection->scaleFactor());
        hs->state = EditorSetup::kReady;
        hs->changed.notify_all();
    }
    // From here on Open has returned with the window, and the host closes it with Close. No
    // exception leaves this thread: one that reaches here closes the editor (the host's window
    // is left empty) and is reported.
    try {
        adopt(std::move(connection), std::move(made));
        while (running.load()) {
            if (world != nullptr) tick(kFramePeriod);
        }
    } catch (const std::exception& e) {
        stopAfterFailure(e.what());
    } catch (...) {
        stopAfterFailure("an unknown error");
    }
    try {
        releaseKeyboard();
        teardown();
    } catch (...) {
        running.exchange(false);
    }
}

void QuillimoreUI::stopAfterFailure(const std::string& what) {
    running.exchange(false);
    reportFailure(what);
    // A gesture or a held key under way ends here, as when the host closes the editor.
    try {
        resizing = false;
        onRelease();
    } catch (...) {
        heldNote = -1;
        dragging = false;
    }
}

void QuillimoreUI::reportFailure(const std::string& what) {
    try {
        platform::report(platform::Severity::Error,
                         "Quillimore: the editor stopped after an error (" + what + "); close and open it again");
    } catch (...) {
    }
}

bool QuillimoreUI::setup(unsigned long parent, int width, int height) {
    std::unique_ptr<window::Connection> connection(world);
    world = nullptr;
    if (connection == nullptr) connection = window::Connection::open();
    if (connection == nullptr) return false;
    std::unique_ptr<window::View> made =
        makeView(*connection, parent, width, height, plugin != nullptr ? plugin->hostContentScale() : 0.0f);
    if (made == nullptr) return false;
    if (plugin != nullptr) plugin->setScreenScale(connection->scaleFactor());
    adopt(std::move(connection), std::move(made));
    return true;
}

void QuillimoreUI::adopt(std::unique_ptr<window::Connection> connection, std::unique_ptr<window::View> made) {
    world = connection.release();
    view = made.release();
    realise();
    view->mapPassively();
}

void QuillimoreUI::teardown() {
    if (view != nullptr) {
        unrealise();
        delete view;
        view = nullptr;
    }
    delete world;
    world = nullptr;
}

void QuillimoreUI::realise() {
    if (vg != nullptr) return;
    vg = new qlui::PanelRenderer();
    fonts = vg->fonts();
    fullBlit = true;
}

void QuillimoreUI::unrealise() {
    if (view != nullptr) view->freeImage();
    delete vg;
    vg = nullptr;  // fonts keep their values
}

void QuillimoreUI::tick(double timeout) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeout);
    followParentSize();
    if (view != nullptr && !view->isMapped()) view->mapPassively();
    for (;;) {
        window::Event e;
        while (view != nullptr && view->nextEvent(e)) QuillimoreUI_onEvent(this, e);
        if (!running.load()) return;
        if (world != nullptr && world->lost()) {
            running.exchange(false);  // the server is gone: nothing can be shown any more
            return;
        }
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0 || world == nullptr) break;
        world->wait(left);
    }
    render();
}

bool QuillimoreUI::renderFrame() {
    if (vg == nullptr || plugin == nullptr) return false;
    const float w = drawWidth;
    const float h = drawHeight;
    if (w < 2 || h < 2) return false;
    const PanelFit fit = fitPanel(w, h);
    scale = fit.scale;
    offsetX = fit.offsetX;
    offsetY = fit.offsetY;
    if (heldNote >= 0) heldTime = std::min(heldTime + heldPressure * 0.016666668f, 3.0f);
    buildState(frameState);
    frameChanged = vg->render(frameState, scale);
    if (frameChanged) hitMap = vg->hits();
    return true;
}

void QuillimoreUI::render() {
    if (!renderFrame()) return;
    if (view == nullptr) return;
    const auto& canvas = vg->canvas();
    const int pw = canvas.pixelWidth();
    const int ph = canvas.pixelHeight();
    if (pw <= 0 || ph <= 0) return;
    if (!view->hasImage() || fullBlit) {
        // A new buffer size or a window to fill again: the image follows the buffer.
        if (!view->realiseImage(pw, ph)) return;  // no drawing context: draw nothing
        fullBlit = true;
    }
    if (!fullBlit && !frameChanged) return;  // the window already shows this frame
    std::vector<window::Box>& boxes = frameBoxes;
    boxes.clear();
    if (!fullBlit) {
        for (const auto& b : canvas.repainted()) {
            if (!b.empty()) boxes.push_back({b.x0, b.y0, b.x1 - b.x0, b.y1 - b.y0});
        }
        if (boxes.empty()) return;
    }
    const int dx = static_cast<int>(std::lround(offsetX));
    const int dy = static_cast<int>(std::lround(offsetY));
    view->present(canvas.pixels(), canvas.stride(), pw, ph, dx, dy, boxes, fullBlit, kBackground);
    fullBlit = false;
}

bool QuillimoreUI::lastClickWasRecent(uint32_t ms, float x, float y) {
    const bool twice = std::fabs(x - lastClickX) < 6 && std::fabs(y - lastClickY) < 6 &&
                       static_cast<uint32_t>(ms - lastClickMs) <= 399 && lastClickMs != 0;
    lastClickMs = twice ? 0 : ms;  // the press after a double click starts a new pair
    lastClickX = x;
    lastClickY = y;
    return twice;
}

bool QuillimoreUI_onEvent(QuillimoreUI* ui, const window::Event& e) {
    if (ui == nullptr) return true;
    const float x = static_cast<float>(e.x);
    const float y = static_cast<float>(e.y);
    const bool busy = ui->dragging || ui->heldNote >= 0 || ui->resizing;
    switch (e.kind) {
        case window::Event::kConfigure:
            ui->drawWidth = ui->surfaceWidth = static_cast<float>(static_cast<uint16_t>(e.width));
            ui->drawHeight = ui->surfaceHeight = static_cast<float>(static_cast<uint16_t>(e.height));
            ui->fullBlit = true;
            break;
        case window::Event::kExpose:
            ui->fullBlit = true;  // the frame at the end of this pass shows everything
            break;
        case window::Event::kClose:
            ui->running.exchange(false);
            break;
        case window::Event::kKeyPress:
            ui->onKey(e.key, e.mods);
            break;
        case window::Event::kText:
            ui->onText(e.text);
            break;
        case window::Event::kButtonPress:
            if (e.button != 1 || busy) break;  // the click memory is left alone during a drag
            ui->onPress(x, y, ui->lastClickWasRecent(e.time, x, y));
            break;
        case window::Event::kButtonRelease:
            if (e.button == 1) ui->onRelease();
            break;
        case window::Event::kMotion:
            if (busy) {
                ui->onDrag(x, y, (e.mods & window::kModShift) != 0);
            } else {
                ui->onMotion(x, y);
            }
            break;
        default:
            break;
    }
    return true;
}

}  // namespace quillimore
