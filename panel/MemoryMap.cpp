// MemoryMap: chord selection.
#include "panel/MemoryMap.h"

#include <algorithm>

namespace qlui {

const int kFifths[12] = {0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5};
const char* const kPcNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

std::vector<MapChord> collectChords(const std::array<std::array<float, 12>, 12>& weight,
                                    const std::array<std::array<float, 12>, 12>& ageDays) {
  std::vector<MapChord> chords;
  chords.reserve(132);
  for (int r = 0; r < 12; ++r)
    for (int k = 1; k < 12; ++k)
      if (weight[static_cast<size_t>(r)][static_cast<size_t>(k)] > 0.05f)
        chords.push_back({r, (r + k) % 12, weight[static_cast<size_t>(r)][static_cast<size_t>(k)],
                          ageDays[static_cast<size_t>(r)][static_cast<size_t>(k)]});
  // Stable, so equal weights keep their cart order and every frame draws the same picture.
  std::stable_sort(chords.begin(), chords.end(), [](const MapChord& a, const MapChord& b) { return a.weight < b.weight; });
  if (chords.size() > 24) chords.erase(chords.begin(), chords.end() - 24);
  return chords;
}

}  // namespace qlui
