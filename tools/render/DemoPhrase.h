// DemoPhrase: the built-in phrase the renderer plays, as timed notes with their voicing.
#pragma once

#include "dsp/Body.h"
#include "dsp/VoiceParams.h"

#include <span>

namespace quillimore::render {

struct DemoNote {
    double startS;  // note-on time
    double lengthS; // held for this long
    int note;       // MIDI note
    int velocity;   // 1..127
    dsp::VoiceParams params;
};

// The phrase, sorted by start time; about six seconds before its tails.
std::span<const DemoNote> demoPhrase();

// A fixed memory trace worn by fifths and octaves, so the demo sounds played-in.
void demoTrace(double (&trace)[dsp::kModeCount]);

} // namespace quillimore::render
