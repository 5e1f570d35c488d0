// Body: the table of the eleven resonant bodies and the mode maths built on it.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace quillimore::dsp {

// Modes per voice and per extended body; also the length of every memory trace.
inline constexpr int kModeCount = 40;
inline constexpr int kBodyCount = 11;

// One resonant body: mode frequency ratios relative to the played note, with the spectral tilt
// (roll-off exponent over the mode index) and the memory dose (how strongly wear acts on it).
struct Body {
    const char* frenchName;     // UTF-8, kept with the row, shown nowhere
    const char* name;           // English name shown by the panel and the editor
    double tilt;
    double dose;
    std::vector<double> ratios; // native length: 6..20 entries, not yet extended
};

// [any-thread] The eleven bodies, index = Body parameter (0..10). Built once on first call
// (thread-safe local static), never written afterwards. Callers clamp the index themselves.
const std::array<Body, kBodyCount>& bodies();

// [any-thread] Extends (or cuts) a ratio list to exactly n entries. Extension continues from the
// last step d and widens it linearly: d, 1.06 d, 1.12 d, ... (d = 1 for a one-entry list).
// Allocates: call off the audio thread.
std::vector<double> etendre(const std::vector<double>& ratios, int n);

// [any-thread] Pitch class of every ratio in semitones above the note, 0 <= pc < 12.
// Allocates: call off the audio thread.
std::vector<double> bodyPic(const std::vector<double>& ratios);

// [any-thread, no allocation] How much each of `count` modes (pitch classes pc) belongs to the
// interval class of `interval` semitones: a Gaussian of 0.7 semitone on the circular distance,
// mode 0 excluded, normalised to sum 1 when any weight is above zero. Entries >= count are 0.
std::array<double, kModeCount> intervalKernel(const double* pc, int count, double interval);

} // namespace quillimore::dsp
