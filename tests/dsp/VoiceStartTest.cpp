// Tests of a voice's note-on: kept modes, amplitudes, Q values, partners and gains.
#include "DspTestSupport.h"

#include "dsp/ModePower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace dsptest;

namespace {

std::vector<double> extended(int body) { return etendre(bodies()[static_cast<std::size_t>(body)].ratios, kModeCount); }

Voice startVoice(const VoiceParams& p, int note = 60, const double* trace = nullptr, const Partner* partners = nullptr,
                 int partnerCount = 0, double glideFrom = 0, int velocity = 100, double rate = 48000)
{
    Voice v;
    v.sampleRate = rate;
    const auto r = extended(p.body);
    v.noteOn(note, velocity, p, r, trace, trace ? kModeCount : 0, partners, partnerCount, glideFrom, 7);
    return v;
}

} // namespace

TEST(VoiceStart, DropsModesFromNinetyPercentOfNyquist)
{
    struct Case {
        int body, note;
        double rate;
        int kept;
    };
    const Case cases[] = {
        {0, 127, 48000, 1},   // f0 12543.9 Hz: the second mode is already past 21.6 kHz
        {0, 60, 48000, 40},   // middle C: all 40 String modes fit
        {0, 60, 8000, 13},    // 261.63 x k (+ inharm) < 3600 Hz up to k = 13
        {2, 127, 48000, 4},   // Bell: 0.5 up to 1.5 x f0 fit, 2 x f0 does not
        {10, 100, 48000, 2},  // Tine climbs fast
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "body " << c.body << " note " << c.note << " rate " << c.rate);
        const Voice v = startVoice(paramsFor(c.body, 2), c.note, nullptr, nullptr, 0, 0, 100, c.rate);
        EXPECT_EQ(v.modeCount, c.kept);
        for (int k = 0; k < v.modeCount; ++k) EXPECT_LT(v.modeFreq[k], 0.45 * c.rate);
    }
}

TEST(VoiceStart, AmplitudesFollowTiltBareAndCarve)
{
    VoiceParams p = paramsFor(0, 2);
    const double carve = p.imprint * p.carve * 0.85;
    const double tiltExp = p.tilt - 0.7 + bodies()[0].tilt;

    // All-zero trace: (1 - C) x tilted spectrum, Q = Qb.
    const double zeros[kModeCount] = {};
    Voice v = startVoice(p, 48, zeros);
    const double qb = (1 + 1.5 * p.inharm) * p.bodyDecay;
    for (int k : {0, 1, 5, 39}) {
        EXPECT_NEAR(v.modeAmp[k], (1 - carve) / std::pow(k + 1.0, tiltExp), 1e-12) << k;
        EXPECT_NEAR(v.modeQ[k], qb, 1e-9);
    }

    // bare = 1: mode 0 at full, mode 1 at a tenth, the rest silent.
    p.bare = 1;
    v = startVoice(p, 48, zeros);
    EXPECT_NEAR(v.modeAmp[0], 1 - carve, 1e-12);
    EXPECT_NEAR(v.modeAmp[1], 0.1 * (1 - carve), 1e-12);
    for (int k = 2; k < v.modeCount; ++k) EXPECT_EQ(v.modeAmp[k], 0.0);
}

TEST(VoiceStart, TraceRaisesAmplitudeAndQOfInkedModes)
{
    VoiceParams p = paramsFor(0, 2);
    double trace[kModeCount] = {};
    trace[2] = 3;    // h = tanh 1
    trace[4] = 1e6;  // saturates at h = 1: carve factor 1
    const Voice v = startVoice(p, 48, trace);
    const double g = 0.02 * std::pow(70.0, p.imprint);
    const double m = bodies()[0].dose * 0.23 * g;
    const double c = p.imprint * p.carve * 0.85;
    const double t = p.tilt - 0.7 + bodies()[0].tilt;
    const double qb = (1 + 1.5 * p.inharm) * p.bodyDecay;
    const double h = std::tanh(1.0);
    EXPECT_NEAR(v.modeAmp[2], (1 + 25 * h * m) * (1 + (h - 1) * c) / std::pow(3.0, t), 1e-12);
    EXPECT_NEAR(v.modeQ[2], (1 + 4 * h * m) * qb, 1e-9);
    EXPECT_NEAR(v.modeAmp[4], (1 + 25 * m) / std::pow(5.0, t), 1e-12);
    EXPECT_NEAR(v.modeQ[4], (1 + 4 * m) * qb, 1e-9);

    // imprint <= 0.001: no memory depth, the trace only carves.
    p.imprint = 0.001;
    const Voice flat = startVoice(p, 48, trace);
    EXPECT_NEAR(flat.modeQ[4], qb, 1e-9);
    EXPECT_NEAR(flat.modeAmp[4], 1 / std::pow(5.0, t), 1e-12);
}

TEST(VoiceStart, PartnerBanksAreTransposedAndCapped)
{
    VoiceParams p = paramsFor(0, 2);
    p.bodyDecay = 3000;
    const Partner partners[] = {{7, 0.6}, {5, 0.4}, {3, 0.0}, {9, 1.0}};
    const Voice v = startVoice(p, 48, nullptr, partners, 4);
    ASSERT_EQ(v.partnerCount, 3);
    EXPECT_NEAR(v.partnerFreq[0][0], v.modeFreq[0] * std::exp2(7 / 12.0), 1e-9);
    EXPECT_DOUBLE_EQ(v.partnerWeight[1], 0.4);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < v.partnerModeCount[j]; ++k) EXPECT_LE(v.partnerQ[j][k], 1400.0);
    EXPECT_GT(v.partnerGain, 0.0);
    EXPECT_NEAR(v.agcTarget, std::pow(0.5 * p.sympathy / 0.495, 2), 1e-15);

    p.sympathy = 0;
    EXPECT_EQ(startVoice(p, 48, nullptr, partners, 3).partnerGain, 0.0);
}

TEST(VoiceStart, GlideOnlyWithTimeAndSource)
{
    struct Case {
        double glideMs, from, expected;
    };
    const double f0 = 440 * std::exp2((60 - 69) / 12.0);
    const Case cases[] = {{0, 220, f0}, {100, 0, f0}, {100, 220, 220}};
    for (const Case& c : cases) {
        VoiceParams p = paramsFor(0, 2);
        p.glideMs = c.glideMs;
        const Voice v = startVoice(p, 60, nullptr, nullptr, 0, c.from);
        EXPECT_DOUBLE_EQ(v.currentFreq, c.expected);
        EXPECT_DOUBLE_EQ(v.targetFreq, f0);
        EXPECT_DOUBLE_EQ(v.baseFreq, f0);
    }
}

TEST(VoiceStart, VelocityGainTreatsZeroAsOne)
{
    struct Case {
        int velocity;
        double gain;
    };
    const Case cases[] = {{0, 0.3 * std::pow(1 / 127.0, 1.6)}, {1, 0.3 * std::pow(1 / 127.0, 1.6)}, {127, 0.3}};
    for (const Case& c : cases)
        EXPECT_NEAR(startVoice(paramsFor(0, 2), 60, nullptr, nullptr, 0, 0, c.velocity).velGain, c.gain, 1e-15);
}

TEST(VoiceStart, NoKeptModeMeansSilentNormaliser)
{
    const Voice v = startVoice(paramsFor(10, 4), 127, nullptr, nullptr, 0, 0, 100, 8000);
    EXPECT_EQ(v.modeCount, 0);
    EXPECT_EQ(v.bankNorm, 0.0);
    EXPECT_EQ(v.ownNorm, 0.0);
}

TEST(VoiceStart, CoupledInkIsNormalisedToItsPeak)
{
    VoiceParams p = paramsFor(0, 0);
    p.coupling = 0.5;
    double trace[kModeCount] = {};
    trace[1] = 3;
    trace[3] = 1.5;
    const Voice v = startVoice(p, 48, trace);
    EXPECT_TRUE(v.couplingOn);
    EXPECT_DOUBLE_EQ(v.ink[1], 1.0);
    EXPECT_NEAR(v.ink[3], std::tanh(0.5) / std::tanh(1.0), 1e-15);
    EXPECT_EQ(v.ink[0], 0.0);
    EXPECT_GT(v.couplingNorm, 0.0);
}

TEST(ModeNoiseGain, MatchesTheResonatorsImpulseResponseEnergy)
{
    struct Case {
        double freq, amp, q, rate;
    };
    const Case cases[] = {{440, 1, 50, 48000}, {5000, 0.3, 8, 44100}, {100, 2, 0.3, 48000}, {30000, 1, 20, 48000}};
    for (const Case& c : cases) {
        const ResonatorCoefs rc = resonatorCoefs(c.freq, c.amp, c.q, c.rate);
        const double b2 = -rc.b0 * rc.r, a2 = rc.r * rc.r;
        double z1 = 0, z2 = 0, energy = 0, energyAllPole = 0, y1 = 0, y2 = 0;
        for (int i = 0; i < 400000; ++i) {
            const double x = i == 0 ? 1.0 : 0.0;
            const double v = rc.b0 * x + z1;
            z1 = z2 - rc.a1 * v;
            z2 = b2 * x - a2 * v;
            energy += v * v;
            const double w = rc.b0 * x - rc.a1 * y1 - a2 * y2;
            y2 = y1;
            y1 = w;
            energyAllPole += w * w;
        }
        SCOPED_TRACE(c.freq);
        EXPECT_NEAR(modeNoiseGain(c.freq, c.amp, c.q, c.rate), energy, 1e-9 * std::max(1.0, energy));
        EXPECT_NEAR(allPoleNoiseGain(c.freq, c.amp, c.q, c.rate), energyAllPole, 1e-9 * std::max(1.0, energyAllPole));
    }
}

TEST(ModeNoiseGain, NoiseColourOnlyForTheFilteredKinds)
{
    EXPECT_NEAR(noiseColourGain(0, 0.0), (1 - 0.92 * 0.92) / std::pow(1 - 0.92, 2), 1e-9);
    EXPECT_DOUBLE_EQ(noiseColourGain(3, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(noiseColourGain(7, 1.0), 1.0);
}
