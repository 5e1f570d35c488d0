// HostWindow: an Xlib window for an editor, read back with XGetImage and written with Cairo.
#include "tools/editor-shot/HostWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace quillimore::tools {
namespace {

// grab compares pixels against this value to tell whether anything has drawn over the window's
// background.
constexpr unsigned long kUntouched = 0x123456;  // the host window's own colour

Display* asDisplay(void* d) { return static_cast<Display*>(d); }

// The window's pixels as 0xRRGGBB words; empty when it cannot be read.
std::vector<uint32_t> grab(Display* d, Window w, int width, int height) {
    // XSync waits until the server has handled every request so far, so the read-back shows what
    // has been drawn up to now.
    XSync(d, False);
    XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (img == nullptr) return {};
    std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The mask keeps the 24 colour bits and drops any higher bits the pixel value may
            // carry.
            out[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                static_cast<uint32_t>(XGetPixel(img, x, y)) & 0xFFFFFFu;
        }
    }
    XDestroyImage(img);
    return out;
}

}  // namespace

// Example: "1200x825" has its x at 4 and only digits on both sides, so width is 1200 and height is
// 825. "x600", "800x", "8x8x8" and "+8x8" all fail the first two checks.
bool parseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != x && (text[i] < '0' || text[i] > '9')) return false;
    }
    // At most five digits a side keeps atoi within int before the 1..8192 range is checked.
    if (x > 5 || text.size() - x - 1 > 5) return false;
    width = std::atoi(text.substr(0, x).c_str());
    height = std::atoi(text.substr(x + 1).c_str());
    return width >= 1 && width <= 8192 && height >= 1 && height <= 8192;
}

std::optional<PictureRequest> pictureRequest(const cli::Tool& tool, const cli::CommandLine& line, const char* noun,
                                             int& exitStatus) {
    PictureRequest r;
    const std::string* module = tool.commandFile(line, noun, exitStatus);
    if (module == nullptr) return std::nullopt;
    r.module = *module;
    const std::string* png = line.value("--png");
    if (png == nullptr || png->empty()) {
        exitStatus = tool.usageError("editor needs --png FILE");
        return std::nullopt;
    }
    r.png = *png;
    // --size is optional; when it is absent, r keeps its 960x660 defaults.
    if (const std::string* size = line.value("--size"); size && !parseSize(*size, r.width, r.height)) {
        exitStatus = tool.usageError("--size wants WxH, for example 1200x825");
        return std::nullopt;
    }
    return r;
}

// display_ stays null when open failed, so only an opened display is closed, and its window is
// destroyed first.
HostWindow::~HostWindow() {
    if (display_ == nullptr) return;
    if (window_ != 0) XDestroyWindow(asDisplay(display_), window_);
    XCloseDisplay(asDisplay(display_));
}

bool HostWindow::open(int width, int height, std::string& error) {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) {
        error = "cannot open the X display";
        return false;
    }
    display_ = d;
    XSetWindowAttributes a{};
    a.background_pixel = kUntouched;
    // Override-redirect keeps a window manager from moving or decorating the window, so it stays
    // at 0,0 with exactly the asked size.
    a.override_redirect = True;
    window_ = XCreateWindow(d, DefaultRootWindow(d), 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect, &a);
    // Synced after mapping so the window exists on the server before id() is handed to an editor.
    XMapWindow(d, window_);
    XSync(d, False);
    width_ = width;
    height_ = height;
    return true;
}

bool HostWindow::writePng(const std::string& path, double seconds, std::string& error) {
    Display* d = asDisplay(display_);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::vector<uint32_t> last;
    bool settled = false;
    while (std::chrono::steady_clock::now() < end) {
        // Grabs every 150 ms, so a 5-second limit allows about 33 grabs.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        std::vector<uint32_t> now = grab(d, window_, width_, height_);
        // Drawn means the pixel near the middle no longer has the background colour. For 960x660
        // it reads index 316800 + 480, which is row 330, column 480.
        const bool drawn = !now.empty() && now[now.size() / 2 + static_cast<size_t>(width_) / 2] != kUntouched;
        // Settled needs two grabs in a row that are both drawn and equal, so a picture still
        // changing is not written; last then holds that picture.
        if (drawn && now == last) {
            settled = true;
            break;
        }
        last = std::move(now);
    }
    if (!settled) {
        error = "the editor drew nothing into its window";
        return false;
    }
    // RGB24 keeps each pixel as a 32-bit word with the top byte unused, the same 0xRRGGBB layout
    // grab produced. Rows are stride bytes apart, which may be more than width × 4.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height_);
    // Cairo wants a flush before its data is touched directly, and mark_dirty after.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height_; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        for (int x = 0; x < width_; ++x) row[x] = last[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)];
    }
    cairo_surface_mark_dirty(s);
    const cairo_status_t st = cairo_surface_write_to_png(s, path.c_str());
    cairo_surface_destroy(s);
    if (st != CAIRO_STATUS_SUCCESS) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

}  // namespace quillimore::tools
