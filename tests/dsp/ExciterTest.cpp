// Tests of the random generator and the exciter with its envelope.
#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace dsptest;

TEST(Rng, SplitMixSequenceFromZero)
{
    Rng r;
    // First outputs of SplitMix64 seeded with 0, as 53-bit fractions.
    EXPECT_DOUBLE_EQ(r.uniform(), static_cast<double>(0xE220A8397B1DCDAFull >> 11) * 0x1.0p-53);
    EXPECT_DOUBLE_EQ(r.uniform(), static_cast<double>(0x6E789E6AA1B965F4ull >> 11) * 0x1.0p-53);
}

// With 200000 draws the mean's standard error is about 1/sqrt(200000) ≈ 0.0022, so the 0.01 bound
// is roughly 4.5 of them. The mean square of unit normals has variance 2, giving a standard error
// near 0.0032 against the 0.02 bound.
TEST(Rng, NormalsHaveUnitSpreadAndComeInPairs)
{
    Rng r;
    r.state = 12345;
    double sum = 0, sq = 0;
    const int n = 200000;
    for (int i = 0; i < n; ++i) {
        const double x = r.normal();
        ASSERT_TRUE(std::isfinite(x));
        sum += x;
        sq += x * x;
    }
    EXPECT_NEAR(sum / n, 0.0, 0.01);
    EXPECT_NEAR(sq / n, 1.0, 0.02);

    // A fresh generator's first normal() makes a pair: it returns one value and keeps the other as
    // spare. The next call hands that spare back unchanged and clears the flag.
    Rng a;
    a.normal();
    EXPECT_TRUE(a.hasSpare);
    const double spare = a.spare;
    EXPECT_EQ(a.normal(), spare);
    EXPECT_FALSE(a.hasSpare);
}

namespace {

// Builds a voice on note 60 at velocity 100 and 48 kHz with the chosen exciter. The counter is
// what the tests below vary to get the same or a different random sequence.
Voice exciterVoice(int exciter, uint64_t counter, VoiceParams p = {})
{
    setExciter(p, exciter);
    return startVoice(p, 60, nullptr, nullptr, 0, 0, 100, 48000, counter);
}

// Age is advanced by one sample period after each sample, as rendering would, because envelopes,
// swells and bursts are read from the voice's age.
std::vector<double> excite(Voice& v, int n)
{
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(v.exciterSample());
        v.age += 1 / v.sampleRate;
    }
    return out;
}

} // namespace

TEST(Exciter, SameCounterSameSequenceForEveryExciter)
{
    for (int ex = 0; ex < 6; ++ex) {
        Voice a = exciterVoice(ex, 42), b = exciterVoice(ex, 42), c = exciterVoice(ex, 43);
        const auto sa = excite(a, 4800), sb = excite(b, 4800), sc = excite(c, 4800);
        EXPECT_EQ(sa, sb) << ex;
        EXPECT_NE(sa, sc) << ex;
        EXPECT_GT(peak(sa), 0.0) << ex;
        // 10 is a loose ceiling on any exciter's raw output, not a level the exciters aim at.
        EXPECT_LE(peak(sa), 10.0) << ex;
    }
}

TEST(Exciter, EnvelopeShapes)
{
    // Saw exciter: the oscillator output is bounded by 1 + the BLEP correction, so the envelope
    // shows as the ratio to an unenveloped twin.
    struct Case {
        const char* what;
        double attackMs, decayMs, sustain;
        double releaseAt; // s, < 0 = held
        double at;        // s
        double expected;  // envelope value
    };
    const Case cases[] = {
        {"attack half way", 10, 100, 0.5, -1, 0.005, 0.5},
        {"decay half way", 10, 100, 0.5, -1, 0.060, 0.75},
        {"sustain", 10, 100, 0.5, -1, 0.5, 0.5},
        {"zero attack and decay start at sustain", 0, 0, 0.3, -1, 0.0, 0.3},
        {"release during attack starts from sustain", 100, 100, 0.6, 0.01, 0.01 + 1e-9, 0.6},
        {"one release time constant later", 100, 100, 0.6, 0.01, 0.01 + 0.2, 0.6 * std::exp(-1.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceParams p;
        p.attackMs = c.attackMs;
        p.envDecayMs = c.decayMs;
        p.sustain = c.sustain;
        p.releaseMs = 200;
        Voice v = exciterVoice(4, 1, p);
        const VoiceParams flat = withFlatEnvelope(p);
        Voice ref = exciterVoice(4, 1, flat);
        // Both voices sit at the same phase and age, so the saw value and its correction cancel in
        // the ratio. Only the envelope is left.
        v.phase = ref.phase = 0.3;
        v.age = ref.age = c.at;
        // Release at 0.01 s falls inside a 100 ms attack. The expected value shows the release
        // starts from the sustain level, not from the attack's partial level.
        if (c.releaseAt >= 0) {
            v.held = false;
            v.releaseStart = c.releaseAt;
        }
        const double env = v.exciterSample() / ref.exciterSample();
        EXPECT_NEAR(env, c.expected, 1e-6);
    }
}

// Grains fire with probability 1/260 per sample, so about 48000/260 ≈ 185 of one second's samples
// are expected to be non-zero.
TEST(Exciter, GrainIsSparse)
{
    Voice v = exciterVoice(3, 9);
    const auto s = excite(v, 48000);
    int grains = 0;
    for (double x : s) grains += x != 0.0 ? 1 : 0;
    EXPECT_GT(grains, 100);
    EXPECT_LT(grains, 300);
}

TEST(Exciter, SawFollowsTheGlidingFrequency)
{
    // Setting currentFreq directly bypasses the start frequency. One second at 48 kHz and 1000 Hz
    // should give about 1000 upward zero crossings.
    Voice v = exciterVoice(4, 5);
    v.currentFreq = 1000;
    const auto s = excite(v, 48000);
    int wraps = 0;
    // The ramp crosses zero upwards once per cycle, mid-way; the wrap itself goes downwards.
    for (std::size_t i = 1; i < s.size(); ++i) wraps += (s[i - 1] < 0.0 && s[i] >= 0.0) ? 1 : 0;
    EXPECT_NEAR(wraps, 1000, 10);
}

TEST(Rng, NormalRedrawsAZeroUniform)
{
    // SplitMix64 maps 0 to 0, so this state makes the very next uniform draw exactly 0.
    Rng r;
    r.state = 0 - 0x9E3779B97F4A7C15ull;
    // The probe copy replays the same draws. normal() must skip the zero (log of 0 is infinite)
    // and build its pair from the two uniforms after it.
    Rng probe = r;
    ASSERT_EQ(probe.uniform(), 0.0);
    const double u1 = probe.uniform(), u2 = probe.uniform();
    const double x = r.normal();
    ASSERT_TRUE(std::isfinite(x));
    EXPECT_DOUBLE_EQ(x, std::sqrt(-2 * std::log(u1)) * std::cos(2 * std::numbers::pi * u2));
    EXPECT_DOUBLE_EQ(r.spare, std::sqrt(-2 * std::log(u1)) * std::sin(2 * std::numbers::pi * u2));
}

TEST(Exciter, NoiseKindsFollowTheirColourAndBurstEnvelope)
{
    struct Case {
        const char* what;
        int noiseKind;
        double feedback, input; // one-pole colouring of the normal values
        double envRate;         // per second
    };
    const Case cases[] = {
        {"Breath", 0, 0.92, 0.08, 1.2},
        {"Mallet", 1, 0.7, 0.3, 180},
        {"Bow", 2, 0.95, 0.05, 0.9},
    };
    const double rate = 48000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceParams p = withFlatEnvelope({});
        p.noiseKind = c.noiseKind;
        Voice v = startVoice(p, 60, nullptr, nullptr, 0, 0, 64, rate, 21);
        Rng rng = v.rng;
        // Velocity 64 gives 0.3 + 0.7·64/127 ≈ 0.653 as the exciter's level factor.
        const double level = 0.3 + 0.7 * 64 / 127.0;
        double state = 0, env = 1;
        for (int i = 0; i < 2000; ++i) {
            const double age = i / rate;
            // The envelope decays before its first use, so even sample 0 is scaled by one step of
            // decay.
            env *= std::exp(-c.envRate / rate);
            const double swell = c.noiseKind == 2 ? 1 - std::exp(-12 * age) : 1.0;
            state = c.feedback * state + c.input * rng.normal() * env * swell;
            const double s = v.exciterSample();
            v.age += 1 / rate;
            ASSERT_NEAR(s, level * state, 1e-12) << i;
        }
        // After 2000 samples the Mallet's burst has fallen to exp(-180·2000/48000) = exp(-7.5) ≈
        // 5.5e-4.
        EXPECT_NEAR(v.noiseEnv, std::exp(-c.envRate * 2000 / rate), 1e-12);
    }

    // Grain: a uniform draw first, a normal value only for a grain, 1/260 of the samples.
    VoiceParams p = withFlatEnvelope({});
    p.noiseKind = 3;
    // At velocity 127 the level factor is 0.3 + 0.7 = 1, which is why the grain check below leaves
    // it out.
    Voice v = startVoice(p, 60, nullptr, nullptr, 0, 0, 127, rate, 22);
    Rng rng = v.rng;
    double env = 1;
    for (int i = 0; i < 20000; ++i) {
        env *= std::exp(-6 / rate);
        const double grain = rng.uniform() < 1.0 / 260 ? rng.normal() : 0.0;
        const double s = v.exciterSample();
        v.age += 1 / rate;
        ASSERT_NEAR(s, env * grain, 1e-12) << i;
    }
}

TEST(Exciter, SquareIsTheDifferenceOfTwoSawsHalfACycleApart)
{
    // At 100 Hz one cycle is 480 samples, so 4800 samples hold ten cycles and twenty edges. With
    // the envelope flattened, only samples near those edges may leave ±0.5.
    Voice v = exciterVoice(5, 8);
    v.currentFreq = 100;
    v.params = withFlatEnvelope(v.params);
    const auto s = excite(v, 4800);
    int high = 0, low = 0;
    for (double x : s) {
        high += std::fabs(x - 0.5) < 1e-9 ? 1 : 0;
        low += std::fabs(x + 0.5) < 1e-9 ? 1 : 0;
    }
    // Away from its two edges per cycle the square sits at +-0.5, half the time each.
    EXPECT_GT(high + low, 4700);
    EXPECT_NEAR(high, low, 60);
    EXPECT_LE(peak(s), 1.0);
}
