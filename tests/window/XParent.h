// XParent: a host's window for the editor, made on a connection of the test's own: mapped at the
// screen's top left, read back pixel by pixel, resized, and driven with real pointer input
// (XTest), as a host and a user would.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <dirent.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/WaitUntil.h"

namespace quillimore::test {

class XParent {
public:
    // depth 32: the window takes a 32-bit visual with alpha, as some hosts' windows have.
    XParent(int width, int height, int depth = 0) {
        display = XOpenDisplay(nullptr);
        if (display == nullptr) return;
        XSetWindowAttributes a{};
        a.background_pixel = 0x123456;  // a colour neither the panel nor its letterbox uses
        a.override_redirect = True;     // exactly where asked, with no window manager to ask
        unsigned long mask = CWBackPixel | CWOverrideRedirect;
        Visual* visual = CopyFromParent;
        int windowDepth = CopyFromParent;
        XVisualInfo info{};
        if (depth == 32 && XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &info)) {
            visual = info.visual;
            windowDepth = 32;
            a.colormap = XCreateColormap(display, DefaultRootWindow(display), visual, AllocNone);
            a.border_pixel = 0;
            a.background_pixel = 0xFF123456;
            mask |= CWColormap | CWBorderPixel;
        }
        window = XCreateWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, windowDepth, InputOutput, visual, mask, &a);
        XMapWindow(display, window);
        XSync(display, False);
    }
    ~XParent() {
        if (display == nullptr) return;
        if (window != 0) XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    XParent(const XParent&) = delete;
    XParent& operator=(const XParent&) = delete;

    bool ok() const { return display != nullptr && window != 0; }
    void* handle() const { return reinterpret_cast<void*>(window); }

    // 0xRRGGBB of one pixel of the window as the screen shows it (the editor's view included).
    uint32_t pixel(int x, int y) {
        XSync(display, False);
        XImage* img = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
        if (img == nullptr) return 0xFFFFFFFFu;
        const uint32_t p = static_cast<uint32_t>(XGetPixel(img, 0, 0)) & 0xFFFFFFu;
        XDestroyImage(img);
        return p;
    }
    void resize(int width, int height) {
        XResizeWindow(display, window, static_cast<unsigned>(width), static_cast<unsigned>(height));
        XSync(display, False);
    }
    std::vector<Window> children() {
        Window root = 0, parent = 0, *kids = nullptr;
        unsigned int n = 0;
        std::vector<Window> out;
        XSync(display, False);
        if (XQueryTree(display, window, &root, &parent, &kids, &n)) {
            out.assign(kids, kids + n);
            if (kids != nullptr) XFree(kids);
        }
        return out;
    }
    bool childSize(int& w, int& h) {
        const std::vector<Window> kids = children();
        if (kids.size() != 1) return false;
        Window root = 0;
        int x = 0, y = 0;
        unsigned int uw = 0, uh = 0, border = 0, depth = 0;
        if (!XGetGeometry(display, kids[0], &root, &x, &y, &uw, &uh, &border, &depth)) return false;
        w = static_cast<int>(uw);
        h = static_cast<int>(uh);
        return true;
    }
    // Real pointer input at window coordinates (the window sits at the screen's origin).
    void moveTo(int x, int y) {
        XTestFakeMotionEvent(display, -1, x, y, CurrentTime);
        XSync(display, False);
    }
    void button(bool down) {
        XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
        XSync(display, False);
    }

    Display* display = nullptr;
    Window window = 0;
};

// Polls `done` until it holds (true) or `limit` has passed (false), with the tests' shared
// patience for a loaded machine, where the editor thread and the X server may wait long for a
// core.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = kPatience) {
    return waitUntil(done, limit, std::chrono::milliseconds(10));
}

// Entries of a /proc folder of this process (descriptors: "fd").
inline int procEntries(const char* folder) {
    DIR* d = opendir(folder);
    if (d == nullptr) return -1;
    int n = 0;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] != '.') ++n;
    }
    closedir(d);
    return n;
}

// This process's threads that are not ending. A joined thread is still listed in /proc for a
// moment: the kernel wakes the joiner before it has finished the thread's exit, and under load
// that moment can be long. Such a thread already carries the kernel's exiting flag in the ninth
// field of its stat line, so it is left out here rather than waited for.
inline std::set<int> liveThreadIdsOnce() {
    constexpr unsigned long kExiting = 0x4;  // PF_EXITING
    std::set<int> ids;
    DIR* d = opendir("/proc/self/task");
    if (d == nullptr) return ids;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + e->d_name + "/stat";
        FILE* f = std::fopen(path.c_str(), "r");
        if (f == nullptr) continue;  // gone since the listing
        char line[1024] = {};
        const size_t got = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        if (got == 0) continue;  // gone since it was opened
        // "tid (name) state ppid pgrp session tty tpgid flags ...": the name may hold anything.
        const char* close = std::strrchr(line, ')');
        char state = 0;
        unsigned long flags = 0;
        if (close == nullptr || std::sscanf(close + 1, " %c %*d %*d %*d %*d %*d %lu", &state, &flags) != 2) {
            ids.insert(std::atoi(e->d_name));  // a line of another form: counted, so nothing hides
            continue;
        }
        if ((flags & kExiting) == 0) ids.insert(std::atoi(e->d_name));
    }
    closedir(d);
    return ids;
}
// A listing of /proc/self/task can end early when a thread leaves the list while it is read
// (the kernel goes on from the entry it stopped at, which is gone): it is read again until two
// listings agree.
inline std::set<int> liveThreadIds() {
    std::set<int> last = liveThreadIdsOnce();
    for (int tries = 0; tries < 100; ++tries) {
        std::set<int> now = liveThreadIdsOnce();
        if (now == last) break;
        last = std::move(now);
    }
    return last;
}
inline int liveThreads() { return static_cast<int>(liveThreadIds().size()); }

// The live threads that were not live in `before`: what a piece of work left running. Unlike
// a count, a thread of `before` that ended meanwhile (a module's idle worker winding down)
// hides nothing here.
inline std::vector<int> threadsSince(const std::set<int>& before) {
    std::vector<int> started;
    for (int id : liveThreadIds()) {
        if (before.count(id) == 0) started.push_back(id);
    }
    return started;
}

}  // namespace quillimore::test
