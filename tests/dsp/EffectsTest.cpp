// Tests of the stereo delay and the Schroeder reverb.
#include "DspTestSupport.h"

#include <gtest/gtest.h>

using namespace dsptest;

namespace {

// Index of the first non-zero sample of the wet part after an impulse at sample 0.
int firstEcho(StereoDelay& d, double delayMs, int n)
{
    // Both sides get a unit impulse and the delay runs at mix 1. The scan starts at 1 because
    // sample 0 still holds the dry impulse, and −1 means no echo within n samples.
    std::vector<double> l(static_cast<std::size_t>(n), 0.0), r = l;
    l[0] = r[0] = 1.0;
    d.process(l.data(), r.data(), n, delayMs, 1.0);
    for (int i = 1; i < n; ++i)
        if (l[static_cast<std::size_t>(i)] != 0.0) return i;
    return -1;
}

} // namespace

// At 48 kHz the line is 1.6 s plus 4 samples, 76804. The delay in samples is 0.001·ms·rate held
// within [1, length − 1]: 0 and −50 ms give 1, 10 ms gives 480, 340 ms gives 16320 and 5000 ms
// stops at 76803. Running len + 10 samples leaves room for even the longest echo.
TEST(StereoDelay, DelayTimeIsHeldBetweenOneSampleAndTheLine)
{
    struct Case {
        double delayMs;
        int echoAt;
    };
    const int len = static_cast<int>(1.6 * 48000) + 4;
    const Case cases[] = {{0, 1}, {-50, 1}, {10, 480}, {340, 16320}, {5000, len - 1}};
    for (const Case& c : cases) {
        StereoDelay d;
        d.prepare(48000);
        ASSERT_EQ(d.bufL.size(), static_cast<std::size_t>(len));
        EXPECT_EQ(firstEcho(d, c.delayMs, len + 10), c.echoAt) << c.delayMs;
    }
}

// At 1000 Hz, 10 ms is 10 samples. The first echo is the impulse times the mix, 0.5, and each
// later one is multiplied by the fixed feedback 0.42: 0.21 at sample 20 and 0.0882 at 30.
TEST(StereoDelay, FeedsBackAtPointFortyTwoAndKeepsTheDrySignal)
{
    StereoDelay d;
    d.prepare(1000);
    std::vector<double> l(40, 0.0), r(40, 0.0);
    l[0] = 1.0;
    d.process(l.data(), r.data(), 40, 10, 0.5);
    // The line holds single-precision samples: echoes are exact to a float's 24 bits.
    EXPECT_EQ(l[0], 1.0);
    EXPECT_EQ(l[10], 0.5);
    EXPECT_NEAR(l[20], 0.5 * 0.42, 1e-7 * 0.5 * 0.42);
    EXPECT_NEAR(l[30], 0.5 * 0.42 * 0.42, 2e-7 * 0.5 * 0.42 * 0.42);
    EXPECT_EQ(peak(r), 0.0); // the sides do not cross
}

// Against a double-precision line written out here: a long feedback run of a loud, busy signal
// stays within -135 dB of the output's peak, at a short and at the longest delay.
TEST(StereoDelay, SinglePrecisionLineStaysWithinNoiseOfADoubleLine)
{
    // Both delays, 144 samples and 72000 samples (under the 76804-sample line), run in 512-sample
    // blocks, so echoes cross block edges.
    for (const double delayMs : {3.0, 1500.0}) {
        SCOPED_TRACE(delayMs);
        const double rate = 48000;
        const int n = 200000;
        std::vector<double> l(static_cast<std::size_t>(n)), r(static_cast<std::size_t>(n));
        uint32_t seed = 12345;
        for (int i = 0; i < n; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = static_cast<double>(seed >> 8) / 16777216.0 - 0.5;
            l[static_cast<std::size_t>(i)] = 0.7 * std::sin(0.0123 * i) + noise;
            r[static_cast<std::size_t>(i)] = -0.3 * noise;
        }
        const auto dryL = l, dryR = r;
        StereoDelay d;
        d.prepare(rate);
        for (int o = 0; o < n; o += 512)
            d.process(l.data() + o, r.data() + o, std::min(512, n - o), delayMs, 1.0);

        const std::size_t len = static_cast<std::size_t>(1.6 * rate) + 4;
        const std::size_t delay = static_cast<std::size_t>(0.001 * delayMs * rate);
        for (int side = 0; side < 2; ++side) {
            const auto& dry = side == 0 ? dryL : dryR;
            const auto& got = side == 0 ? l : r;
            std::vector<double> line(len, 0.0);
            double worst = 0.0, wet = 0.0;
            // In the reference, each slot stores 0.42 times the echo it replaces plus the dry
            // input, and the output is dry plus echo, as at mix 1.
            for (std::size_t i = 0, w = 0; i < dry.size(); ++i, w = (w + 1) % len) {
                const double echo = line[(w + len - delay) % len];
                line[w] = 0.42 * echo + dry[i];
                worst = std::max(worst, std::fabs(got[i] - (dry[i] + echo)));
                wet = std::max(wet, std::fabs(echo));
            }
            // A bound of 1.8e-7 of the peak is 20·log10(1.8e-7) ≈ −135 dB.
            EXPECT_LE(worst, 1.8e-7 * peak(got)) << (side == 0 ? "left" : "right");
            EXPECT_GT(wet, 0.5 * peak(dry)); // the echoes did build up
        }
    }
}

TEST(StereoDelay, EverySampleIsTheOneASampleBySampleLineGives)
{
    // Delays from one sample to the whole line, calls of ragged lengths, both ends of the line
    // wrapping many times: the same floats in the line and the same doubles out, bit for bit.
    const double rate = 1000; // a line of 1604 samples
    for (const double delayMs : {0.0, 7.0, 300.0, 801.0, 1599.0, 5000.0}) {
        SCOPED_TRACE(delayMs);
        StereoDelay d;
        d.prepare(rate);
        const std::size_t len = d.bufL.size();
        // This is the delay's own clamp: 0 ms gives 1 sample, and 5000 ms gives 1603 on this
        // 1604-sample line.
        const auto delay = static_cast<std::size_t>(std::clamp(0.001 * delayMs * rate, 1.0, len - 1.0));
        std::vector<float> lineL(len, 0.0f), lineR(len, 0.0f);
        std::size_t w = 0;
        uint64_t seed = 7;
        int call = 0;
        for (int done = 0; done < 9000; ++call) {
            // Call lengths follow (call·37) mod 700 + 1, between 1 and 700, so block ends fall at
            // scattered points of the line.
            const int n = std::min(9000 - done, (call * 37) % 700 + 1);
            std::vector<double> l(static_cast<std::size_t>(n)), r(l.size());
            for (std::size_t i = 0; i < l.size(); ++i) {
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                l[i] = static_cast<double>(seed >> 11) * 0x1.0p-53 - 0.5;
                r[i] = 0.25 * l[i] + (i % 3 == 0 ? 0.1 : 0.0);
            }
            auto wantL = l, wantR = r;
            for (std::size_t i = 0; i < l.size(); ++i) {
                const std::size_t at = (w + len - delay) % len;
                const double dl = lineL[at], dr = lineR[at];
                // Storing rounds to float and reading widens back to double, in the same order the
                // delay uses; without this the bit-exact comparison would fail.
                lineL[w] = static_cast<float>(0.42 * dl + wantL[i]);
                lineR[w] = static_cast<float>(0.42 * dr + wantR[i]);
                wantL[i] += 0.6 * dl;
                wantR[i] += 0.6 * dr;
                w = (w + 1) % len;
            }
            d.process(l.data(), r.data(), n, delayMs, 0.6);
            ASSERT_EQ(l, wantL) << "call " << call;
            ASSERT_EQ(r, wantR) << "call " << call;
            done += n;
        }
        // The stored floats are compared as well, so a difference the output mix hides still
        // shows.
        EXPECT_EQ(d.bufL, lineL);
        EXPECT_EQ(d.bufR, lineR);
    }
}

// Before prepare the line is empty and the input must come back as it was; a zero-length call
// after prepare must not move the write position.
TEST(StereoDelay, UnpreparedOrEmptyCallsDoNothing)
{
    StereoDelay d;
    double l[2] = {1, 2}, r[2] = {3, 4};
    d.process(l, r, 2, 100, 1);
    EXPECT_EQ(l[1], 2.0);
    d.prepare(48000);
    d.process(l, r, 0, 100, 1);
    EXPECT_EQ(d.writePos, 0u);
}

// Lengths scale as base·rate/48000 and truncate, and the right combs are 17 samples longer: 1557
// and 1574 at 48 kHz, twice that at 96 kHz. At 30 Hz, 1557·30/48000 ≈ 0.97 would truncate to 0, so
// each length is held at 1.
TEST(SchroederVerb, LineLengthsFollowTheRateAndNeverVanish)
{
    struct Case {
        double rate;
        std::size_t combL0, combR0, ap0, ap1;
    };
    const Case cases[] = {{48000, 1557, 1574, 225, 556}, {96000, 3114, 3148, 450, 1112}, {30, 1, 1, 1, 1}};
    for (const Case& c : cases) {
        SchroederVerb v;
        v.prepare(c.rate);
        EXPECT_EQ(v.combL0.size(), c.combL0);
        EXPECT_EQ(v.combR0.size(), c.combR0);
        EXPECT_EQ(v.apL0.size(), c.ap0);
        EXPECT_EQ(v.apR1.size(), c.ap1);
    }
    SchroederVerb v;
    v.prepare(48000);
    EXPECT_EQ(v.combL3.size(), 1422u);
    EXPECT_EQ(v.combR3.size(), 1439u);
}

// A mix of 0 and a negative mix both bypass the reverb completely: the signal, the comb contents
// and the comb positions all stay as they were.
TEST(SchroederVerb, MixZeroLeavesSignalAndLinesUntouched)
{
    SchroederVerb v;
    v.prepare(48000);
    std::vector<double> l(2000, 0.25), r(2000, -0.25);
    const auto l0 = l, r0 = r;
    v.process(l.data(), r.data(), 2000, 0.5, 0.0);
    v.process(l.data(), r.data(), 2000, 0.5, -1.0);
    EXPECT_EQ(l, l0);
    EXPECT_EQ(r, r0);
    EXPECT_EQ(peak(v.combL0), 0.0); // no tail built up meanwhile
    EXPECT_EQ(v.combPos[0], 0u);
}

// The right combs are longer, so the two sides' tails differ. The shortest comb, 1422 samples,
// returns the impulse first, so the tail is present from sample 1400 on.
TEST(SchroederVerb, MixOneIsWetOnlyAndSidesDecorrelate)
{
    SchroederVerb v;
    v.prepare(48000);
    std::vector<double> l(4000, 0.0), r(4000, 0.0);
    l[0] = r[0] = 1.0;
    v.process(l.data(), r.data(), 4000, 0.5, 1.0);
    // The combs are still empty at sample 0: the all-passes pass nothing of the input yet.
    EXPECT_EQ(l[0], 0.0);
    EXPECT_NE(l, r);
    EXPECT_GT(peak(l, 1400), 0.0);
}

// Size is clamped to [0, 1] before it sets the comb feedback 0.7 + 0.24·size, from 0.7 to 0.94.
// Energy is summed over the second half-second, where 0.94 leaves over a hundred times the tail of
// 0.7.
TEST(SchroederVerb, SizeIsClampedToTheFeedbackRange)
{
    auto tailEnergy = [](double size) {
        SchroederVerb v;
        v.prepare(48000);
        std::vector<double> l(48000, 0.0), r(48000, 0.0);
        l[0] = r[0] = 1.0;
        v.process(l.data(), r.data(), 48000, size, 1.0);
        double e = 0;
        for (std::size_t i = 24000; i < l.size(); ++i) e += l[i] * l[i];
        return e;
    };
    EXPECT_EQ(tailEnergy(-2.0), tailEnergy(0.0));
    EXPECT_EQ(tailEnergy(3.0), tailEnergy(1.0));
    EXPECT_GT(tailEnergy(1.0), 100 * tailEnergy(0.0));
}

// In the reference model each side has four parallel combs that each read their oldest sample,
// store g times it plus the input, and are averaged by 0.25. The result passes two all-passes in
// series with coefficient 0.7, and the output is wet·mix + dry·(1 − mix).
TEST(SchroederVerb, FourCombsThenTwoAllPassesPerSide)
{
    struct Case {
        double rate, size, mix;
    };
    // The low rates keep the lines short, so the 6000 samples pass through every comb several
    // times; sizes 0 and 1 reach both ends of the feedback range.
    for (const Case c : {Case{4800, 0.5, 0.3}, Case{11025, 1.0, 1.0}, Case{8000, 0.0, 0.7}}) {
        SCOPED_TRACE(c.rate);
        SchroederVerb v;
        v.prepare(c.rate);
        const int n = 6000;
        std::vector<double> l(n), r(n);
        for (int i = 0; i < n; ++i) {
            l[static_cast<std::size_t>(i)] = i == 0 ? 1.0 : (i % 997 == 0 ? -0.5 : 0.0);
            r[static_cast<std::size_t>(i)] = i % 1301 == 3 ? 0.75 : 0.0;
        }
        const auto dryL = l, dryR = r;
        v.process(l.data(), r.data(), n, c.size, c.mix);

        const double g = 0.7 + 0.24 * c.size;
        for (int side = 0; side < 2; ++side) {
            const auto& dry = side == 0 ? dryL : dryR;
            const auto& wet = side == 0 ? l : r;
            std::vector<std::vector<double>> combs, aps;
            // Lengths scale with the rate and truncate, so 1557 at 4800 Hz gives 155; the right
            // side adds 17 before scaling.
            for (int len : {1557, 1617, 1491, 1422})
                combs.emplace_back(static_cast<std::size_t>((len + 17 * side) * c.rate / 48000), 0.0);
            for (int len : {225, 556}) aps.emplace_back(static_cast<std::size_t>(len * c.rate / 48000), 0.0);
            std::vector<std::size_t> cp(4, 0), ap(2, 0);
            for (int i = 0; i < n; ++i) {
                const double x = dry[static_cast<std::size_t>(i)];
                double a = 0;
                for (std::size_t j = 0; j < 4; ++j) {
                    const double cv = combs[j][cp[j]];
                    combs[j][cp[j]] = g * cv + x;
                    cp[j] = (cp[j] + 1) % combs[j].size();
                    a += cv;
                }
                double y = a * 0.25;
                for (std::size_t j = 0; j < 2; ++j) {
                    const double b = aps[j][ap[j]];
                    const double vv = y + 0.7 * b;
                    aps[j][ap[j]] = vv;
                    ap[j] = (ap[j] + 1) % aps[j].size();
                    y = b - 0.7 * vv;
                }
                ASSERT_NEAR(wet[static_cast<std::size_t>(i)], y * c.mix + x * (1 - c.mix), 1e-12)
                    << (side == 0 ? "left " : "right ") << i;
            }
        }
    }
}
