// Event: one window event, translated from X11 by the window layer and handed to the editor's
// event function on the editor thread.
#pragma once

#include <cstdint>

namespace quillimore::window {

struct Event {
    enum Kind : uint8_t {
        kNone,
        kConfigure,      // width, height: the view's new size in pixels
        kExpose,         // part of the view must be shown again
        kClose,          // the view is going away (destroyed by its parent's owner)
        kKeyPress,       // key (KeyCode or character), mods
        kText,           // text: UTF-8, NUL-terminated
        kButtonPress,    // button, x, y, mods, time
        kButtonRelease,  // button, x, y, mods, time
        kMotion,         // x, y, mods, time
    };
    Kind kind = kNone;
    int32_t width = 0, height = 0;
    double x = 0, y = 0;  // view pixels
    uint32_t button = 0;  // 1 = left; the wheel (4, 5) is never reported
    uint32_t key = 0;
    uint32_t mods = 0;  // Modifier bits
    // The X server's millisecond clock; it wraps at 2^32, so compare by modular difference.
    uint32_t time = 0;
    char text[32] = {};
};

}  // namespace quillimore::window
