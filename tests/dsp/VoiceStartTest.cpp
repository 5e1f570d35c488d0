// Tests of a voice's note-on: kept modes, amplitudes, Q values, partners and gains.
#include "DspTestSupport.h"

#include "dsp/ModePower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace dsptest;

namespace {

// Takes the ratio list of the body at index `body` in bodies() and passes it through etendre with
// kModeCount, so it can be indexed by every mode number the voice may keep.
std::vector<double> extended(int body) { return etendre(bodies()[static_cast<std::size_t>(body)].ratios, kModeCount); }

} // namespace

// A mode is kept only while its frequency stays below 0.45 x rate, which is 90% of Nyquist. At 48
// kHz that limit is 21.6 kHz; at 8 kHz it is 3.6 kHz.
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
        // The arguments after the note are the trace, the partners, the partner count, the glide
        // source frequency, the velocity and the rate. Null and zero mean no trace, no partners
        // and no glide.
        const Voice v = startVoice(paramsFor(c.body, 2), c.note, nullptr, nullptr, 0, 0, 100, c.rate);
        EXPECT_EQ(v.modeCount, c.kept);
        // Besides the count, every kept mode must sit under the 0.45 x rate limit.
        for (int k = 0; k < v.modeCount; ++k) EXPECT_LT(v.modeFreq[k], 0.45 * c.rate);
    }
}

TEST(VoiceStart, AmplitudesFollowTiltBareAndCarve)
{
    VoiceParams p = paramsFor(0, 2);
    // Carve depth. With a zero trace, every mode loses this fraction of its tilted amplitude.
    const double carve = p.imprint * p.carve * 0.85;
    // Spectral tilt exponent. The voice's tilt is offset by -0.7 and added to the body's own tilt.
    const double tiltExp = p.tilt - 0.7 + bodies()[0].tilt;

    // All-zero trace: (1 - C) x tilted spectrum, Q = Qb.
    const double zeros[kModeCount] = {};
    Voice v = startVoice(p, 48, zeros);
    // Base Q: body decay raised by 1.5 x inharm. With inharm 0.2, for example, Qb = 1.3 x
    // bodyDecay.
    const double qb = (1 + 1.5 * p.inharm) * p.bodyDecay;
    for (int k : {0, 1, 5, 39}) {
        // Mode k has amplitude (1 - carve) / (k + 1)^tiltExp, so mode 1 is scaled by 1 /
        // 2^tiltExp.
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

// A trace value of 3 maps to h = tanh 1, so the trace reaches tanh after being divided by 3. Inked
// modes get a larger amplitude, a larger Q and less carving.
TEST(VoiceStart, TraceRaisesAmplitudeAndQOfInkedModes)
{
    VoiceParams p = paramsFor(0, 2);
    double trace[kModeCount] = {};
    trace[2] = 3;    // h = tanh 1
    trace[4] = 1e6;  // saturates at h = 1: carve factor 1
    const Voice v = startVoice(p, 48, trace);
    // Memory depth grows exponentially with imprint: 0.02 at imprint 0 and 0.02 x 70 = 1.4 at
    // imprint 1.
    const double g = 0.02 * std::pow(70.0, p.imprint);
    const double m = bodies()[0].dose * 0.23 * g;
    const double c = p.imprint * p.carve * 0.85;
    const double t = p.tilt - 0.7 + bodies()[0].tilt;
    const double qb = (1 + 1.5 * p.inharm) * p.bodyDecay;
    const double h = std::tanh(1.0);
    // The amplitude gains 25 h m and the Q gains 4 h m. The carve factor 1 + (h - 1) c runs from 1
    // - c at h = 0 to 1 at h = 1.
    EXPECT_NEAR(v.modeAmp[2], (1 + 25 * h * m) * (1 + (h - 1) * c) / std::pow(3.0, t), 1e-12);
    EXPECT_NEAR(v.modeQ[2], (1 + 4 * h * m) * qb, 1e-9);
    // At h = 1 the carve factor is 1, so only the memory boost and the tilt remain.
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
    // A body decay of 3000 gives a main Q far above 1400, so the partner Q limit is actually
    // reached.
    p.bodyDecay = 3000;
    // Three of the four partners are expected to remain: the one with weight 0.0 is left out, and
    // the rest keep their order.
    const Partner partners[] = {{7, 0.6}, {5, 0.4}, {3, 0.0}, {9, 1.0}};
    const Voice v = startVoice(p, 48, nullptr, partners, 4);
    ASSERT_EQ(v.partnerCount, 3);
    // Each partner bank is the main bank moved by its interval in semitones. For 7 semitones the
    // ratio is 2^(7/12), about 1.498.
    EXPECT_NEAR(v.partnerFreq[0][0], v.modeFreq[0] * std::exp2(7 / 12.0), 1e-9);
    EXPECT_DOUBLE_EQ(v.partnerWeight[1], 0.4);
    for (int j = 0; j < 3; ++j)
        for (int k = 0; k < v.partnerModeCount[j]; ++k) EXPECT_LE(v.partnerQ[j][k], 1400.0);
    EXPECT_GT(v.partnerGain, 0.0);
    // The AGC target is the square of 0.5 x sympathy / 0.495.
    EXPECT_NEAR(v.agcTarget, std::pow(0.5 * p.sympathy / 0.495, 2), 1e-15);

    // With no sympathy, the partners still exist but their gain is 0.
    p.sympathy = 0;
    EXPECT_EQ(startVoice(p, 48, nullptr, partners, 3).partnerGain, 0.0);
}

TEST(VoiceStart, GlideOnlyWithTimeAndSource)
{
    struct Case {
        double glideMs, from, expected;
    };
    // Note 60 in equal temperament against A 440 is about 261.63 Hz.
    const double f0 = 440 * std::exp2((60 - 69) / 12.0);
    // A glide starts from `from` only when both glideMs and from are nonzero. Otherwise the voice
    // starts on its target.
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
    // Velocity 0 gives the same gain as velocity 1: 0.3 x (1/127)^1.6. Velocity 127 gives 0.3.
    const Case cases[] = {{0, 0.3 * std::pow(1 / 127.0, 1.6)}, {1, 0.3 * std::pow(1 / 127.0, 1.6)}, {127, 0.3}};
    for (const Case& c : cases)
        EXPECT_NEAR(startVoice(paramsFor(0, 2), 60, nullptr, nullptr, 0, 0, c.velocity).velGain, c.gain, 1e-15);
}

TEST(VoiceStart, NoKeptModeMeansSilentNormaliser)
{
    // At note 127 with an 8 kHz rate, this body keeps no mode under 3.6 kHz, and both normalisers
    // are expected to be 0.
    const Voice v = startVoice(paramsFor(10, 4), 127, nullptr, nullptr, 0, 0, 100, 8000);
    EXPECT_EQ(v.modeCount, 0);
    EXPECT_EQ(v.bankNorm, 0.0);
    EXPECT_EQ(v.ownNorm, 0.0);
}

TEST(VoiceStart, CoupledInkIsNormalisedToItsPeak)
{
    // With coupling on, each ink value is tanh(trace / 3) divided by the largest one. Trace 3
    // gives 1, and trace 1.5 gives tanh 0.5 / tanh 1, about 0.607.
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

// The expected gain is the sum of squares of a 400000-sample impulse response. That sum is the
// output power for unit white noise. Cases include a very low Q (0.3) and a frequency above half
// the rate.
TEST(ModeNoiseGain, MatchesTheResonatorsImpulseResponseEnergy)
{
    struct Case {
        double freq, amp, q, rate;
    };
    const Case cases[] = {{440, 1, 50, 48000}, {5000, 0.3, 8, 44100}, {100, 2, 0.3, 48000}, {30000, 1, 20, 48000}};
    for (const Case& c : cases) {
        const ResonatorCoefs rc = resonatorCoefs(c.freq, c.amp, c.q, c.rate);
        // The zero form has numerator b0 (1 - r z^-1) and denominator 1 + a1 z^-1 + r^2 z^-2.
        const double b2 = -rc.b0 * rc.r, a2 = rc.r * rc.r;
        double z1 = 0, z2 = 0, energy = 0, energyAllPole = 0, y1 = 0, y2 = 0;
        for (int i = 0; i < 400000; ++i) {
            const double x = i == 0 ? 1.0 : 0.0;
            // Transposed direct form II: the output is b0 x plus the first state, and the two
            // states carry the feedback and the b2 term forward.
            const double v = rc.b0 * x + z1;
            z1 = z2 - rc.a1 * v;
            z2 = b2 * x - a2 * v;
            energy += v * v;
            // The all-pole form uses the same poles with numerator b0 only.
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
    // For kind 0 with c = 0.92 the expected value is (1 - 0.8464) / 0.0064 = 24. This is the
    // one-pole colour's power response at zero frequency.
    EXPECT_NEAR(noiseColourGain(0, 0.0), (1 - 0.92 * 0.92) / std::pow(1 - 0.92, 2), 1e-9);
    EXPECT_DOUBLE_EQ(noiseColourGain(3, 1.0), 1.0);
    EXPECT_DOUBLE_EQ(noiseColourGain(7, 1.0), 1.0);
}

namespace {

// Power response of the exciter's one-pole colouring at the mode's angular frequency; Grain and
// the oscillators are not coloured.
double colour(int kind, double freq, double rate)
{
    // Colour coefficient by kind: 0 is 0.92, 1 is 0.7, 2 is 0.95. Any other kind gets 0, which
    // makes the response exactly 1.
    const double c = kind == 0 ? 0.92 : kind == 1 ? 0.7 : kind == 2 ? 0.95 : 0.0;
    // The frequency is clamped to 0.45 x rate, the same limit that decides which modes are kept.
    const double w = 2 * std::numbers::pi * std::min(freq, 0.45 * rate) / rate;
    // This is 1 / |1 - c e^(-jw)|^2 scaled by 1 - c^2. At w = 0 it equals (1 + c) / (1 - c), which
    // is 24 for c = 0.92.
    return (1 - c * c) / (1 + c * c - 2 * c * std::cos(w));
}

} // namespace

TEST(VoiceStart, LoudnessScaleFollowsTheExciterTable)
{
    // G = 2.2 Qb / f0; at note 69 with no inharmonicity a Decay of 200 G gives exactly that G.
    // Between the table's points the weight is linear in ln G, so G = 1 and G = 4 sit half way.
    struct Case {
        const char* what;
        int exciter; // 0..3 noise kinds, 4 Saw, 5 Square; -1 = noise kind 7 (plays as Grain)
        double g;
        double coupling;
        double expectedScale; // S / V, before the velocity level for the noise kinds
    };
    // About 0.796. The noise kinds' expected scale is multiplied by this level.
    const double u = 0.3 + 0.7 * 90 / 127.0; // velocity 90
    const Case cases[] = {
        {"Breath below the table", 0, 0.25, 0, 0.12564 * 4.21},
        {"Breath at 0.5", 0, 0.5, 0, 0.12564 * 4.21},
        {"Breath half way to 2", 0, 1, 0, 0.12564 * (4.21 + 3.46) / 2},
        {"Mallet at 2", 1, 2, 0, 0.02221 * 8.08},
        {"Mallet half way to 8", 1, 4, 0, 0.02221 * (8.08 + 4.29) / 2},
        {"Bow at 8", 2, 8, 0, 0.09559 * 2.34},
        {"Bow above the table", 2, 40, 0, 0.09559 * 2.34},
        {"Grain half way to 2", 3, 1, 0, 0.01742 * (14.76 + 8.26) / 2},
        {"Grain above the table", 3, 16, 0, 0.01742 * 4.8},
        {"unknown kind plays as Grain", -1, 4, 0, 0.01742 * (8.26 + 4.8) / 2},
        {"Breath with the coupled drive: all-pole power", 0, 2, 0.5, 0.12564 * 3.46},
        {"Saw: no velocity, no weight", 4, 0.25, 0, 24.253},
        {"Square with the coupled drive: still the full power", 5, 40, 0.5, 24.253},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceParams p = paramsFor(0, std::max(c.exciter, 0));
        if (c.exciter < 0) p.noiseKind = 7;
        p.inharm = 0;
        // With inharm 0, Qb equals bodyDecay, and f0 at note 69 is 440 Hz. So G = 2.2 x 200 g /
        // 440 = g.
        p.bodyDecay = 200 * c.g;
        p.coupling = c.coupling;
        const Voice v = startVoice(p, 69, nullptr, nullptr, 0, 0, 90);
        ASSERT_GT(v.modeCount, 0);
        const bool oscillator = c.exciter >= 4;
        // Kind 7 is coloured like kind 3, which has c = 0, so its colour is 1.
        const int kind = c.exciter < 0 ? 3 : c.exciter;
        double power = 0;
        for (int k = 0; k < v.modeCount; ++k) {
            const double f = v.modeFreq[k], a = v.modeAmp[k], q = v.modeQ[k];
            // Oscillators use the zero-form power with no colour. Noise uses the all-pole power
            // when coupling is on, then the kind's colour.
            if (oscillator)
                power += modeNoiseGain(f, a, q, 48000);
            else
                power += (c.coupling > 0 ? allPoleNoiseGain(f, a, q, 48000) : modeNoiseGain(f, a, q, 48000))
                         * colour(kind, f, 48000);
        }
        // bankNorm must equal 1 / s, so its product with s is 1.
        const double s = std::sqrt(power) * c.expectedScale * (oscillator ? 1.0 : u);
        EXPECT_NEAR(v.bankNorm * s, 1.0, 1e-9);
        EXPECT_EQ(v.ownNorm, v.bankNorm);
    }
}

TEST(VoiceStart, PartnerLevelAndLimiterFollowTheBankPower)
{
    VoiceParams p = paramsFor(4, 2);
    p.sympathy = 0.8;
    double trace[kModeCount] = {};
    trace[2] = 3;
    const Partner partners[] = {{7, 0.6}, {4, 0.4}};
    const Voice v = startVoice(p, 55, trace, partners, 2, 0, 100, 44100);
    double total = 0;
    for (int j = 0; j < 2; ++j) {
        double bank = 0;
        for (int k = 0; k < v.partnerModeCount[j]; ++k)
            bank += modeNoiseGain(v.partnerFreq[j][k], v.partnerAmp[j][k], v.partnerQ[j][k], 44100);
        total += partners[j].weight * partners[j].weight * bank;
    }
    // Partner gain is sympathy / (0.495 x sqrt(sum of weight^2 x bank power)). The bank power is
    // taken over each partner's kept modes at 44.1 kHz.
    EXPECT_NEAR(v.partnerGain, 0.8 / (0.495 * std::sqrt(total)), 1e-9 * v.partnerGain);
    const double taus[] = {0.01, 0.1, 0.3, 0.5};
    // The four AGC smoothers are one-pole coefficients for 10, 100, 300 and 500 ms. For 10 ms the
    // coefficient is 1 - exp(-1/441), about 0.00226.
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(v.agcCoef[i], 1 - std::exp(-1 / (taus[i] * 44100)));
    // The AGC starts at unity gain with all three power followers at 0.
    EXPECT_EQ(v.agcGain, 1.0);
    EXPECT_EQ(v.mainPower + v.partnerPower + v.partnerPowerSlow, 0.0);
}

TEST(VoiceStart, ModeFrequenciesStretchAndSpreadUpwards)
{
    struct Case {
        int body;
        double stretch, inharm;
    };
    const Case cases[] = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {3, 0.5, 0.12}, {10, 1, 1}};
    // 440 / 16 = 27.5 Hz.
    const double f0 = 440 * std::exp2((21 - 69) / 12.0); // note 21: every String mode fits
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "body " << c.body << " stretch " << c.stretch << " inharm " << c.inharm);
        VoiceParams p = paramsFor(c.body, 2);
        p.stretch = c.stretch;
        p.inharm = c.inharm;
        // A rate of 768 kHz puts the limit at 345.6 kHz, so no mode is dropped and every ratio can
        // be checked.
        const Voice v = startVoice(p, 21, nullptr, nullptr, 0, 0, 100, 768000);
        const auto r = extended(c.body);
        // Only modes 0, 13, 26 and 39 are checked.
        for (int k = 0; k < v.modeCount; k += 13) {
            const double j = k + 1;
            // Stretch adds 2% x stretch at j = 40, rising as j^1.5. Inharmonicity adds 0.055 x
            // inharm x j^1.6 / 40, so both only raise frequencies.
            const double expected =
                r[static_cast<std::size_t>(k)] * (1 + 0.02 * c.stretch * std::pow(j / 40, 1.5))
                * (1 + 0.055 * c.inharm * std::pow(j, 1.6) / 40) * f0;
            EXPECT_NEAR(v.modeFreq[k], expected, 1e-12 * expected) << k;
        }
    }
}

TEST(VoiceStart, TiltExponentIsClampedAndMainQIsNotCapped)
{
    struct Case {
        int body;
        double tilt;
        double exponent;
    };
    // Body tilts: Stopped pipe 1.7, Plate 0.8, String 1.4.
    const Case cases[] = {{6, 1.5, 1.8}, {9, -1.0, 0.0}, {0, 0.35, 1.05}};
    const double zeros[kModeCount] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        VoiceParams p = paramsFor(c.body, 2);
        p.tilt = c.tilt;
        const Voice v = startVoice(p, 30, zeros);
        const double carve = p.imprint * p.carve * 0.85;
        for (int k : {1, 4, 9})
            EXPECT_NEAR(v.modeAmp[k], (1 - carve) / std::pow(k + 1.0, c.exponent), 1e-12) << k;
    }

    // With inharm 1, Qb = 2.5 x 3000 = 7500. A saturated trace raises it further, past the 1400
    // that partner Qs are held to.
    VoiceParams p = paramsFor(0, 2);
    p.bodyDecay = 3000;
    p.inharm = 1;
    double trace[kModeCount];
    std::fill(std::begin(trace), std::end(trace), 1e6);
    const Voice v = startVoice(p, 30, trace);
    const double m = bodies()[0].dose * 0.23 * 0.02 * std::pow(70.0, p.imprint);
    EXPECT_NEAR(v.modeQ[3], (1 + 4 * m) * 7500, 1e-6);
    EXPECT_GT(v.modeQ[3], 1400);
}
