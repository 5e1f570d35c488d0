// ModePower: resonator coefficients and the white-noise power gains the loudness
// normalisation is built from.
#pragma once

namespace quillimore::dsp {

// One two-pole resonator b0 (1 - r z^-2) / (1 - 2 r cos w z^-1 + r^2 z^-2), tuned for `freq` Hz.
// Frequencies are held at 0.45 x sampleRate so a mode can never cross Nyquist; r < 1 always.
struct ResonatorCoefs {
    double omega; // radians per sample
    double r;     // pole radius
    double b0;    // amp x sqrt(1 - r): keeps the peak gain roughly independent of Q
    double a1;    // -2 r cos omega
};

// [any-thread, no allocation]
ResonatorCoefs resonatorCoefs(double freq, double amp, double q, double sampleRate) noexcept;

// [any-thread] Power gain for white noise of the resonator with its zero (the plain bank).
double modeNoiseGain(double freq, double amp, double q, double sampleRate) noexcept;

// [any-thread] Power gain of the same resonator without its zero (the coupled drive's bank).
double allPoleNoiseGain(double freq, double amp, double q, double sampleRate) noexcept;

// [any-thread] Power response at `omega` of the one-pole colouring of noise kinds 0..2
// (Breath, Mallet, Bow); 1 for Grain and any other kind, which is not coloured.
double noiseColourGain(int noiseKind, double omega) noexcept;

} // namespace quillimore::dsp
