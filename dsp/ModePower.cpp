// ModePower: resonator coefficients and noise power gains.
#include "dsp/ModePower.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quillimore::dsp {

ResonatorCoefs resonatorCoefs(double freq, double amp, double q, double sampleRate) noexcept
{
    ResonatorCoefs c{};
    const double f = std::max(0.0, std::min(freq, 0.45 * sampleRate));
    c.omega = 2.0 * std::numbers::pi * f / sampleRate;
    c.r = q >= 0.5 ? std::exp(-c.omega / (2.0 * q)) : std::exp(-c.omega);
    // Close to the unit circle sqrt(1 - r) would round to nothing; keep a floor.
    const double s = c.r > 0.999999999999 ? 1e-6 : std::sqrt(1.0 - c.r);
    c.b0 = amp * s;
    c.a1 = -2.0 * c.r * std::cos(c.omega);
    return c;
}

namespace {

// Shared denominator terms of both power formulas; false when the pole pair is too close to
// the unit circle for the closed form to mean anything.
bool powerTerms(const ResonatorCoefs& c, double& w, double& d) noexcept
{
    w = 1.0 + c.r * c.r;
    d = (w * w - c.a1 * c.a1) * (1.0 - c.r * c.r);
    return d > 1e-30;
}

} // namespace

double modeNoiseGain(double freq, double amp, double q, double sampleRate) noexcept
{
    const ResonatorCoefs c = resonatorCoefs(freq, amp, q, sampleRate);
    double w = 0.0, d = 0.0;
    if (!powerTerms(c, w, d)) return 0.0;
    const double b0 = c.b0, r = c.r;
    const double num = b0 * b0 + (r * b0) * (r * b0) - 2.0 * r * b0 * b0 * (c.a1 * c.a1 / w - r * r);
    return num * w / d;
}

double allPoleNoiseGain(double freq, double amp, double q, double sampleRate) noexcept
{
    const ResonatorCoefs c = resonatorCoefs(freq, amp, q, sampleRate);
    double w = 0.0, d = 0.0;
    if (!powerTerms(c, w, d)) return 0.0;
    return c.b0 * c.b0 * w / d;
}

double noiseColourGain(int noiseKind, double omega) noexcept
{
    double c = 0.0;
    switch (noiseKind) {
    case 0: c = 0.92; break;
    case 1: c = 0.7; break;
    case 2: c = 0.95; break;
    default: return 1.0;
    }
    return (1.0 - c * c) / (1.0 + c * c - 2.0 * c * std::cos(omega));
}

} // namespace quillimore::dsp
