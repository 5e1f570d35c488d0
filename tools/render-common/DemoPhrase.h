// DemoPhrase: the built-in phrase every renderer plays when no MIDI file is given.
#pragma once

#include "tools/render-common/MidiSequence.h"

namespace quillimore::render {

// About six seconds of notes on MIDI channels 1 to 4 (the status bytes' channels 0..3): a bell
// line, a bowed bass, a tine figure and a breathy pad. A module plays every channel with its
// current sound; the engine renderer gives each channel a voicing of its own.
const MidiSequence& demoPhrase();

// How many channels the phrase uses.
inline constexpr int kDemoChannels = 4;

} // namespace quillimore::render
