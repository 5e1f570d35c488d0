// SchroederVerb: a stereo Schroeder reverb (four combs and two all-passes per side), in place.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace quillimore::dsp {

struct SchroederVerb {
    // Comb lengths in samples at 48 kHz; the right side adds 17 to decorrelate a mono input.
    static constexpr std::array<int, 4> kCombs = {1557, 1617, 1491, 1422};

    std::vector<double> combL0, combR0, combL1, combR1, combL2, combR2, combL3, combR3;
    std::vector<double> apL0, apR0; // 225 samples at 48 kHz
    std::vector<double> apL1, apR1; // 556 samples at 48 kHz
    uint64_t combPos[8]{};          // in the order of the comb lines above
    uint64_t apPos[4]{};            // apL0, apR0, apL1, apR1

    SchroederVerb() = default;

    // [main-thread, or audio thread before any processing] Sizes and clears all twelve lines.
    // Does not allocate when the lines already have room.
    void prepare(double sampleRate);

    // [main-thread] Frees every line; process() then leaves the signal untouched until the next
    // prepare().
    void release();

    // [audio-thread, no allocation] size 0..1 sets the comb feedback 0.7..0.94; mix 0..1 blends
    // dry and wet. A mix of 0 or less leaves the signal and the lines untouched.
    void process(double* left, double* right, int n, double size, double mix) noexcept;
};

} // namespace quillimore::dsp
