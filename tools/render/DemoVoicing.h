// DemoVoicing: the voicings the engine renderer gives the demo's MIDI channels, and the fixed
// memory trace it plays them with. (A module plays every channel with its own sound and memory.)
#pragma once

#include "dsp/Body.h"
#include "dsp/VoiceParams.h"

namespace quillimore::render {

// Channel 0 bell (mallet), 1 bowed string, 2 tine (mallet), 3 open pipe (breath); any other
// channel plays the bell.
dsp::VoiceParams demoVoicing(int channel);

// A trace worn by fifths and octaves, so the engine's render sounds played-in.
void demoTrace(double (&trace)[dsp::kModeCount]);

} // namespace quillimore::render
