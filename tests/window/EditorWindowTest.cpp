// The editor in a real X window (run under a private Xvfb): what the window shows, following the
// host's window, the resize grip under real pointer input, and a clean life cycle.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "editor/EditorInstall.h"
#include "editor/QuillimoreUI.h"
#include "panel/PanelRenderer.h"
#include "platform/Report.h"
#include "tests/editor/EditorFixture.h"
#include "tests/window/XParent.h"
#include "tools/editor-shot/PrivateXServer.h"

namespace quillimore::test {
namespace {

constexpr uint32_t kLetterbox = 0x0A0C0F;

// A listening socket in the abstract namespace where Xlib looks for display :number; -1 when that
// display is taken.
int listenAsDisplay(int number) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A display that passes one client's traffic on to the real server (the one DISPLAY named when
// it was made) until the client asks for a window: from then on the server's answers are held
// back, as from a server that stops answering, until release().
class StallingDisplay {
public:
    explicit StallingDisplay(int number) : number_(number) {
        const char* real = std::getenv("DISPLAY");
        if (real == nullptr || real[0] != ':') return;
        realNumber_ = std::atoi(real + 1);
        listener_ = listenAsDisplay(number);
        if (listener_ >= 0) pump_ = std::thread([this] { run(); });
    }
    ~StallingDisplay() {
        stop_ = true;
        release();
        if (pump_.joinable()) pump_.join();
        if (listener_ >= 0) ::close(listener_);
    }
    bool ok() const { return listener_ >= 0; }
    std::string name() const { return ":" + std::to_string(number_); }
    bool stalled() const { return stalled_.load(); }
    void release() { released_ = true; }

private:
    static int connectToDisplay(int number) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
        std::memcpy(addr.sun_path + 1, name.data(), name.size());
        const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0) return fd;
        std::memcpy(addr.sun_path, name.data(), name.size());  // the file of the same name
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr),
                      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size() + 1)) == 0)
            return fd;
        ::close(fd);
        return -1;
    }
    // Reads the client's requests from `pending` (the connection set-up first), stalling at the
    // first CreateWindow (opcode 1). Little-endian clients only, as ours are here.
    void scan() {
        for (;;) {
            const size_t have = pending_.size() - scanned_;
            const uint8_t* p = pending_.data() + scanned_;
            if (!setupSeen_) {
                if (have < 12) return;
                const size_t name = (p[6] | p[7] << 8), data = (p[8] | p[9] << 8);
                const size_t total = 12 + (name + 3) / 4 * 4 + (data + 3) / 4 * 4;
                if (have < total) return;
                scanned_ += total;
                setupSeen_ = true;
                continue;
            }
            if (have < 4) return;
            size_t words = p[2] | p[3] << 8;
            if (words == 0) {  // a big request: the length follows
                if (have < 8) return;
                words = p[4] | p[5] << 8 | p[6] << 16 | static_cast<size_t>(p[7]) << 24;
            }
            if (p[0] == 1) stalled_ = true;
            if (have < words * 4) return;
            scanned_ += words * 4;
        }
    }
    void run() {
        int client = -1, server = -1;
        while (!stop_) {
            if (client < 0) {
                pollfd l{listener_, POLLIN, 0};
                if (::poll(&l, 1, 20) <= 0) continue;
                client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                server = connectToDisplay(realNumber_);
                if (server < 0) break;
                continue;
            }
            const bool hold = stalled_ && !released_;
            pollfd f[2] = {{client, POLLIN, 0}, {server, static_cast<short>(hold ? 0 : POLLIN), 0}};
            if (::poll(f, 2, 20) <= 0) continue;
            uint8_t buf[65536];
            if (f[0].revents & (POLLIN | POLLHUP)) {
                const ssize_t n = ::read(client, buf, sizeof buf);
                if (n <= 0) break;
                pending_.insert(pending_.end(), buf, buf + n);
                scan();
                if (::write(server, buf, static_cast<size_t>(n)) != n) break;
            }
            if (!hold && (f[1].revents & (POLLIN | POLLHUP))) {
                const ssize_t n = ::read(server, buf, sizeof buf);
                if (n <= 0) break;
                if (::write(client, buf, static_cast<size_t>(n)) != n) break;
            }
        }
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }

    int number_;
    int realNumber_ = -1;
    int listener_ = -1;
    std::thread pump_;
    std::atomic<bool> stop_{false}, stalled_{false}, released_{false};
    std::vector<uint8_t> pending_;
    size_t scanned_ = 0;
    bool setupSeen_ = false;
};

// The failure report's messages, caught instead of written to standard error.
std::mutex gReportLock;
std::vector<std::string> gReports;
void keepReport(platform::Severity severity, const char* message) {
    std::lock_guard<std::mutex> g(gReportLock);
    if (severity == platform::Severity::Error) gReports.emplace_back(message);
}

// An instance whose every parameter change from the editor fails with an exception, once armed.
class FailingPlug : public TestPlug {
public:
    using TestPlug::TestPlug;
    void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override {
        if (source == iplug::kUI && fail.load()) throw std::runtime_error("no room for the value");
        TestPlug::OnParamChange(paramIdx, source, sampleOffset);
    }
    std::atomic<bool> fail{false};
};

class EditorWindow : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-xvfb.sh";
        baseThreads = liveThreads();
    }
    // The pixel a headless editor of an instance with the same settings draws at a window point.
    static uint32_t reference(QuillimoreUI& headless, int x, int y) {
        const auto& c = headless.vg->canvas();
        const int px = x - static_cast<int>(headless.offsetX), py = y - static_cast<int>(headless.offsetY);
        if (px < 0 || py < 0 || px >= c.pixelWidth() || py >= c.pixelHeight()) return kLetterbox;
        uint32_t word = 0;
        std::memcpy(&word, c.pixels() + static_cast<size_t>(py) * static_cast<size_t>(c.stride()) + static_cast<size_t>(px) * 4, 4);
        return word & 0xFFFFFFu;
    }
    int baseThreads = 0;
};

TEST_F(EditorWindow, TheWindowShowsThePanelLetterboxedAndFollowsItsParent) {
    XParent parent(1920, 660);
    ASSERT_TRUE(parent.ok());
    TestPlug& plug = makePlug();
    // The reference first: making it marks the tour seen, which the window's editor reads at
    // its first frame (else a welcome card lies over its panel).
    QuillimoreUI& headless = makeEditor();
    headless.drawWidth = 1920;
    headless.drawHeight = 660;
    ASSERT_TRUE(headless.renderFrame());
    QuillimoreUI ui;
    ASSERT_TRUE(ui.Open(reinterpret_cast<unsigned long>(parent.handle()), 960, 660, plug));

    // The view takes the parent's size, the panel sits in its middle at scale 1.
    ASSERT_TRUE(eventually([&] { return parent.pixel(10, 330) == kLetterbox && parent.pixel(1910, 330) == kLetterbox; }));
    // The panel's pixels where a headless frame has them (the view shows the letterbox colour
    // before its first frame, so the panel itself is what is waited for).
    int same = 0, total = 0;
    const bool shown = eventually([&] {
        same = total = 0;
        for (int y = 5; y < 660; y += 50) {
            for (int x = 485; x < 1440; x += 60) {
                ++total;
                same += parent.pixel(x, y) == reference(headless, x, y) ? 1 : 0;
            }
        }
        return same * 10 >= total * 9;
    });
    EXPECT_TRUE(shown) << same << " of " << total << " probes show the panel's pixel";

    // The host makes its window taller: the panel is letterboxed above and below instead.
    parent.resize(960, 1000);
    int w = 0, h = 0;
    EXPECT_TRUE(eventually([&] { return parent.childSize(w, h) && w == 960 && h == 1000; })) << w << "x" << h;
    EXPECT_TRUE(eventually([&] { return parent.pixel(480, 20) == kLetterbox && parent.pixel(480, 980) == kLetterbox; }));
    EXPECT_TRUE(eventually([&] { return parent.pixel(480, 500) != kLetterbox; }));
    ui.Close();
    EXPECT_TRUE(parent.children().empty());
}

// A host window of another depth than the screen's (32 bits with alpha) still shows the panel.
TEST_F(EditorWindow, AParentWithAnotherVisualStillShowsThePanel) {
    XParent parent(1920, 660, 32);
    ASSERT_TRUE(parent.ok());
    TestPlug& plug = makePlug();
    QuillimoreUI ui;
    ASSERT_TRUE(ui.Open(parent.window, 960, 660, plug));
    EXPECT_TRUE(eventually([&] {
        const uint32_t inside = parent.pixel(960, 330);
        return parent.pixel(10, 330) == kLetterbox && inside != kLetterbox && inside != 0x123456;
    }));
    ui.Close();
}

TEST_F(EditorWindow, TheGripUnderThePointerChangesTheStoredSize) {
    XParent parent(960, 660);
    ASSERT_TRUE(parent.ok());
    TestPlug& plug = makePlug();
    QuillimoreUI& headless = makeEditor();
    ASSERT_TRUE(headless.renderFrame());
    const qlui::Hit* grip = nullptr;
    for (const qlui::Hit& hit : headless.hitMap.items) {
        if (hit.ctrl == QuillimoreUI::Ctrl::ResizeGrip) grip = &hit;
    }
    ASSERT_NE(grip, nullptr);
    const int gx = static_cast<int>(grip->rect.x + grip->rect.w / 2);
    const int gy = static_cast<int>(grip->rect.y + grip->rect.h / 2);

    QuillimoreUI ui;
    ASSERT_TRUE(ui.Open(reinterpret_cast<unsigned long>(parent.handle()), 960, 660, plug));
    // The grip shows: a frame was drawn, so its hits are known.
    ASSERT_TRUE(eventually([&] { return parent.pixel(gx, gy) == reference(headless, gx, gy); }));
    // The server hands the editor the press before the motions, so nothing is waited for
    // between them; the window itself grows under the pointer.
    parent.moveTo(gx, gy);
    parent.button(true);
    for (int step = 1; step <= 8; ++step) {
        parent.moveTo(gx + 30 * step, gy);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int w = 0, h = 0;
    EXPECT_TRUE(eventually([&] { return parent.childSize(w, h) && w == 1200 && h == 825; })) << w << "x" << h;
    // The release lets the grip go and keeps the size it chose (the editor thread stores the
    // width, then the height: both are waited for); the view follows its parent again, which
    // has not been given that size yet. Until it has, the view still holds the grip's size, so
    // the parent's resize below would otherwise be checked against what the drag left.
    parent.button(false);
    EXPECT_TRUE(eventually([&] { return plug.editorWidth.load() == 1200 && plug.editorHeight.load() == 825; }))
        << plug.editorWidth.load() << "x" << plug.editorHeight.load();
    EXPECT_TRUE(eventually([&] { return parent.childSize(w, h) && w == 960 && h == 660; })) << w << "x" << h;
    // The host gives that size; later motion changes no size.
    parent.resize(1200, 825);
    EXPECT_TRUE(eventually([&] { return parent.childSize(w, h) && w == 1200 && h == 825; })) << w << "x" << h;
    parent.moveTo(gx - 200, gy - 5);  // over the view: a held grip would shrink it to 760 wide
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(plug.editorWidth.load(), 1200);
    EXPECT_EQ(plug.editorHeight.load(), 825);
    EXPECT_TRUE(parent.childSize(w, h) && w == 1200 && h == 825) << w << "x" << h;
    ui.Close();
}

// Motion queued behind the release of a knob drag does not move the knob: the drag ends at the
// value where the button went up.
TEST_F(EditorWindow, AKnobDragEndsAtTheValueOfItsRelease) {
    XParent parent(960, 660);
    ASSERT_TRUE(parent.ok());
    TestPlug& plug = makePlug();
    // The same drag on a headless editor of another instance gives the value to expect.
    QuillimoreUI& headless = makeEditor();
    const auto knob = find(Ctrl::Param, kCutoff);
    ASSERT_TRUE(knob.has_value());
    const auto [fx, fy] = at(*knob);
    const int kx = static_cast<int>(fx), ky = static_cast<int>(fy);
    const double start = plug.GetParam(kCutoff)->GetNormalized();
    headless.onPress(static_cast<float>(kx), static_cast<float>(ky), false);
    headless.onDrag(static_cast<float>(kx), static_cast<float>(ky - 40), false);
    headless.onRelease();
    const double expected = headless.plugin->GetParam(kCutoff)->GetNormalized();
    ASSERT_GT(expected, start + 0.1);
    ASSERT_LT(expected, 0.9);  // the motion after the release would go further, to the top

    QuillimoreUI ui;
    ASSERT_TRUE(ui.Open(parent.window, 960, 660, plug));
    ASSERT_TRUE(eventually([&] { return parent.pixel(kx, ky) == reference(headless, kx, ky); }));
    parent.moveTo(kx, ky);
    {
        // The editor thread waits for the instance's mutex in its next frame while the whole
        // batch reaches its connection: it then finds the release with motion queued on both
        // sides of it.
        std::lock_guard<std::mutex> hold(plug.mutex);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        XTestFakeButtonEvent(parent.display, 1, True, CurrentTime);
        XTestFakeMotionEvent(parent.display, -1, kx, ky - 20, CurrentTime);
        XTestFakeMotionEvent(parent.display, -1, kx, ky - 40, CurrentTime);
        XTestFakeButtonEvent(parent.display, 1, False, CurrentTime);
        XTestFakeMotionEvent(parent.display, -1, kx, ky - 150, CurrentTime);
        XTestFakeMotionEvent(parent.display, -1, kx, ky - 160, CurrentTime);
        XSync(parent.display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(eventually([&] { return std::abs(plug.GetParam(kCutoff)->GetNormalized() - expected) < 1e-6; }))
        << plug.GetParam(kCutoff)->GetNormalized() << " for " << expected;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_NEAR(plug.GetParam(kCutoff)->GetNormalized(), expected, 1e-6);
    ui.Close();
}

TEST_F(EditorWindow, OpeningAndClosingLeavesNoThreadDescriptorOrWindow) {
    XParent parent(960, 660);
    ASSERT_TRUE(parent.ok());
    TestPlug& plug = makePlug();
    TestPlug& other = makePlug();
    {
        // The first editor in a process loads what stays loaded (fonts, the input method's
        // tables); count descriptors from after it.
        QuillimoreUI warm;
        ASSERT_TRUE(warm.Open(reinterpret_cast<unsigned long>(parent.handle()), 960, 660, plug));
    }
    const int fds = procEntries("/proc/self/fd");
    for (int round = 0; round < 10; ++round) {
        QuillimoreUI a, b;
        ASSERT_TRUE(a.Open(reinterpret_cast<unsigned long>(parent.handle()), 960, 660, plug));
        ASSERT_TRUE(b.Open(reinterpret_cast<unsigned long>(parent.handle()), 960, 660, other));
        EXPECT_EQ(parent.children().size(), 2u);
        a.Close();
        b.Close();
    }
    EXPECT_TRUE(parent.children().empty());
    EXPECT_EQ(liveThreads(), baseThreads);
    EXPECT_EQ(procEntries("/proc/self/fd"), fds);
}

TEST_F(EditorWindow, DestroyingTheInstanceClosesItsOpenEditor) {
    XParent parent(960, 660);
    ASSERT_TRUE(parent.ok());
    installEditorHooks();
    TestPlug& plug = makePlug();
    ASSERT_EQ(plug.OpenWindow(parent.handle()), parent.handle());
    EXPECT_EQ(parent.children().size(), 1u);
    plugs.clear();
    EXPECT_TRUE(parent.children().empty());
    EXPECT_EQ(liveThreads(), baseThreads);
}

// A host that destroys its window before closing the editor: the view goes with it, the loop
// ends by itself, and closing afterwards still joins; the X errors this causes end nothing.
TEST_F(EditorWindow, AWindowDestroyedUnderTheEditorEndsItsLoop) {
    auto parent = std::make_unique<XParent>(960, 660);
    ASSERT_TRUE(parent->ok());
    TestPlug& plug = makePlug();
    QuillimoreUI ui;
    ASSERT_TRUE(ui.Open(parent->window, 960, 660, plug));
    EXPECT_TRUE(ui.running.load());
    XDestroyWindow(parent->display, parent->window);
    parent->window = 0;
    XSync(parent->display, False);
    EXPECT_TRUE(eventually([&] { return !ui.running.load(); }));
    ui.Close();
    EXPECT_EQ(ui.plugin, nullptr);
    EXPECT_EQ(liveThreads(), baseThreads);
}

// Opening an editor that is already open changes nothing.
TEST_F(EditorWindow, OpeningTwiceKeepsTheFirstOpening) {
    XParent parent(960, 660);
    ASSERT_TRUE(parent.ok());
    TestPlug& plug = makePlug();
    TestPlug& other = makePlug();
    QuillimoreUI ui;
    ASSERT_TRUE(ui.Open(parent.window, 960, 660, plug));
    EXPECT_TRUE(ui.Open(parent.window, 960, 660, other));
    EXPECT_EQ(ui.plugin, &plug);
    EXPECT_EQ(parent.children().size(), 1u);
    ui.Close();
    ui.Close();  // a second Close is harmless
}

// The host opens the editor again without closing it: the old editor goes, one new one comes.
TEST_F(EditorWindow, TheInstanceReplacesAnOpenEditorWhenOpenedAgain) {
    XParent parent(960, 660);
    ASSERT_TRUE(parent.ok());
    installEditorHooks();
    TestPlug& plug = makePlug();
    ASSERT_EQ(plug.OpenWindow(parent.handle()), parent.handle());
    ASSERT_EQ(plug.OpenWindow(parent.handle()), parent.handle());
    EXPECT_NE(plug.editor, nullptr);
    EXPECT_EQ(parent.children().size(), 1u);
    EXPECT_EQ(liveThreads(), baseThreads + 1);
    plug.CloseWindow();
    EXPECT_TRUE(parent.children().empty());
    EXPECT_EQ(liveThreads(), baseThreads);
}

// The X server goes away under an open editor in a host whose process-wide Xlib handler lets
// the process live on: the editor stops by itself instead of spinning on the dead connection.
int keepGoing(Display*) { return 0; }

TEST_F(EditorWindow, AServerThatGoesAwayStopsTheEditor) {
    const XIOErrorHandler before = XSetIOErrorHandler(&keepGoing);
    TestPlug& plug = makePlug();
    QuillimoreUI ui;
    {
        tools::PrivateXServer server;  // a server of this test's own; DISPLAY names it meanwhile
        std::string error;
        ASSERT_TRUE(server.start(1024, 768, error)) << error;
        ASSERT_TRUE(ui.Open(0, 960, 660, plug));  // a top-level window on that server
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(eventually([&] { return !ui.running.load(); }));
    ui.Close();
    XSetIOErrorHandler(before);
    EXPECT_EQ(liveThreads(), baseThreads);
}

// A display that takes the connection and never answers (a hung or far server): opening fails
// after its bounded wait, and the thread it let go is joined once its connection fails.
TEST_F(EditorWindow, ADisplayThatNeverAnswersFailsOpeningWithinItsBound) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    static constexpr char kName[] = "/tmp/.X11-unix/X97";  // in the abstract namespace
    std::memcpy(addr.sun_path + 1, kName, sizeof kName - 1);
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + sizeof kName);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        GTEST_SKIP() << "display :97 is taken";
    }
    const std::string kept = std::getenv("DISPLAY");
    ::setenv("DISPLAY", ":97", 1);
    TestPlug& plug = makePlug();
    {
        QuillimoreUI ui;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ui.Open(1, 960, 660, plug));
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_GE(waited, std::chrono::milliseconds(1900));
        EXPECT_LT(waited, std::chrono::seconds(4));
        EXPECT_FALSE(ui.running.load());
    }  // the editor object is gone; its thread still waits for the server
    ::setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(QuillimoreUI::reapLetGoThreads(), 1u);
    const int pending = ::accept(fd, nullptr, nullptr);
    if (pending >= 0) ::close(pending);
    ::close(fd);
    EXPECT_TRUE(eventually([&] { return QuillimoreUI::reapLetGoThreads() == 0; }));
    EXPECT_EQ(liveThreads(), baseThreads);
}

// An exception on the editor thread (here from the instance, during a knob drag) ends neither
// the thread nor the host: the editor stops, frees its window, ends the drag's gesture and
// says so through the failure report; the host's close afterwards joins as usual.
TEST_F(EditorWindow, AnExceptionOnTheEditorThreadClosesTheEditorAndIsReported) {
    XParent parent(960, 660);
    ASSERT_TRUE(parent.ok());
    QuillimoreUI& headless = makeEditor();
    ASSERT_TRUE(headless.renderFrame());
    const qlui::Hit* knob = nullptr;
    for (const qlui::Hit& hit : headless.hitMap.items) {
        if (hit.ctrl == QuillimoreUI::Ctrl::Param && hit.drag) knob = &hit;
    }
    ASSERT_NE(knob, nullptr);
    const int kx = static_cast<int>(knob->rect.x + knob->rect.w / 2);
    const int ky = static_cast<int>(knob->rect.y + knob->rect.h / 2);

    FailingPlug plug(folder.string(), region);
    plug.SetSampleRate(48000);
    plug.SetBlockSize(512);
    plug.OnReset();
    {
        std::lock_guard<std::mutex> g(gReportLock);
        gReports.clear();
    }
    platform::setReportSink(&keepReport);
    // The undo history is the editor thread's while it runs: read before it starts.
    const size_t stepsBefore = plug.undoHistory.undoCount();
    QuillimoreUI ui;
    ASSERT_TRUE(ui.Open(parent.window, 960, 660, plug));
    ASSERT_TRUE(eventually([&] { return parent.pixel(kx, ky) == reference(headless, kx, ky); }));
    plug.fail = true;
    parent.moveTo(kx, ky);
    // The server keeps the order: the press begins the drag before the motion moves the knob.
    parent.button(true);
    parent.moveTo(kx, ky - 40);
    EXPECT_TRUE(eventually([&] { return !ui.running.load(); }));
    EXPECT_TRUE(eventually([&] { return parent.children().empty(); }));
    // The editor thread ends the drag's gesture itself: the host hears its end before it closes
    // the editor (the close would end a gesture left open).
    const int param = knob->index;
    bool begun = false, ended = false;
    EXPECT_TRUE(eventually([&] {
        iplug::EditorRequest r;
        while (plug.editorRequests().pop(r)) {
            if (r.paramIdx != param) continue;
            if (r.kind == iplug::EditorRequest::kBeginEdit) begun = true;
            if (r.kind == iplug::EditorRequest::kEndEdit) ended = begun;
        }
        return ended;
    })) << "begun: " << begun;
    parent.button(false);
    ui.Close();
    platform::setReportSink(nullptr);
    EXPECT_FALSE(ui.dragging);
    EXPECT_EQ(plug.undoHistory.undoCount(), stepsBefore + 1) << "the drag's undo step is closed";
    {
        std::lock_guard<std::mutex> g(gReportLock);
        ASSERT_EQ(gReports.size(), 1u);
        EXPECT_NE(gReports[0].find("no room for the value"), std::string::npos) << gReports[0];
    }
    EXPECT_EQ(liveThreads(), baseThreads);
}

// A server that answers the connection but stops answering once the editor asks for its window:
// Open gives up within its one bound all the same, and the thread it let go, once the server
// answers again, frees what it made without touching the editor object, which is gone by then.
TEST_F(EditorWindow, AServerThatStopsAnsweringDuringTheSetUpFailsOpeningWithinItsBound) {
    XParent parent(960, 660);
    ASSERT_TRUE(parent.ok());
    StallingDisplay stalling(96);
    if (!stalling.ok()) GTEST_SKIP() << "display :96 is taken";
    const std::string kept = std::getenv("DISPLAY");
    ::setenv("DISPLAY", stalling.name().c_str(), 1);
    TestPlug& plug = makePlug();
    {
        auto ui = std::make_unique<QuillimoreUI>();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ui->Open(parent.window, 960, 660, plug));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(4));
        EXPECT_TRUE(stalling.stalled());
        EXPECT_FALSE(ui->running.load());
    }
    ::setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(QuillimoreUI::reapLetGoThreads(), 1u);
    stalling.release();
    EXPECT_TRUE(eventually([&] { return QuillimoreUI::reapLetGoThreads() == 0; }));
    EXPECT_TRUE(eventually([&] { return parent.children().empty(); }));
    EXPECT_TRUE(eventually([&] { return liveThreads() == baseThreads; }));  // the display's own thread too
}

TEST_F(EditorWindow, AParentThatDoesNotExistOpensNothing) {
    TestPlug& plug = makePlug();
    QuillimoreUI ui;
    EXPECT_FALSE(ui.Open(0x7FFFFF01ul, 960, 660, plug));
    EXPECT_FALSE(ui.running.load());
    ui.Close();
    EXPECT_EQ(ui.plugin, nullptr);
    EXPECT_EQ(liveThreads(), baseThreads);
}

TEST_F(EditorWindow, WithoutAReachableDisplayOpeningFailsAtOnce) {
    const std::string kept = std::getenv("DISPLAY");
    TestPlug& plug = makePlug();
    for (const char* display : {static_cast<const char*>(nullptr), "", ":9999"}) {
        if (display) {
            ::setenv("DISPLAY", display, 1);
        } else {
            ::unsetenv("DISPLAY");
        }
        QuillimoreUI ui;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(ui.Open(1, 960, 660, plug)) << (display ? display : "(unset)");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_FALSE(ui.running.load());
    }
    ::setenv("DISPLAY", kept.c_str(), 1);
    EXPECT_EQ(liveThreads(), baseThreads);
}

}  // namespace
}  // namespace quillimore::test
