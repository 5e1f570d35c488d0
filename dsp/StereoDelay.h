// StereoDelay: a stereo feedback delay, processed in place.
#pragma once

#include <cstdint>
#include <vector>

namespace quillimore::dsp {

struct StereoDelay {
    double sampleRate = 48000.0;
    // int(1.6 x sampleRate) + 4 samples once prepared. Single precision: a line of 1.6 s is most
    // of an instance's memory, and a float's 24 bits keep the echoes within about 1e-7 of the
    // line's peak (-140 dB) of what a double line gives. The arithmetic stays double.
    std::vector<float> bufL;
    std::vector<float> bufR;
    uint64_t writePos = 0;

    // [main-thread, or audio thread before any processing] Sizes and clears both lines. Does not
    // allocate when the lines already have room (a repeated preparation at the same rate).
    void prepare(double sr);

    // [main-thread] Frees both lines; process() then leaves the signal untouched until the next
    // prepare().
    void release();

    // [audio-thread, no allocation] Adds mix x the delayed signal to left/right in place; each
    // side feeds back into itself at 0.42. The dry signal is never attenuated.
    void process(double* left, double* right, int n, double delayMs, double mix) noexcept;
};

} // namespace quillimore::dsp
