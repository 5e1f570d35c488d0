// Voice exciter: coloured noise bursts and anti-aliased oscillators with their envelope.
#include "dsp/Voice.h"

#include <algorithm>
#include <cmath>

namespace quillimore::dsp {
namespace {

// Polynomial band-limited step correction for a phase t in 0..1 with phase step dt.
inline double polyBlep(double t, double dt) noexcept
{
    if (t < dt) {
        const double a = t / dt;
        return a * (2.0 - a) - 1.0;
    }
    if (t > 1.0 - dt) {
        const double a = (t - 1.0) / dt;
        return a * a + 2.0 * a + 1.0;
    }
    return 0.0;
}

inline double fractional(double v) noexcept { return v - std::floor(v); }

// `pairs` Box-Muller pairs into out: the kernels draw and transform them a vector at a time;
// only when some pair's first draw is 0 (once in 2^53 draws), which the generator must draw
// again, do the draws run one by one here.
void drawPairs(Rng& rng, int pairs, double* out) noexcept
{
    const Kernels& kernels = activeKernels();
    if (pairs <= 0 || kernels.normalPairs(&rng.state, pairs, out)) return;
    constexpr int kPairs = kVoiceBlock / 2 + 1;
    alignas(64) double u1[kPairs], u2[kPairs];
    for (int p = 0; p < pairs; ++p) {
        double a = rng.uniform();
        while (a <= 1e-300) a = rng.uniform(); // keep the logarithm finite
        u1[p] = a;
        u2[p] = rng.uniform();
    }
    kernels.boxMuller(u1, u2, pairs, out);
}

} // namespace

// A cached spare first, then fresh Box-Muller pairs, the last pair's second value left as the
// spare when n runs out.
void drawNormals(Rng& rng, double* out, int n) noexcept
{
    int i = 0;
    if (n > 0 && rng.hasSpare) {
        out[i++] = rng.spare;
        rng.hasSpare = false;
    }
    constexpr int kPairs = kVoiceBlock / 2 + 1;
    const int whole = std::min((n - i) / 2, kPairs);
    drawPairs(rng, whole, out + i);
    i += 2 * whole;
    if (i < n && whole < kPairs) {
        // One value short of a whole pair: its second value waits as the spare.
        double last[2];
        drawPairs(rng, 1, last);
        out[i] = last[0];
        rng.spare = last[1];
        rng.hasSpare = true;
    }
}

double Voice::exciterSample() noexcept
{
    // The same exponential as a rendered piece uses, so that a sample drawn here is the one
    // the voice renders.
    const bool bow = params.oscillator == 0 && params.noiseKind == 2;
    const double end = held ? 1e9 : releaseStart;
    double normal = 0.0;
    if (drawsOneNormal()) drawNormals(rng, &normal, 1);
    double arg[2] = {-12.0 * age, age > end ? (end - age) / std::max(params.releaseMs / 1000.0, 1e-6) : 0.0};
    double e[2];
    activeKernels().exp(arg, e, 2);
    return exciterSampleWith(bow ? e[0] : 0.0, age > end ? e[1] : 0.0, normal);
}

double Voice::exciterSampleWith(double bowSwell, double releaseFall, double normal) noexcept
{
    double sample = 0.0;
    if (params.oscillator != 0) {
        // Slow analogue-like drift: a straight line to a fresh normal value every 200 ms.
        const double period = sampleRate / 5.0;
        double x = 0.0;
        if (driftCounter >= period) {
            driftPrev = driftTarget;
            driftTarget = rng.normal();
            driftCounter = 1.0;
        } else {
            x = driftCounter / period;
            driftCounter += 1.0;
        }
        const double drift = (1.0 - x) * driftPrev + x * driftTarget;
        const double dt = (1.0 + 0.0024 * drift) * currentFreq / sampleRate;
        phase = fractional(phase + dt);
        const double saw = 2.0 * phase - 1.0 - polyBlep(phase, dt);
        if (params.oscillator == 1) {
            sample = saw;
        } else {
            const double t2 = fractional(phase + 0.5);
            sample = (saw - (2.0 * t2 - 1.0 - polyBlep(t2, dt))) / 2.0;
        }
    } else {
        const double level = noiseLevel;
        switch (params.noiseKind) {
        case 0: // Breath: sustained, dark
            sample = level * breathStep(normal, noiseDecay, noiseEnv, noiseState);
            break;
        case 1: // Mallet: a 5.6 ms burst
            sample = level * malletStep(normal, noiseDecay, noiseEnv, noiseState);
            break;
        case 2: // Bow: swells in over about 83 ms
            sample = level * bowStep(normal, bowSwell, noiseDecay, noiseEnv, noiseState);
            break;
        default: { // Grain: sparse impulses, about 185 per second at 48 kHz
            noiseEnv *= noiseDecay;
            const double grain = rng.uniform() < 1.0 / 260.0 ? rng.normal() : 0.0;
            sample = level * noiseEnv * grain;
            break;
        }
        }
    }
    return sample * envelopeAt(age, releaseFall);
}

double Voice::envelopeAt(double at, double releaseFall) const noexcept
{
    const double a = params.attackMs / 1000.0;
    const double d = params.envDecayMs / 1000.0;
    const double end = held ? 1e9 : releaseStart;
    double e = 0.0;
    if (at < a)
        e = at / std::max(a, 1e-6);
    else if (at < a + d)
        e = 1.0 + (params.sustain - 1.0) * (at - a) / std::max(d, 1e-6);
    else
        e = params.sustain;
    // The release always starts from the sustain level, even from inside attack or decay.
    if (at > end) e = params.sustain * releaseFall;
    return std::clamp(e, 0.0, 1.0);
}

// The noise kinds a piece at a time: the kind is chosen once, each sample's filter step is the
// one exciterSampleWith takes, and the envelope follows in its own pass, which past the attack
// and decay (most of a note) is one factor or the release's fall.
void Voice::excitePiece(int n, const double* ages, const double* swell, const double* fall,
                        const double* normals, double* x) noexcept
{
    const int kind = params.noiseKind;
    if (params.oscillator != 0 || kind < 0 || kind > 2) {
        for (int i = 0; i < n; ++i) {
            age = ages[i];
            x[i] = exciterSampleWith(swell != nullptr ? swell[i] : 0.0, fall != nullptr ? fall[i] : 0.0,
                                     normals != nullptr ? normals[i] : 0.0);
        }
        return;
    }
    const double level = noiseLevel;
    const double decay = noiseDecay;
    double env = noiseEnv;
    double state = noiseState;
    if (kind == 0)
        for (int i = 0; i < n; ++i) x[i] = level * breathStep(normals[i], decay, env, state);
    else if (kind == 1)
        for (int i = 0; i < n; ++i) x[i] = level * malletStep(normals[i], decay, env, state);
    else if (swell != nullptr)
        for (int i = 0; i < n; ++i) x[i] = level * bowStep(normals[i], swell[i], decay, env, state);
    else
        for (int i = 0; i < n; ++i) x[i] = level * bowStep(normals[i], 0.0, decay, env, state);
    noiseEnv = env;
    noiseState = state;

    const double a = params.attackMs / 1000.0;
    const double d = params.envDecayMs / 1000.0;
    // Ages only grow, so a piece that starts past the attack and decay stays past them.
    if (n > 0 && !(ages[0] < a) && !(ages[0] < a + d)) {
        const double sustain = std::clamp(params.sustain, 0.0, 1.0);
        if (held) {
            for (int i = 0; i < n; ++i) x[i] *= sustain;
        } else {
            for (int i = 0; i < n; ++i)
                x[i] *= ages[i] > releaseStart
                            ? std::clamp(params.sustain * (fall != nullptr ? fall[i] : 0.0), 0.0, 1.0)
                            : sustain;
        }
        return;
    }
    for (int i = 0; i < n; ++i) x[i] *= envelopeAt(ages[i], fall != nullptr ? fall[i] : 0.0);
}

} // namespace quillimore::dsp
