// Shared helpers of the sound engine tests: parameter sets, exciter choice and rendering.
#pragma once

#include "dsp/QuillimoreEngine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace dsptest {

using namespace quillimore::dsp;

// The Exciter parameter's six values: four noise kinds, then Saw and Square.
inline void setExciter(VoiceParams& p, int exciter)
{
    p.oscillator = exciter >= 4 ? exciter - 3 : 0;
    p.noiseKind = exciter < 4 ? exciter : 2;
}

inline VoiceParams paramsFor(int body, int exciter)
{
    VoiceParams p;
    p.body = body;
    setExciter(p, exciter);
    return p;
}

// The exciter envelope open at full level from the first sample: what the exciter and the
// modes do is then visible without the envelope's shape on top.
inline VoiceParams withFlatEnvelope(VoiceParams p)
{
    p.attackMs = 0;
    p.envDecayMs = 0;
    p.sustain = 1;
    return p;
}

// Every sound parameter at the low end of its range.
inline VoiceParams minimumParams(int body, int exciter)
{
    VoiceParams p = paramsFor(body, exciter);
    p.imprint = 0;
    p.bare = 0;
    p.carve = 0;
    p.bodyDecay = 15;
    p.inharm = 0;
    p.sympathy = 0;
    p.attackMs = 0;
    p.envDecayMs = 5;
    p.sustain = 0;
    p.releaseMs = 20;
    p.cutoffHz = 80;
    p.resonance = 0;
    p.envAmt = 0;
    p.lfoRateHz = 0;
    p.lfoAmt = 0;
    p.glideMs = 0;
    p.oversampling = 1;
    p.tilt = 0;
    p.stretch = 0;
    p.coupling = 0;
    p.drive = 0.5;
    return p;
}

// Every sound parameter at the high end of its range (coupled drive on, partners loud).
inline VoiceParams maximumParams(int body, int exciter)
{
    VoiceParams p = paramsFor(body, exciter);
    p.imprint = 1;
    p.bare = 1;
    p.carve = 1;
    p.bodyDecay = 3000;
    p.inharm = 1;
    p.sympathy = 1;
    p.attackMs = 2000;
    p.envDecayMs = 6000;
    p.sustain = 1;
    p.releaseMs = 8000;
    p.cutoffHz = 18000;
    p.resonance = 1.5;
    p.envAmt = 6;
    p.lfoRateHz = 12;
    p.lfoAmt = 5;
    p.glideMs = 800;
    p.oversampling = 8;
    p.tilt = 1.5;
    p.stretch = 1;
    p.coupling = 1;
    p.drive = 3;
    return p;
}

// A voice started on its own, the way the engine starts one: the body's ratios extended to
// kModeCount, a trace of kModeCount values (or none), the given partners and glide source.
inline Voice startVoice(const VoiceParams& p, int note = 60, const double* trace = nullptr,
                        const Partner* partners = nullptr, int partnerCount = 0, double glideFrom = 0,
                        int velocity = 100, double rate = 48000, uint64_t counter = 7)
{
    Voice v;
    v.sampleRate = rate;
    const auto r = etendre(bodies()[static_cast<std::size_t>(std::clamp(p.body, 0, kBodyCount - 1))].ratios, kModeCount);
    v.noteOn(note, velocity, p, r, trace, trace ? kModeCount : 0, partners, partnerCount, glideFrom, counter);
    return v;
}

struct EffectSettings {
    double delayMs = 340, delayMix = 0, verbSize = 0.5, verbMix = 0, levelDb = 0;
};

// Renders `frames` samples in blocks of `block`, main output and (optionally) both bare pairs.
struct Render {
    std::vector<double> l, r, bareL, bareR, bare2L, bare2R;
};

inline Render render(QuillimoreEngine& e, int frames, int block, int maxVoices = 16,
                     EffectSettings fx = {}, bool bare = false)
{
    Render out;
    out.l.resize(static_cast<std::size_t>(frames));
    out.r = out.bareL = out.bareR = out.bare2L = out.bare2R = out.l;
    for (int pos = 0; pos < frames; pos += block) {
        const int n = std::min(block, frames - pos);
        const auto o = static_cast<std::size_t>(pos);
        e.process(&out.l[o], &out.r[o], n, maxVoices, fx.delayMs, fx.delayMix, fx.verbSize, fx.verbMix,
                  fx.levelDb, bare ? &out.bareL[o] : nullptr, bare ? &out.bareR[o] : nullptr,
                  bare ? &out.bare2L[o] : nullptr, bare ? &out.bare2R[o] : nullptr);
    }
    return out;
}

inline double peak(const std::vector<double>& v, std::size_t from = 0, std::size_t to = SIZE_MAX)
{
    double m = 0;
    for (std::size_t i = from; i < std::min(to, v.size()); ++i) m = std::max(m, std::fabs(v[i]));
    return m;
}

inline bool allFinite(const std::vector<double>& v)
{
    for (double x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// The ladder of one voice in plain scalar code with the library's tan and tanh and the
// divisions written out.
struct ScalarLadder {
    double st[4]{};
    double prev = 0;
    void run(int n, int steps, double rate, double drive, const double* u, const double* fc, const double* res,
             double* out)
    {
        for (int i = 0; i < n; ++i) {
            const double f = std::max(0.0, std::min(fc[i], 0.45 * rate));
            const double w = std::tan(std::numbers::pi * f / (rate * steps));
            const double g = w / (1.0 + w);
            const double k = 4.0 * res[i];
            const double gain = (1.0 + 2.0 * res[i]) * drive;
            double sum = 0;
            for (int t = 1; t <= steps; ++t) {
                const double frac = static_cast<double>(t) / steps;
                const double in = (1.0 - frac) * prev + frac * u[i];
                const double s = (((st[0] * g + st[1]) * g + st[2]) * g + st[3]) / (1.0 + w);
                double q = std::tanh((gain * in - k * s) / (1.0 + k * g * g * g * g));
                for (double& stage : st) {
                    const double dv = (q - stage) * g;
                    const double o = stage + dv;
                    stage = o + dv;
                    q = o;
                }
                sum += q;
            }
            prev = u[i];
            out[i] = sum / steps;
        }
    }
};


inline std::unique_ptr<QuillimoreEngine> preparedEngine(double rate = 48000)
{
    auto e = std::make_unique<QuillimoreEngine>();
    e->prepare(rate);
    return e;
}

inline int activeVoices(const QuillimoreEngine& e)
{
    int n = 0;
    for (const Voice& v : e.voices) n += v.active ? 1 : 0;
    return n;
}

} // namespace dsptest
