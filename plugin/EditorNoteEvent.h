// EditorNoteEvent: one note handed from the editor's on-screen keyboard to the audio thread.
#pragma once

#include <cstdint>

namespace quillimore {

struct EditorNoteEvent {
    static constexpr uint8_t kNoteOn = 0;
    static constexpr uint8_t kNoteOff = 1;
    static constexpr uint8_t kPressure = 2;

    uint8_t kind = kNoteOn;
    uint8_t note = 0;   // MIDI note number
    float value = 0.f;  // velocity 0..1 for a note-on, pressure 0..1 for a pressure event
};

}  // namespace quillimore
