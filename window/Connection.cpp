// Connection: opening the private display connection, its error interception and its scale.
#include "window/Connection.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // XESetError: the per-connection error hook
#include <X11/Xproto.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#undef min  // Xlibint's macros
#undef max

namespace quillimore::window {
namespace {

// A connection is used by one thread only, so the thread's count is the connection's.
thread_local uint32_t tErrors = 0;

// Every X error on our connection ends here instead of Xlib's default handler, which would end
// the host's process: a parent window that the host destroyed before closing the editor answers
// our requests with BadWindow, and a server that cannot reach our shared memory with BadAccess.
int swallowError(Display*, xError*, XExtCodes*, int* returnCode) {
    ++tErrors;
    *returnCode = 0;
    return 1;  // handled
}

// A lost connection (the server went away) must not end the host's process either; the display
// is then unusable and every later call returns without effect.
void connectionLost(Display*, void*) {}

}  // namespace

float scaleFactorFromResources(const char* resources) {
    if (resources == nullptr) return 1;
    static constexpr char kKey[] = "Xft.dpi:";
    for (const char* line = resources; *line != 0;) {
        if (std::strncmp(line, kKey, sizeof kKey - 1) == 0) {
            char* end = nullptr;
            const double dpi = std::strtod(line + sizeof kKey - 1, &end);
            if (end != line + sizeof kKey - 1 && std::isfinite(dpi) && dpi >= 24 && dpi <= 960)
                return static_cast<float>(dpi / 96.0);
            return 1;
        }
        const char* next = std::strchr(line, '\n');
        if (next == nullptr) break;
        line = next + 1;
    }
    return 1;
}

std::unique_ptr<Connection> Connection::open(const char* name) {
    if (name == nullptr) {
        const char* env = std::getenv("DISPLAY");
        if (env == nullptr || *env == 0) return nullptr;  // no display at all
    }
    Display* d = XOpenDisplay(name);
    if (d == nullptr) return nullptr;
    XExtCodes* codes = XAddExtension(d);
    if (codes == nullptr) {
        XCloseDisplay(d);
        return nullptr;
    }
    XESetError(d, codes->extension, &swallowError);
    XSetIOErrorExitHandler(d, &connectionLost, nullptr);
    std::unique_ptr<Connection> c(new Connection());
    c->display_ = d;
    c->scaleFactor_ = scaleFactorFromResources(XResourceManagerString(d));
    c->shm_ = XShmQueryExtension(d) == True;
    return c;
}

Connection::~Connection() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

int Connection::fd() const { return ConnectionNumber(display_); }

bool Connection::wait(double seconds) const {
    if (XPending(display_) > 0) return true;
    pollfd p{fd(), POLLIN, 0};
    const int ms = seconds <= 0 ? 0 : static_cast<int>(std::ceil(seconds * 1000.0));
    return ::poll(&p, 1, ms) > 0;
}

uint32_t Connection::sync() {
    XSync(display_, False);
    return tErrors;
}

uint32_t Connection::errorCount() const { return tErrors; }

}  // namespace quillimore::window
