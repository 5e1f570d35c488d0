// Rng: the small per-voice random generator (SplitMix64 with Box-Muller normals).
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

namespace quillimore::dsp {

// A value type seeded per note, so that a voice and its bare twin, started with the same seed,
// draw exactly the same sequence.
struct Rng {
    uint64_t state = 0;
    bool hasSpare = false;
    double spare = 0.0; // the second value of the last Box-Muller pair

    // [audio-thread] Next uniform value in [0, 1), 53 bits.
    double uniform() noexcept
    {
        state += 0x9E3779B97F4A7C15ull;
        uint64_t z = state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z = z ^ (z >> 31);
        return static_cast<double>(z >> 11) * 0x1.0p-53;
    }

    // [audio-thread] Next standard normal value; every second call returns the cached one.
    double normal() noexcept
    {
        if (hasSpare) {
            hasSpare = false;
            return spare;
        }
        double u1 = uniform();
        while (u1 <= 1e-300) u1 = uniform(); // keep the logarithm finite
        const double u2 = uniform();
        const double r = std::sqrt(-2.0 * std::log(u1));
        const double theta = 2.0 * std::numbers::pi * u2;
        spare = r * std::sin(theta);
        hasSpare = true;
        return r * std::cos(theta);
    }
};

} // namespace quillimore::dsp
