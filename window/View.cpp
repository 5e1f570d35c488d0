// View: the child window, its events and its image.
#include "window/View.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "window/Connection.h"
#include "window/Keys.h"

namespace quillimore::window {
namespace {

// Keys are not among them: the view selects them only while it holds the keyboard focus
// (selectKeys), so with the focus elsewhere a key typed over the view goes up to the host's window.
constexpr long kEventMask =
    ExposureMask | StructureNotifyMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | FocusChangeMask;
constexpr long kKeyMasks = KeyPressMask | KeyReleaseMask;

XImage* asImage(void* p) { return static_cast<XImage*>(p); }
XShmSegmentInfo* asShm(void* p) { return static_cast<XShmSegmentInfo*>(p); }
XIC asIc(void* p) { return static_cast<XIC>(p); }

uint32_t modsOf(unsigned int state) {
    uint32_t m = 0;
    if (state & ShiftMask) m |= kModShift;
    if (state & ControlMask) m |= kModCtrl;
    if (state & Mod1Mask) m |= kModAlt;
    return m;
}

// Unicode of a keysym that stands for a character; 0 for the others.
uint32_t keysymToUnicode(KeySym k) {
    if ((k >= 0x20 && k <= 0x7e) || (k >= 0xa0 && k <= 0xff)) return static_cast<uint32_t>(k);
    if ((k & 0xff000000) == 0x01000000) return static_cast<uint32_t>(k & 0x00ffffff);
    return 0;
}

size_t encodeUtf8(uint32_t c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xc0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3f));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xe0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
        out[2] = static_cast<char>(0x80 | (c & 0x3f));
        return 3;
    }
    out[0] = static_cast<char>(0xf0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out[3] = static_cast<char>(0x80 | (c & 0x3f));
    return 4;
}

// The editing keys by their unshifted keysym; 0 for any other key.
uint32_t editingKey(KeySym k) {
    switch (k) {
        case XK_BackSpace: return kKeyBackspace;
        case XK_Return: case XK_KP_Enter: return kKeyReturn;
        case XK_Escape: return kKeyEscape;
        case XK_Delete: case XK_KP_Delete: return kKeyDelete;
        case XK_Home: case XK_KP_Home: return kKeyHome;
        case XK_End: case XK_KP_End: return kKeyEnd;
        case XK_Left: case XK_KP_Left: return kKeyLeft;
        case XK_Right: case XK_KP_Right: return kKeyRight;
        default: return 0;
    }
}

}  // namespace

std::unique_ptr<View> View::create(Connection& connection, unsigned long parent, int width, int height,
                                   uint32_t background) {
    Display* d = connection.display();
    const int screen = DefaultScreen(d);
    const bool topLevel = parent == 0;
    if (topLevel) parent = RootWindow(d, screen);
    const uint32_t errorsBefore = connection.sync();

    XSetWindowAttributes a{};
    // Until the first frame the server fills the view with the letterbox colour where it can.
    Visual* visual = DefaultVisual(d, screen);
    const bool rgb = visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
    a.background_pixel = rgb ? background : BlackPixel(d, screen);
    a.event_mask = kEventMask;
    a.bit_gravity = NorthWestGravity;
    std::unique_ptr<View> v(new View(connection));
    v->eventMask_ = kEventMask;
    // The screen's default visual, whatever the parent's (a host may use a 32-bit one): the
    // image is made for that visual, and a child of another depth needs its own colour map.
    a.colormap = DefaultColormap(d, screen);
    a.border_pixel = 0;
    v->window_ = XCreateWindow(d, parent, 0, 0, static_cast<unsigned>(std::max(1, width)),
                               static_cast<unsigned>(std::max(1, height)), 0, DefaultDepth(d, screen), InputOutput,
                               visual, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask | CWBitGravity, &a);
    if (connection.sync() != errorsBefore || v->window_ == 0) {
        // The parent does not exist (or the server refused the window).
        if (v->window_ != 0 && connection.errorCount() == errorsBefore) XDestroyWindow(d, v->window_);
        v->window_ = 0;
        return nullptr;
    }
    v->topLevel_ = topLevel;

    XClassHint hint;
    char name[] = "Quillimore";
    hint.res_name = name;
    hint.res_class = name;
    XSetClassHint(d, v->window_, &hint);
    const Atom embedInfo = XInternAtom(d, "_XEMBED_INFO", False);
    const long info[2] = {0, 1};  // protocol version 0, mapped
    XChangeProperty(d, v->window_, embedInfo, embedInfo, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
    v->deleteAtom_ = del;
    if (topLevel) XSetWMProtocols(d, v->window_, &del, 1);

    // Keyboard text through an input method when one opens; plain key lookup otherwise.
    XIM im = XOpenIM(d, nullptr, nullptr, nullptr);
    if (im != nullptr) {
        XIC ic = XCreateIC(im, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow, v->window_,
                           XNFocusWindow, v->window_, nullptr);
        if (ic != nullptr) {
            unsigned long filter = 0;
            XGetICValues(ic, XNFilterEvents, &filter, nullptr);
            // The input method's keys follow the focus like ours; its other events always.
            v->eventMask_ = kEventMask | (static_cast<long>(filter) & ~kKeyMasks);
            v->imKeyMask_ = static_cast<long>(filter) & kKeyMasks;
            XSelectInput(d, v->window_, v->eventMask_);
            v->ic_ = ic;
        }
        v->im_ = im;
    }
    v->gc_ = reinterpret_cast<unsigned long>(XCreateGC(d, v->window_, 0, nullptr));
    v->width_ = std::max(1, width);
    v->height_ = std::max(1, height);
    v->refreshParent();
    connection.sync();
    return v;
}

View::~View() {
    Display* d = connection_.display();
    freeImage();
    releaseFocus();
    if (ic_ != nullptr) XDestroyIC(asIc(ic_));
    if (im_ != nullptr) XCloseIM(static_cast<XIM>(im_));
    if (gc_ != 0) XFreeGC(d, reinterpret_cast<GC>(gc_));
    if (parent_ != 0 && !topLevel_) XSelectInput(d, parent_, NoEventMask);
    if (window_ != 0 && !destroyed_) XDestroyWindow(d, window_);
    connection_.sync();
}

bool View::refreshParent() {
    Display* d = connection_.display();
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(d, window_, &root, &parent, &children, &n)) return false;
    if (children != nullptr) XFree(children);
    if (parent_ != 0 && parent_ != parent && !topLevel_) XSelectInput(d, parent_, NoEventMask);
    parent_ = parent;
    if (topLevel_) return true;
    // The parent's size changes reach us as events, so a loop pass reads no size from the server.
    XSelectInput(d, parent_, StructureNotifyMask);
    Window r = 0;
    int x = 0, y = 0;
    unsigned int w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(d, parent_, &r, &x, &y, &w, &h, &border, &depth)) return false;
    parentWidth_ = static_cast<int>(w);
    parentHeight_ = static_cast<int>(h);
    return true;
}

void View::mapPassively() {
    if (window_ == 0 || destroyed_) return;
    // Mapping never raises a child window nor gives it the focus.
    XMapWindow(connection_.display(), window_);
    XFlush(connection_.display());
    mapped_ = true;  // MapNotify confirms; an UnmapNotify clears it again
}

bool View::size(int& width, int& height) {
    if (window_ == 0 || destroyed_) return false;
    width = width_;
    height = height_;
    return true;
}

bool View::parentSize(int& width, int& height) {
    if (window_ == 0 || destroyed_) return false;
    if (topLevel_) return size(width, height);  // a top-level view is its own frame
    if (parentWidth_ <= 0 || parentHeight_ <= 0) return false;
    width = parentWidth_;
    height = parentHeight_;
    return true;
}

void View::resize(int width, int height) {
    if (window_ == 0 || destroyed_ || width < 1 || height < 1) return;
    XResizeWindow(connection_.display(), window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(connection_.display());
    width_ = width;
    height_ = height;
}

bool View::nextEvent(Event& out) {
    if (hasPendingText_) {
        out = pendingText_;
        hasPendingText_ = false;
        return true;
    }
    Display* d = connection_.display();
    while (XPending(d) > 0) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (XFilterEvent(&ev, None)) continue;  // the input method took it
        out = Event{};
        switch (ev.type) {
            case Expose:
                if (ev.xexpose.window != window_ || ev.xexpose.count != 0) continue;
                out.kind = Event::kExpose;
                return true;
            case ConfigureNotify:
                if (ev.xconfigure.window == window_) {
                    width_ = ev.xconfigure.width;
                    height_ = ev.xconfigure.height;
                    out.kind = Event::kConfigure;
                    out.width = width_;
                    out.height = height_;
                    return true;
                }
                if (ev.xconfigure.window == parent_) {
                    parentWidth_ = ev.xconfigure.width;
                    parentHeight_ = ev.xconfigure.height;
                }
                continue;
            case ReparentNotify:
                if (ev.xreparent.window == window_) refreshParent();
                continue;
            case MapNotify:
                if (ev.xmap.window == window_) mapped_ = true;
                continue;
            case UnmapNotify:
                if (ev.xunmap.window == window_) mapped_ = false;
                continue;
            case DestroyNotify:
                if (ev.xdestroywindow.window != window_) continue;
                destroyed_ = true;
                out.kind = Event::kClose;
                return true;
            case ClientMessage:
                if (ev.xclient.window != window_ || ev.xclient.format != 32 ||
                    static_cast<Atom>(ev.xclient.data.l[0]) != deleteAtom_)
                    continue;
                out.kind = Event::kClose;
                return true;
            case FocusIn:
            case FocusOut:
                followFocus(&ev);
                continue;
            case KeyPress:
                if (translateKey(&ev, out)) return true;
                continue;
            case ButtonPress:
            case ButtonRelease:
                if (ev.xbutton.button >= 4 && ev.xbutton.button <= 7) continue;  // the wheel
                out.kind = ev.type == ButtonPress ? Event::kButtonPress : Event::kButtonRelease;
                out.button = ev.xbutton.button;
                out.x = ev.xbutton.x;
                out.y = ev.xbutton.y;
                out.mods = modsOf(ev.xbutton.state);
                out.time = static_cast<uint32_t>(ev.xbutton.time);
                return true;
            case MotionNotify: {
                // Only the latest of a run of motions matters. The run ends at the first other
                // event in the queue: a release (or press) keeps its place among the motions.
                while (XEventsQueued(d, QueuedAfterReading) > 0) {
                    XEvent next;
                    XPeekEvent(d, &next);
                    if (next.type != MotionNotify || next.xmotion.window != window_) break;
                    XNextEvent(d, &next);
                    ev = next;
                }
                out.kind = Event::kMotion;
                out.x = ev.xmotion.x;
                out.y = ev.xmotion.y;
                out.mods = modsOf(ev.xmotion.state);
                out.time = static_cast<uint32_t>(ev.xmotion.time);
                return true;
            }
            default:
                continue;
        }
    }
    return false;
}

bool View::translateKey(void* xevent, Event& out) {
    XKeyEvent& key = static_cast<XEvent*>(xevent)->xkey;
    out.kind = Event::kKeyPress;
    out.mods = modsOf(key.state);
    out.time = static_cast<uint32_t>(key.time);
    const KeySym plain = XLookupKeysym(&key, 0);
    const bool ctrl = (key.state & ControlMask) != 0;

    char text[sizeof out.text] = {};
    int n = 0;
    KeySym shifted = NoSymbol;
    if (ic_ != nullptr) {
        Status status = 0;
        n = Xutf8LookupString(asIc(ic_), &key, text, static_cast<int>(sizeof text) - 1, &shifted, &status);
        if (status != XLookupChars && status != XLookupBoth) n = 0;
        if (status != XLookupKeySym && status != XLookupBoth) shifted = NoSymbol;
    } else {
        char latin[8] = {};
        XLookupString(&key, latin, sizeof latin, &shifted, nullptr);
        const uint32_t c = keysymToUnicode(shifted);
        if (c != 0) n = static_cast<int>(encodeUtf8(c, text));
    }
    if (n < 0 || n >= static_cast<int>(sizeof text)) n = 0;

    if (const uint32_t editing = editingKey(plain)) {
        out.key = editing;
    } else if (ctrl) {
        out.key = keysymToUnicode(plain);  // Ctrl+letter arrives as the letter itself
    } else {
        const uint32_t c = keysymToUnicode(shifted != NoSymbol ? shifted : plain);
        out.key = c != 0 ? c : keysymToUnicode(plain);
    }
    // A modifier on its own (Shift, Ctrl) is no key press the editor acts on.
    if (out.key == 0 && IsModifierKey(plain)) return false;
    // Text comes with the key unless Ctrl is held; control characters are the editing keys' job.
    if (!ctrl && n > 0 && static_cast<unsigned char>(text[0]) >= 0x20 && text[0] != 0x7f) {
        pendingText_ = Event{};
        pendingText_.kind = Event::kText;
        pendingText_.time = out.time;
        std::memcpy(pendingText_.text, text, static_cast<size_t>(n));
        hasPendingText_ = true;
    }
    return true;
}

void View::selectKeys(bool on) {
    if (window_ == 0 || destroyed_ || on == keysSelected_) return;
    keysSelected_ = on;
    XSelectInput(connection_.display(), window_, eventMask_ | (on ? KeyPressMask | imKeyMask_ : 0));
}

void View::followFocus(void* xevent) {
    const XFocusChangeEvent& f = static_cast<XEvent*>(xevent)->xfocus;
    if (f.window != window_) return;
    // A grab of the keyboard by someone else moves no focus; the focus reaching a window inside
    // ours (we have none) or the pointer's focus while the focus is on the root is not ours.
    if (f.mode != NotifyNormal && f.mode != NotifyWhileGrabbed) return;
    if (f.detail != NotifyAncestor && f.detail != NotifyInferior && f.detail != NotifyNonlinear) return;
    const bool ours = f.type == FocusIn;
    selectKeys(ours);
    if (ic_ != nullptr) {
        if (ours)
            XSetICFocus(asIc(ic_));
        else
            XUnsetICFocus(asIc(ic_));
    }
}

bool View::grabFocus() {
    if (window_ == 0 || destroyed_) return false;
    Display* d = connection_.display();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // Keys are selected before the focus moves, so none typed meanwhile passes the view by.
    selectKeys(true);
    // Given by the host already: it stays where the host put it, also after the typing.
    if (focus == window_) return true;
    focusBefore_ = focus;
    XSetInputFocus(d, window_, RevertToParent, CurrentTime);
    XFlush(d);
    focusHeld_ = true;
    return true;
}

void View::releaseFocus() {
    if (!focusHeld_) return;
    focusHeld_ = false;
    if (window_ == 0 || destroyed_) return;
    Display* d = connection_.display();
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus != window_) return;  // someone else has it by now (their focus event told us)
    // The focus goes back to the window that had it (or to the pointer, when it followed the
    // pointer), else to the host's window. A window that had the focus and is gone since
    // answers with an error, which is swallowed.
    Window back = focusBefore_;
    if (back == None) back = topLevel_ || parent_ == 0 ? static_cast<Window>(PointerRoot) : static_cast<Window>(parent_);
    selectKeys(false);
    XSetInputFocus(d, back, RevertToParent, CurrentTime);
    XFlush(d);
}

bool View::realiseImage(int width, int height) {
    if (width == imageWidth_ && height == imageHeight_ && image_ != nullptr) return true;
    freeImage();
    if (window_ == 0 || destroyed_ || width <= 0 || height <= 0) return false;
    Display* d = connection_.display();
    const int screen = DefaultScreen(d);
    Visual* visual = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);
    // The panel's buffer holds B, G, R, A bytes: the screen must take 32-bit words of that order.
    if ((depth != 24 && depth != 32) || visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 ||
        visual->blue_mask != 0xff)
        return false;

    if (connection_.hasShm()) {
        auto* info = new XShmSegmentInfo{};
        XImage* img = XShmCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, info,
                                      static_cast<unsigned>(width), static_cast<unsigned>(height));
        bool ok = img != nullptr && img->bits_per_pixel == 32 && img->byte_order == LSBFirst;
        if (ok) {
            info->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(img->bytes_per_line) * static_cast<size_t>(height),
                                 IPC_CREAT | 0600);
            ok = info->shmid >= 0;
        }
        if (ok) {
            info->shmaddr = img->data = static_cast<char*>(shmat(info->shmid, nullptr, 0));
            ok = info->shmaddr != reinterpret_cast<char*>(-1);
            if (!ok) img->data = nullptr;
        }
        if (ok) {
            info->readOnly = False;
            const uint32_t before = connection_.sync();
            XShmAttach(d, info);
            ok = connection_.sync() == before;  // a server that cannot reach our memory refuses
            if (!ok) info->shmaddr = nullptr;
        }
        if (info->shmid >= 0 && img != nullptr) shmctl(info->shmid, IPC_RMID, nullptr);  // freed on last detach
        if (ok) {
            image_ = img;
            shmInfo_ = info;
            imageWidth_ = width;
            imageHeight_ = height;
            return true;
        }
        if (img != nullptr) {
            if (img->data != nullptr) shmdt(img->data);
            img->data = nullptr;
            XDestroyImage(img);
        }
        delete info;
    }

    // No shared memory (a remote display): the pixels travel through the connection.
    XImage* img = XCreateImage(d, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr,
                               static_cast<unsigned>(width), static_cast<unsigned>(height), 32, 0);
    if (img == nullptr) return false;
    if (img->bits_per_pixel != 32 || img->byte_order != LSBFirst) {
        XDestroyImage(img);
        return false;
    }
    plain_.assign(static_cast<size_t>(img->bytes_per_line) * static_cast<size_t>(height), 0);
    img->data = reinterpret_cast<char*>(plain_.data());
    image_ = img;
    imageWidth_ = width;
    imageHeight_ = height;
    return true;
}

void View::freeImage() {
    if (image_ == nullptr) return;
    Display* d = connection_.display();
    XImage* img = asImage(image_);
    if (shmInfo_ != nullptr) {
        XShmDetach(d, asShm(shmInfo_));
        XSync(d, False);
        shmdt(asShm(shmInfo_)->shmaddr);
        delete asShm(shmInfo_);
        shmInfo_ = nullptr;
    }
    img->data = nullptr;  // not Xlib's to free
    XDestroyImage(img);
    image_ = nullptr;
    plain_.clear();
    plain_.shrink_to_fit();
    imageWidth_ = imageHeight_ = 0;
    putPending_ = false;
}

void View::present(const uint8_t* pixels, int stride, int width, int height, int dx, int dy,
                   const std::vector<Box>& boxes, bool full, uint32_t background) {
    if (image_ == nullptr || pixels == nullptr || window_ == 0 || destroyed_) return;
    Display* d = connection_.display();
    XImage* img = asImage(image_);
    GC gc = reinterpret_cast<GC>(gc_);
    // The server may still be reading the shared image of the last frame.
    if (putPending_) {
        XSync(d, False);
        putPending_ = false;
    }
    width = std::min(width, imageWidth_);
    height = std::min(height, imageHeight_);
    std::vector<Box> parts;
    if (full) {
        parts.push_back({0, 0, width, height});
    } else {
        for (Box b : boxes) {
            const int x0 = std::max(0, b.x), y0 = std::max(0, b.y);
            const int x1 = std::min(width, b.x + b.w), y1 = std::min(height, b.y + b.h);
            if (x1 > x0 && y1 > y0) parts.push_back({x0, y0, x1 - x0, y1 - y0});
        }
    }
    for (const Box& b : parts) {
        for (int row = b.y; row < b.y + b.h; ++row) {
            std::memcpy(img->data + static_cast<size_t>(row) * static_cast<size_t>(img->bytes_per_line) +
                            static_cast<size_t>(b.x) * 4,
                        pixels + static_cast<size_t>(row) * static_cast<size_t>(stride) + static_cast<size_t>(b.x) * 4,
                        static_cast<size_t>(b.w) * 4);
        }
    }
    if (full) {
        // The letterbox around the panel.
        XSetForeground(d, gc, background);
        const int vw = std::max(width_, dx + width), vh = std::max(height_, dy + height);
        if (dy > 0) XFillRectangle(d, window_, gc, 0, 0, static_cast<unsigned>(vw), static_cast<unsigned>(dy));
        if (dy + height < vh)
            XFillRectangle(d, window_, gc, 0, dy + height, static_cast<unsigned>(vw),
                           static_cast<unsigned>(vh - dy - height));
        if (dx > 0) XFillRectangle(d, window_, gc, 0, dy, static_cast<unsigned>(dx), static_cast<unsigned>(height));
        if (dx + width < vw)
            XFillRectangle(d, window_, gc, dx + width, dy, static_cast<unsigned>(vw - dx - width),
                           static_cast<unsigned>(height));
    }
    for (const Box& b : parts) {
        if (shmInfo_ != nullptr) {
            XShmPutImage(d, window_, gc, img, b.x, b.y, dx + b.x, dy + b.y, static_cast<unsigned>(b.w),
                         static_cast<unsigned>(b.h), False);
        } else {
            XPutImage(d, window_, gc, img, b.x, b.y, dx + b.x, dy + b.y, static_cast<unsigned>(b.w),
                      static_cast<unsigned>(b.h));
        }
    }
    putPending_ = shmInfo_ != nullptr && !parts.empty();
    XFlush(d);
}

}  // namespace quillimore::window
