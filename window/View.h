// View: the editor's X11 child window inside the host's window, its input translation and the
// image that shows the panel's pixel buffer (shared memory when the server offers it).
// [editor-thread]: made, used and freed by the thread that owns its Connection.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "window/Event.h"

namespace quillimore::window {

class Connection;

// A rectangle of pixels.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
};

class View {
public:
    // A child of `parent` (0: a top-level window, for tools and tests) of width × height, with
    // WM_CLASS "Quillimore" and _XEMBED_INFO (version 0, mapped). Not yet mapped. Null when the
    // window could not be made (a parent that does not exist, among others). Until something is
    // drawn the server fills the view with `background` (0xRRGGBB) where the screen allows.
    static std::unique_ptr<View> create(Connection& connection, unsigned long parent, int width, int height,
                                        uint32_t background);
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    unsigned long id() const { return window_; }

    // Shows the view without raising it or taking the focus. Our own window only: the host's
    // windows are never mapped or restacked.
    void mapPassively();
    bool isMapped() const { return mapped_; }

    // Sizes in pixels; false when the window is gone. The parent is looked up once and again
    // after a reparent.
    bool size(int& width, int& height);
    bool parentSize(int& width, int& height);
    // Resizes the view; never moves, restacks or activates it.
    void resize(int width, int height);

    // The next pending event, translated; false when none is pending. Events the editor does
    // not use are skipped.
    bool nextEvent(Event& out);

    // Takes the keyboard focus to the view, remembering who had it; gives it back when we still
    // hold it (to the window that had it, else to the parent). True when the focus was taken.
    // Key presses reach the view only while it holds the focus, taken here or given by the
    // host; otherwise they go to the host's windows as if the view were not there.
    bool grabFocus();
    void releaseFocus();
    bool selectsKeys() const { return keysSelected_; }

    // ---- drawing
    // Makes the image that mirrors a pixel buffer of width × height (32-bit BGRX words). False
    // when the screen's format cannot show such pixels.
    bool realiseImage(int width, int height);
    void freeImage();
    bool hasImage() const { return imageWidth_ > 0; }
    // Shows `boxes` of the buffer (pixel boxes of the buffer, 32-bit words, `stride` bytes a
    // row) at (dx, dy) in the view. With `full`, the whole buffer is shown and the rest of the
    // view is painted with `background` (0xRRGGBB).
    void present(const uint8_t* pixels, int stride, int width, int height, int dx, int dy,
                 const std::vector<Box>& boxes, bool full, uint32_t background);

private:
    explicit View(Connection& connection) : connection_(connection) {}
    bool refreshParent();
    bool translateKey(void* xevent, Event& out);
    // Selects key presses on the view, or stops selecting them.
    void selectKeys(bool on);
    // A focus change of the view (an XFocusChangeEvent): keys and the input method follow it.
    void followFocus(void* xevent);

    Connection& connection_;
    unsigned long window_ = 0;
    unsigned long parent_ = 0;  // the cached parent; 0 = look it up again
    void* ic_ = nullptr;        // the input context (XIC), null without an input method
    void* im_ = nullptr;        // the input method (XIM)
    unsigned long gc_ = 0;      // GC
    bool mapped_ = false;
    bool topLevel_ = false;
    bool destroyed_ = false;  // the server destroyed the window (with its parent)
    int width_ = 0, height_ = 0;              // the view's size, kept from its events
    int parentWidth_ = 0, parentHeight_ = 0;  // the parent's, from its events
    Event pendingText_;                       // the text of the last key press, handed next
    bool hasPendingText_ = false;
    bool putPending_ = false;  // a shared image was sent and may still be read by the server
    unsigned long focusBefore_ = 0;  // the window that had the focus before grabFocus
    bool focusHeld_ = false;
    bool keysSelected_ = false;
    long eventMask_ = 0;   // what the view always selects
    long imKeyMask_ = 0;   // the key events the input method wants while the view has the focus
    unsigned long deleteAtom_ = 0;

    // The image: shared memory, or a plain buffer sent through the connection.
    void* image_ = nullptr;  // XImage
    void* shmInfo_ = nullptr;  // XShmSegmentInfo
    std::vector<uint8_t> plain_;
    int imageWidth_ = 0, imageHeight_ = 0;
};

}  // namespace quillimore::window
