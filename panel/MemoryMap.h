// MemoryMap: the circle-of-fifths order and the chord selection of the memory map, shared with
// the editor (which hit-tests the map in the same order) and with tests.
#pragma once

#include <array>
#include <vector>

namespace qlui {

// Pitch class shown at map position j (0 at the top, then clockwise).
extern const int kFifths[12];
extern const char* const kPcNames[12];

struct MapChord {
  int from;       // pitch class of the cart row
  int to;         // pitch class reached by the interval
  float weight;
  float ageDays;
};

// The chords the map draws: cells of columns 1..11 heavier than 0.05, at most the 24 heaviest,
// in ascending weight so that the heaviest is drawn last.
std::vector<MapChord> collectChords(const std::array<std::array<float, 12>, 12>& weight,
                                    const std::array<std::array<float, 12>, 12>& ageDays);

}  // namespace qlui
