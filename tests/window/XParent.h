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
#include <functional>
#include <thread>
#include <vector>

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

// Polls `done` for up to `seconds`; true as soon as it holds.
inline bool eventually(const std::function<bool()>& done, double seconds = 5) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// Entries of a /proc folder of this process (threads: "task", descriptors: "fd").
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

}  // namespace quillimore::test
