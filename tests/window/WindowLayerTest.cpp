// Our window layer on a real X server (under a private Xvfb): the child view's identity, passive
// showing, keyboard focus taken and given back, and the translation of keys and buttons.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "tests/window/XParent.h"
#include "window/Connection.h"
#include "window/Keys.h"
#include "window/View.h"

namespace quillimore::test {
namespace {

using window::Event;

class WindowLayer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under scripts/with-xvfb.sh";
        parent = std::make_unique<XParent>(960, 660);
        ASSERT_TRUE(parent->ok());
        connection = window::Connection::open();
        ASSERT_NE(connection, nullptr);
        view = window::View::create(*connection, parent->window, 960, 660, 0x0A0C0F);
        ASSERT_NE(view, nullptr);
        view->mapPassively();
        ASSERT_TRUE(eventually([&] { return parent->children().size() == 1; }));
    }
    // The events the view reports within `seconds`.
    std::vector<Event> drain(double seconds = 0.3) {
        std::vector<Event> out;
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            Event e;
            while (view->nextEvent(e)) out.push_back(e);
            connection->wait(0.02);
        }
        return out;
    }
    std::vector<Event> only(const std::vector<Event>& all, Event::Kind kind) {
        std::vector<Event> out;
        for (const Event& e : all) {
            if (e.kind == kind) out.push_back(e);
        }
        return out;
    }
    // The server's time now: the stamp of a property change on the parent.
    Time serverTime() {
        Display* d = parent->display;
        XSelectInput(d, parent->window, PropertyChangeMask);
        const Atom stamp = XInternAtom(d, "QUILLIMORE_TEST_STAMP", False);
        XChangeProperty(d, parent->window, stamp, XA_STRING, 8, PropModeReplace, nullptr, 0);
        XEvent ev;
        XWindowEvent(d, parent->window, PropertyChangeMask, &ev);
        return ev.xproperty.time;
    }
    void key(KeySym sym, bool down) {
        XTestFakeKeyEvent(parent->display, XKeysymToKeycode(parent->display, sym), down ? True : False, CurrentTime);
    }

    std::unique_ptr<XParent> parent;
    std::unique_ptr<window::Connection> connection;
    std::unique_ptr<window::View> view;
};

TEST_F(WindowLayer, TheViewIsNamedAndEmbeddedAndShownWithoutTakingTheFocus) {
    Display* d = parent->display;
    const Window child = parent->children().at(0);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(d, child, &hint));
    EXPECT_STREQ(hint.res_class, "Quillimore");
    XFree(hint.res_name);
    XFree(hint.res_class);

    const Atom info = XInternAtom(d, "_XEMBED_INFO", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    ASSERT_EQ(XGetWindowProperty(d, child, info, 0, 2, False, info, &type, &format, &n, &after, &data), Success);
    ASSERT_EQ(n, 2u);
    const long* words = reinterpret_cast<const long*>(data);
    EXPECT_EQ(words[0], 0);  // protocol version
    EXPECT_EQ(words[1], 1);  // mapped
    XFree(data);

    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    EXPECT_NE(focus, child);
}

TEST_F(WindowLayer, TheFocusIsTakenAndGivenBackToWhoHadIt) {
    Display* d = parent->display;
    XSetInputFocus(d, parent->window, RevertToParent, CurrentTime);
    XSync(d, False);
    const Window child = parent->children().at(0);
    EXPECT_TRUE(view->grabFocus());
    Window focus = 0;
    int revert = 0;
    EXPECT_TRUE(eventually([&] {
        XGetInputFocus(d, &focus, &revert);
        return focus == child;
    }));
    view->releaseFocus();
    EXPECT_TRUE(eventually([&] {
        XGetInputFocus(d, &focus, &revert);
        return focus == parent->window;
    }));
}

// The pointer rests over the view in every phase: a key reaches the view only while the view
// holds the keyboard focus (given by the host or taken for typing); otherwise it goes up to the
// host's window, which sees it as if the view were not there.
TEST_F(WindowLayer, KeysGoToTheHostsWindowUnlessTheViewHoldsTheFocus) {
    Display* d = parent->display;
    XSelectInput(d, parent->window, KeyPressMask);
    const Window child = parent->children().at(0);
    parent->moveTo(480, 330);
    const auto hostKeys = [&] {
        int n = 0;
        XEvent ev;
        while (XCheckWindowEvent(d, parent->window, KeyPressMask, &ev)) ++n;
        return n;
    };
    enum Focus { kHostWindow, kFollowsPointer, kGivenToView, kTakenByView, kGivenBack };
    struct Phase {
        Focus focus;
        bool toView;
        const char* name;
    } phases[] = {
        {kHostWindow, false, "the host's window has the focus"},
        {kFollowsPointer, false, "the focus follows the pointer"},
        {kGivenToView, true, "the host gave the view the focus"},
        {kHostWindow, false, "the host took it back"},
        {kTakenByView, true, "the view took the focus"},
        {kGivenBack, false, "the view gave it back"},
        {kGivenToView, true, "the host gave the view the focus again"},
        {kTakenByView, true, "the view takes the focus it has"},
        {kGivenBack, true, "the view keeps the focus the host gave it"},
    };
    for (const Phase& phase : phases) {
        switch (phase.focus) {
            case kHostWindow: XSetInputFocus(d, parent->window, RevertToParent, CurrentTime); break;
            case kFollowsPointer: XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime); break;
            case kGivenToView: XSetInputFocus(d, child, RevertToParent, CurrentTime); break;
            case kTakenByView: ASSERT_TRUE(view->grabFocus()); break;
            case kGivenBack: view->releaseFocus(); break;
        }
        XSync(d, False);
        drain(0.1);  // the view sees its focus change
        hostKeys();
        key(XK_space, true);
        key(XK_space, false);
        XSync(d, False);
        int host = 0;
        std::vector<Event> got;
        EXPECT_TRUE(eventually([&] {
            host += hostKeys();
            for (const Event& e : drain(0.02)) got.push_back(e);
            return host > 0 || !only(got, Event::kKeyPress).empty();
        })) << phase.name << ": the key reached neither window";
        for (const Event& e : drain(0.05)) got.push_back(e);
        host += hostKeys();
        EXPECT_EQ(only(got, Event::kKeyPress).size(), phase.toView ? 1u : 0u) << phase.name;
        EXPECT_EQ(host, phase.toView ? 0 : 1) << phase.name;
    }
    XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSelectInput(d, parent->window, NoEventMask);
    XSync(d, False);
}

TEST_F(WindowLayer, KeysArriveAsCodesAndTextAsUtf8) {
    view->grabFocus();
    drain(0.1);
    struct Case {
        KeySym sym;
        KeySym modifier;  // held around the key, or 0
        uint32_t key;
        uint32_t mods;
        const char* text;  // null: no text event
    } cases[] = {
        {XK_BackSpace, 0, window::kKeyBackspace, 0, nullptr},
        {XK_Return, 0, window::kKeyReturn, 0, nullptr},
        {XK_KP_Enter, 0, window::kKeyReturn, 0, nullptr},
        {XK_Escape, 0, window::kKeyEscape, 0, nullptr},
        {XK_Delete, 0, window::kKeyDelete, 0, nullptr},
        {XK_Home, 0, window::kKeyHome, 0, nullptr},
        {XK_End, 0, window::kKeyEnd, 0, nullptr},
        {XK_Left, 0, window::kKeyLeft, 0, nullptr},
        {XK_Right, 0, window::kKeyRight, 0, nullptr},
        {XK_a, 0, 'a', 0, "a"},
        {XK_a, XK_Shift_L, 'A', window::kModShift, "A"},
        {XK_z, XK_Control_L, 'z', window::kModCtrl, nullptr},  // Ctrl+letter: the letter, no text
        {XK_space, 0, ' ', 0, " "},
    };
    for (const Case& c : cases) {
        if (c.modifier) key(c.modifier, true);
        key(c.sym, true);
        key(c.sym, false);
        if (c.modifier) key(c.modifier, false);
        XSync(parent->display, False);
        // Until the key and its text (when one is due) are in, then a moment for any extra.
        std::vector<Event> got;
        eventually([&] {
            for (const Event& e : drain(0.02)) got.push_back(e);
            return !only(got, Event::kKeyPress).empty() && (!c.text || !only(got, Event::kText).empty());
        });
        for (const Event& e : drain(0.05)) got.push_back(e);
        const std::vector<Event> keys = only(got, Event::kKeyPress);
        const std::vector<Event> texts = only(got, Event::kText);
        ASSERT_EQ(keys.size(), 1u) << XKeysymToString(c.sym);
        EXPECT_EQ(keys[0].key, c.key) << XKeysymToString(c.sym);
        EXPECT_EQ(keys[0].mods, c.mods) << XKeysymToString(c.sym);
        if (c.text) {
            ASSERT_EQ(texts.size(), 1u) << XKeysymToString(c.sym);
            EXPECT_STREQ(texts[0].text, c.text);
        } else {
            EXPECT_TRUE(texts.empty()) << XKeysymToString(c.sym);
        }
    }
    view->releaseFocus();
}

TEST_F(WindowLayer, TheFirstButtonPressesWithTheServersTimeAndTheWheelIsIgnored) {
    parent->moveTo(100, 200);
    drain(0.1);
    for (unsigned b : {4u, 5u}) {
        XTestFakeButtonEvent(parent->display, b, True, CurrentTime);
        XTestFakeButtonEvent(parent->display, b, False, CurrentTime);
    }
    const Time before = serverTime();
    parent->button(true);
    parent->button(false);
    const Time after = serverTime();
    const std::vector<Event> got = drain();
    const std::vector<Event> presses = only(got, Event::kButtonPress);
    const std::vector<Event> releases = only(got, Event::kButtonRelease);
    ASSERT_EQ(presses.size(), 1u);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(presses[0].button, 1u);
    EXPECT_EQ(presses[0].x, 100);
    EXPECT_EQ(presses[0].y, 200);
    // Server milliseconds, which wrap: compared by their signed distance.
    const auto notBefore = [](uint32_t later, uint32_t earlier) { return static_cast<int32_t>(later - earlier) >= 0; };
    EXPECT_TRUE(notBefore(presses[0].time, static_cast<uint32_t>(before))) << presses[0].time << " " << before;
    EXPECT_TRUE(notBefore(releases[0].time, presses[0].time)) << releases[0].time << " " << presses[0].time;
    EXPECT_TRUE(notBefore(static_cast<uint32_t>(after), releases[0].time)) << after << " " << releases[0].time;
}

// Motions are merged only while they follow one another: a motion queued after a release is
// handed after it, so a drag ends where the button went up.
TEST_F(WindowLayer, MotionsAreMergedOnlyUpToTheNextOtherEvent) {
    parent->moveTo(100, 200);
    drain(0.1);
    Display* d = parent->display;
    // One batch: the view finds all of it queued at once.
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XTestFakeMotionEvent(d, -1, 140, 200, CurrentTime);
    XTestFakeMotionEvent(d, -1, 150, 200, CurrentTime);
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    XTestFakeMotionEvent(d, -1, 300, 200, CurrentTime);
    XTestFakeMotionEvent(d, -1, 310, 200, CurrentTime);
    XSync(d, False);
    connection->sync();  // every event of the batch has reached the view's connection
    std::vector<Event> got;
    for (const Event& e : drain()) {
        if (e.kind == Event::kButtonPress || e.kind == Event::kButtonRelease || e.kind == Event::kMotion)
            got.push_back(e);
    }
    const std::vector<Event::Kind> kinds = {Event::kButtonPress, Event::kMotion, Event::kButtonRelease, Event::kMotion};
    ASSERT_EQ(got.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(got[i].kind, kinds[i]) << "event " << i;
    EXPECT_EQ(got[0].x, 100);
    EXPECT_EQ(got[1].x, 150);  // the later of the two motions before the release
    EXPECT_EQ(got[2].x, 150);
    EXPECT_EQ(got[3].x, 310);
}

TEST_F(WindowLayer, AParentDestroyedUnderTheViewClosesItWithoutEndingTheProcess) {
    XDestroyWindow(parent->display, parent->window);
    parent->window = 0;
    XSync(parent->display, False);
    const std::vector<Event> got = drain();
    EXPECT_EQ(only(got, Event::kClose).size(), 1u);
    int w = 0, h = 0;
    EXPECT_FALSE(view->size(w, h));
    view->resize(700, 500);  // requests on the dead window are answered with errors, swallowed
    view->grabFocus();
    view.reset();
    EXPECT_GT(connection->sync(), 0u);
}

// An error read with the events (of a request nobody waits on) is swallowed too.
TEST_F(WindowLayer, AnErrorArrivingWithTheEventsEndsNothing) {
    const uint32_t before = connection->errorCount();
    XMapWindow(connection->display(), 0x7FFFFF01ul);  // no such window
    XFlush(connection->display());
    EXPECT_TRUE(eventually([&] {
        drain(0.02);
        return connection->errorCount() > before;
    }));
}

// The thread count the life-cycle tests compare: a thread counts while it runs and never once
// joined, however soon after the join it is looked at.
TEST(LiveThreads, ARunningThreadCountsAndAJoinedOneNeverDoes) {
    const int base = liveThreads();
    ASSERT_GE(base, 1);
    for (int round = 0; round < 2000; ++round) {
        std::promise<void> go;
        std::thread t([ready = go.get_future()] { ready.wait(); });
        const int running = liveThreads();
        go.set_value();
        t.join();
        const int joined = liveThreads();
        ASSERT_EQ(running, base + 1) << "round " << round;
        ASSERT_EQ(joined, base) << "round " << round;
    }
}

TEST(ScaleFactor, XftDpiOverNinetySix) {
    struct Case {
        const char* resources;
        float scale;
    } cases[] = {
        {nullptr, 1},
        {"", 1},
        {"Xft.dpi:\t144\n", 1.5f},
        {"Xcursor.size:\t24\nXft.dpi:\t192\nXft.hinting:\t1\n", 2},
        {"Xft.dpi: 96", 1},
        {"Xft.dpi:\tlots\n", 1},
        {"Xft.dpi:\t0\n", 1},
        {"MyXft.dpi:\t144\n", 1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(window::scaleFactorFromResources(c.resources), c.scale) << (c.resources ? c.resources : "null");
    }
}

}  // namespace
}  // namespace quillimore::test
