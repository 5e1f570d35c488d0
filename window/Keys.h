// Keys: the key codes and modifier bits the window layer reports with a key press.
#pragma once

#include <cstdint>

namespace quillimore::window {

// Printable keys report their character (Unicode code point, the unshifted letter for
// Ctrl+letter); these stand for the editing keys. The four last lie above the Unicode range, so
// they can never be mistaken for a character.
enum KeyCode : uint32_t {
    kKeyBackspace = 8,
    kKeyReturn = 13,  // also the keypad's Enter
    kKeyEscape = 27,
    kKeyDelete = 127,
    kKeyHome = 0x110001,
    kKeyEnd = 0x110002,
    kKeyLeft = 0x110003,
    kKeyRight = 0x110004,
};

enum Modifier : uint32_t {
    kModShift = 1u << 0,
    kModCtrl = 1u << 1,
    kModAlt = 1u << 2,
};

}  // namespace quillimore::window
