// InkEvent: one played interval, handed from the audio thread to the memory's engraving.
#pragma once

#include <cstdint>

namespace quillimore::dsp {

struct InkEvent {
    double interval = 0.0;  // new note - previous note, semitones (negative or 0 allowed)
    double weight = 0.0;    // strength of the previous note, 0..2
    int32_t prevNote = 0;   // its pitch class is the row of the memory's interval table
    double duration = 0.0;  // how long the previous note was held, s (>= 0)
};

} // namespace quillimore::dsp
