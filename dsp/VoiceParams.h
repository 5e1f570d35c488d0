// VoiceParams: the snapshot of the sound parameters one note starts with.
#pragma once

#include <cstdint>

namespace quillimore::dsp {

// Filled by the plug-in for every note-on; the defaults are also what idle voices carry.
struct VoiceParams {
    int32_t body = 0;          // index into bodies(), 0..10 (clamped where read)
    int32_t noiseKind = 2;     // with oscillator 0: 0 Breath, 1 Mallet, 2 Bow, other Grain
    int32_t oscillator = 0;    // 0 noise exciter, 1 Saw, 2 Square
    double imprint = 0.62;     // 0..1, how strongly the memory trace shapes the modes
    double bare = 0.0;         // 0..1, amplitude moved from the tilted spectrum onto modes 0 and 1
    double carve = 0.55;       // 0..1, attenuation of modes without ink
    double bodyDecay = 223.0;  // Decay parameter's raw value (15..3000): base Q of the resonators
    double inharm = 0.12;      // 0..1: raises upper modes and Q, drives the filter harder
    double sympathy = 0.25;    // 0..1, level of the partner banks
    double attackMs = 12.0;
    double envDecayMs = 400.0;
    double sustain = 0.7;      // 0..1
    double releaseMs = 900.0;  // exciter release time constant
    double cutoffHz = 2400.0;
    double resonance = 0.68;   // 0..1.5; the ladder feedback is 4 x resonance
    double envAmt = 2.8;       // filter envelope depth, octaves
    double lfoRateHz = 0.0;    // 0 = off
    double lfoAmt = 0.0;       // octaves, 0 = off
    double glideMs = 0.0;      // glide time constant, 0 = none
    int32_t oversampling = 1;  // ladder oversampling 1, 4 or 8
    double tilt = 0.35;        // added to the body's tilt
    double stretch = 0.0;      // stretch of the upper modes
    double coupling = 0.0;     // coupled drive strength, 0 = off
    double drive = 1.4;        // ladder input gain
    double keytrack = 0.5;     // 0..1 cutoff key tracking exponent
};

} // namespace quillimore::dsp
