// Connection: opening the private display connection, its error interception and its scale.
#include "window/Connection.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // XESetWireToError: the per-connection error hook
#include <X11/Xproto.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#undef min  // Xlibint's macros
#undef max

namespace quillimore::window {
namespace {

// A connection is used by one thread only, so the thread's count is the connection's.
thread_local uint32_t tErrors = 0;

// Every X error on our connection ends here instead of the process-wide handler (Xlib's default
// one ends the host's process): a parent window that the host destroyed before closing the
// editor answers our requests with BadWindow, a server that cannot reach our shared memory with
// BadAccess. Every error, of an awaited request or not, passes the connection's conversion of
// its code before any handler; ours counts it and drops it.
Bool swallowAny(Display*, XErrorEvent*, xError*) {
    ++tErrors;
    return False;  // dropped: no handler sees it
}

// A lost connection (the server went away): Xlib's process-wide handler runs first, and its
// default ends the process, as it does for the host's own connections; where a host installed
// one that returns, the display is unusable from then on and the editor stops instead of
// spinning on a dead connection.
thread_local bool tLost = false;
void connectionLost(Display*, void*) { tLost = true; }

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
    tLost = false;
    // The shared-memory extension sets up its own error codes first, so ours cover them too.
    const bool shm = XShmQueryExtension(d) == True;
    for (int code = 1; code < 256; ++code) XESetWireToError(d, code, &swallowAny);
    XSetIOErrorExitHandler(d, &connectionLost, nullptr);
    std::unique_ptr<Connection> c(new Connection());
    c->display_ = d;
    c->scaleFactor_ = scaleFactorFromResources(XResourceManagerString(d));
    c->shm_ = shm;
    return c;
}

Connection::~Connection() {
    if (display_ != nullptr) XCloseDisplay(display_);
}

int Connection::fd() const { return ConnectionNumber(display_); }

bool Connection::wait(double seconds) const {
    if (tLost) return false;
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

bool Connection::lost() const { return tLost; }

}  // namespace quillimore::window
