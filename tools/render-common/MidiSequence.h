// MidiSequence: timed short MIDI messages, the one input every render path plays.
#pragma once

#include <cstdint>
#include <vector>

namespace quillimore::render {

// One channel voice message (status 0x80..0xEF); system messages never get this far.
struct MidiEvent {
    double seconds = 0.0;  // from the start of the render
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;  // 0 for the one-data-byte messages (program, channel pressure)

    int kind() const { return status >> 4; }  // 8 off, 9 on, 10 poly pressure, 11 controller,
                                              // 12 program, 13 channel pressure, 14 pitch bend
    int channel() const { return status & 0x0F; }
    bool isNoteOn() const { return kind() == 9 && data2 != 0; }
    // A note-on of velocity 0 is a note-off, as every MIDI receiver reads it.
    bool isNoteOff() const { return kind() == 8 || (kind() == 9 && data2 == 0); }
};

struct MidiSequence {
    std::vector<MidiEvent> events;  // in time order; ties keep the order they were written in
    double lengthSeconds = 0.0;     // end of the longest track, never before the last event
};

} // namespace quillimore::render
