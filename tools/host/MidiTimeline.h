// MidiTimeline: short MIDI messages placed in time (seconds), from a Standard MIDI File or from
// the built-in demo phrase; what the host renders through a plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qhost {

struct TimedMidi {
  double seconds = 0;
  uint8_t status = 0;
  uint8_t data1 = 0;
  uint8_t data2 = 0;
};

// Reads format 0 or 1 files with ticks-per-quarter timing and tempo changes; channel messages
// only (system exclusive and meta events are skipped). Sorted by time, file order kept for
// equal times. False (and error) for anything malformed; nothing is trusted from the file.
bool readMidiFile(const std::string& path, std::vector<TimedMidi>& out, std::string& error);
bool parseMidiFile(const std::vector<uint8_t>& bytes, std::vector<TimedMidi>& out, std::string& error);

// The demo phrase as note-on/off messages on channel 1.
std::vector<TimedMidi> demoTimeline();

// Time of the last message, in seconds (0 when empty).
double timelineLength(const std::vector<TimedMidi>& timeline);

}  // namespace qhost
