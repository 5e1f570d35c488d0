// TestInstrumentConfig: the framework configuration the tests' small instruments share: an
// instrument with one to three stereo outputs, MIDI in, state chunks and an editor the host may
// resize within bounds.
#pragma once

#include "framework/Config.h"
#include "framework/Constants.h"

namespace quillimore::test {

// Editor size and its limits, in pixels at scale 1.
struct EditorBounds {
    int width, height;
    int minWidth, minHeight;
    int maxWidth, maxHeight;
};

// The real instrument's editor bounds, so resize tests meet the same numbers.
inline constexpr EditorBounds kInstrumentEditorBounds{960, 660, 320, 220, 2880, 1980};

inline iplug::Config testInstrumentConfig(const char* name, int nParams,
                                          const EditorBounds& editor = kInstrumentEditorBounds) {
    iplug::Config c;
    c.nParams = nParams;
    c.channelIOStr = "0-2 0-2.2 0-2.2.2";
    c.pluginName = name;
    c.productName = name;
    c.mfrName = "Quillimore Tests";
    c.vendorVersion = 0x10000;  // 1.0.0
    c.plugDoesMidiIn = true;
    c.plugDoesChunks = true;
    c.plugType = iplug::kInstrument;
    c.plugHasUI = true;
    c.plugWidth = editor.width;
    c.plugHeight = editor.height;
    c.plugMinWidth = editor.minWidth;
    c.plugMinHeight = editor.minHeight;
    c.plugMaxWidth = editor.maxWidth;
    c.plugMaxHeight = editor.maxHeight;
    c.plugHostResize = true;
    return c;
}

}  // namespace quillimore::test
