// Tests of voice rendering: block updates, fade-in, release, damping, glide and the bare twin.
#include "DspTestSupport.h"

#include "dsp/ModePower.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <vector>
#include <xmmintrin.h>

using namespace dsptest;

namespace {

struct VoiceRig {
    Voice v;

    explicit VoiceRig(VoiceParams p, int note = 60, double rate = 48000, const double* trace = nullptr)
        : v(startVoice(p, note, trace, nullptr, 0, 0, 100, rate, 11))
    {
    }

    // Renders like the engine: chunks ending on the voice's 512-sample grid.
    std::vector<double> run(int n, std::vector<double>* second = nullptr)
    {
        std::vector<double> out(static_cast<std::size_t>(n), 0.0);
        if (second) second->assign(static_cast<std::size_t>(n), 0.0);
        for (int off = 0; off < n;) {
            const int chunk = std::min(n - off, kVoiceBlock - v.blockPos);
            if (v.blockPos == 0) v.blockUpdate();
            v.renderChunk(out.data() + off, chunk, second ? second->data() + off : nullptr);
            v.blockPos = (v.blockPos + chunk) % kVoiceBlock;
            off += chunk;
        }
        return out;
    }
};

double rms(const std::vector<double>& s, std::size_t from, std::size_t to)
{
    double e = 0;
    for (std::size_t i = from; i < to; ++i) e += s[i] * s[i];
    return std::sqrt(e / static_cast<double>(to - from));
}

} // namespace

TEST(VoiceAges, EveryAgeIsTheRunningSumBitForBit)
{
    auto serial = [](double start, double step, int n, std::vector<double>& ages) {
        double a = start;
        for (int i = 0; i < n; ++i) {
            ages[static_cast<std::size_t>(i)] = a;
            a += step;
        }
        return a;
    };
    // Steps that land halfway between neighbours from 1.0: ties round to even, so from an odd
    // last bit the first step rounds one way and the next ones the other.
    const double tie = 0x1.0p-20 + 0x1.0p-53;
    const double odd = 1.0 + 0x1.0p-52;
    struct Row {
        double start, step;
        int n;
    };
    // A note-on, pieces that cross a power of two, a tie, long and huge ages, several rates.
    const Row rows[] = {{0, 1 / 48000.0, 512},        {1e-6, 1 / 48000.0, 512},  {0.5 - 100 / 48000.0, 1 / 48000.0, 512},
                        {1.0, 1 / 44100.0, 512},      {1.0, tie, 512},           {odd, tie, 512},           {1.5, tie, 300},
                        {3.99, 1 / 96000.0, 511},     {7.25, 1 / 22050.0, 1},    {1234.5, 1 / 48000.0, 512},
                        {3.6e5, 1 / 192000.0, 512},   {1e12, 1 / 48000.0, 512},  {2.0 - 1 / 48000.0, 1 / 48000.0, 2}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.start << " + " << row.step << " x " << row.n);
        std::vector<double> want(static_cast<std::size_t>(row.n)), got(want.size());
        const double wantEnd = serial(row.start, row.step, row.n, want);
        EXPECT_EQ(runningAges(row.start, row.step, row.n, got.data()), wantEnd);
        EXPECT_EQ(got, want);
    }
    // Twenty seconds of pieces, each continuing from the last, against one running sum.
    std::vector<double> whole(20 * 48000), pieces(whole.size());
    serial(0.0, 1 / 48000.0, static_cast<int>(whole.size()), whole);
    double a = 0.0;
    for (std::size_t at = 0; at < pieces.size(); at += 384)
        a = runningAges(a, 1 / 48000.0, static_cast<int>(std::min<std::size_t>(384, pieces.size() - at)), &pieces[at]);
    EXPECT_EQ(pieces, whole);
}

TEST(VoiceRendering, FadeInStartsSilentAndReachesFullLevel)
{
    struct Case {
        double rate;
        int fadeLen;
    };
    for (const Case c : {Case{48000, 96}, Case{8000, 16}, Case{768000, 1536}}) {
        const VoiceParams p = withFlatEnvelope(paramsFor(0, 4));
        VoiceRig rig(p, 60, c.rate);
        EXPECT_EQ(rig.v.fadeLen, c.fadeLen);
        const auto s = rig.run(c.fadeLen + 8);
        EXPECT_EQ(s[0], 0.0);
        EXPECT_NE(s[static_cast<std::size_t>(c.fadeLen - 1)], 0.0);
    }
}

TEST(VoiceRendering, ReleaseDecaysAtTheGivenRate)
{
    struct Case {
        double rate, seconds, factor;
    };
    // After release the whole voice follows exp(-rate t) on top of the exciter's own release.
    for (const Case c : {Case{0.5, 2.0, std::exp(-1.0)}, Case{40, 0.025, std::exp(-1.0)}}) {
        VoiceRig rig(paramsFor(0, 2));
        rig.run(4800);
        rig.v.noteOff(c.rate);
        EXPECT_FALSE(rig.v.held);
        EXPECT_DOUBLE_EQ(rig.v.releaseStart, rig.v.age);
        rig.run(static_cast<int>(c.seconds * 48000));
        EXPECT_NEAR(rig.v.releaseEnv, c.factor, 1e-6);
    }
}

TEST(VoiceRendering, ReleasedVoiceFallsSilentAndCountsSilence)
{
    VoiceRig rig(paramsFor(0, 1));
    rig.run(9600);
    rig.v.noteOff(40);
    rig.run(48000);
    EXPECT_GT(rig.v.silentSamples, 12000);
    const auto tail = rig.run(512);
    EXPECT_LT(peak(tail), 1e-5);
}

TEST(VoiceRendering, NoModesIsSilentButStillCounts)
{
    VoiceRig rig(paramsFor(10, 4), 127, 8000);
    ASSERT_EQ(rig.v.modeCount, 0);
    const auto s = rig.run(1000);
    EXPECT_EQ(peak(s), 0.0);
    EXPECT_EQ(rig.v.silentSamples, 1000);
}

TEST(VoiceRendering, ResonanceDampsTowardsPointNineFiveOnlyAfterRelease)
{
    VoiceParams p = paramsFor(0, 2);
    p.resonance = 1.5;
    VoiceRig rig(p);
    rig.run(2048);
    EXPECT_EQ(rig.v.resonanceDamp, 1.0);
    rig.v.noteOff(0.5); // damping runs at max(rate, 3) per second
    rig.run(48000);
    EXPECT_NEAR(rig.v.resonanceDamp, std::exp(-3.0), 1e-6);
}

TEST(VoiceRendering, CouplingDampSnapsToZero)
{
    VoiceParams p = paramsFor(0, 2);
    p.coupling = 0.8;
    double trace[kModeCount] = {};
    trace[1] = 2;
    trace[2] = 4;
    VoiceRig rig(p, 60, 48000, trace);
    rig.run(512);
    rig.v.noteOff(0.5); // coupling fades at 30 per second at least
    const auto out = rig.run(20 * 512);
    EXPECT_EQ(rig.v.couplingDamp, 0.0);
    EXPECT_TRUE(allFinite(out));
}

TEST(VoiceRendering, GlideMovesAtBlockBoundariesAndSnaps)
{
    VoiceParams p = paramsFor(0, 2);
    p.glideMs = 0.5;
    Voice v = startVoice(p, 72, nullptr, nullptr, 0, 261.63);
    EXPECT_DOUBLE_EQ(v.currentFreq, 261.63);
    v.blockUpdate(); // one 512-sample step of a 0.5 ms glide lands within 1e-4 and snaps
    EXPECT_DOUBLE_EQ(v.currentFreq, v.targetFreq);

    p.glideMs = 100;
    v = startVoice(p, 72, nullptr, nullptr, 0, 261.63);
    const double expected = v.targetFreq + (261.63 - v.targetFreq) * std::exp(-512.0 / (100 * 48));
    v.blockUpdate();
    EXPECT_NEAR(v.currentFreq, expected, 1e-9);
    for (int i = 0; i < 200 && v.currentFreq != v.targetFreq; ++i) v.blockUpdate();
    EXPECT_DOUBLE_EQ(v.currentFreq, v.targetFreq);
}

TEST(VoiceRendering, BareTwinSecondOutputIsRescaledToItsOwnLevel)
{
    VoiceRig rig(paramsFor(3, 0));
    rig.v.ownNorm = rig.v.bankNorm * 2.5;
    std::vector<double> second;
    const auto first = rig.run(3000, &second);
    for (std::size_t i = 0; i < first.size(); i += 37) EXPECT_NEAR(second[i], 2.5 * first[i], 1e-15);
}

TEST(VoiceRendering, ExcitersLandAtComparableLevels)
{
    // The normaliser exists so that switching exciter or body does not jump the level by orders
    // of magnitude; a generous factor still catches a broken formula.
    double lo = 1e9, hi = 0;
    for (int body : {0, 2, 6, 9})
        for (int ex = 0; ex < 6; ++ex) {
            VoiceParams p = paramsFor(body, ex);
            p.cutoffHz = 18000;
            p.envAmt = 0;
            VoiceRig rig(p, 57);
            const auto s = rig.run(24000);
            const double level = ex == 1 || ex == 3 ? peak(s) : rms(s, 12000, 24000);
            lo = std::min(lo, level);
            hi = std::max(hi, level);
        }
    EXPECT_GT(lo, 0.0);
    EXPECT_LT(hi / lo, 30.0) << lo << " " << hi;
}

namespace {

// What the voice feeds its filter, sample by sample: input, cutoff and effective resonance.
struct FilterFeed {
    std::vector<double> u, fc, res;
};

FilterFeed feed(Voice& v, int n)
{
    FilterFeed f{std::vector<double>(static_cast<std::size_t>(n)), std::vector<double>(static_cast<std::size_t>(n)),
                 std::vector<double>(static_cast<std::size_t>(n))};
    for (int off = 0; off < n;) {
        const int chunk = std::min(n - off, kVoiceBlock - v.blockPos);
        if (v.blockPos == 0) v.blockUpdate();
        const auto o = static_cast<std::size_t>(off);
        v.renderFilterInput(chunk, &f.u[o], &f.fc[o], &f.res[o]);
        v.finishChunk();
        v.blockPos = (v.blockPos + chunk) % kVoiceBlock;
        off += chunk;
    }
    return f;
}

} // namespace

TEST(VoiceRendering, CutoffFollowsKeyEnvelopeAndLfo)
{
    struct Case {
        const char* what;
        int note;
        double keytrack, envAmt, lfoRate, lfoAmt;
    };
    const Case cases[] = {
        {"defaults", 60, 0.5, 2.8, 0, 0},
        {"full key tracking, high note", 96, 1, 0, 0, 0},
        {"key tracking above 1 acts as 1", 96, 3, 0, 0, 0},
        {"key tracking below 0 acts as 0", 30, -2, 1, 0, 0},
        {"LFO swings between x1 and x2^depth", 60, 0.5, 0, 5, 2},
        {"LFO off without depth", 60, 0.5, 0, 5, 0},
        {"LFO off without rate", 60, 0.5, 0, 0, 2},
    };
    const double rate = 48000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VoiceParams p = paramsFor(0, 2);
        p.cutoffHz = 1500;
        p.keytrack = c.keytrack;
        p.envAmt = c.envAmt;
        p.lfoRateHz = c.lfoRate;
        p.lfoAmt = c.lfoAmt;
        VoiceRig rig(p, c.note, rate);
        const FilterFeed f = feed(rig.v, 12000);
        const double f0 = 440 * std::exp2((c.note - 69) / 12.0);
        const double key = std::pow(f0 / 261.63, std::clamp(c.keytrack, 0.0, 1.0));
        for (int i : {0, 1, 511, 512, 4800, 11999}) {
            const double age = i / rate;
            double expected = 1500 * key * std::exp2(c.envAmt * std::exp(-3.2 * age));
            if (c.lfoRate > 0 && c.lfoAmt > 0)
                expected *= std::exp2((1 - std::cos(2 * std::numbers::pi * c.lfoRate * age)) * 0.5 * c.lfoAmt);
            EXPECT_NEAR(f.fc[static_cast<std::size_t>(i)], expected, 1e-9 * expected) << i;
        }
    }
}

TEST(VoiceRendering, ResonanceAboveNinetyFiveIsPulledDownAfterRelease)
{
    struct Case {
        double resonance, releaseRate;
    };
    // The damping runs at max(rate, 3) per second; resonance at or below 0.95 is never touched.
    const Case cases[] = {{1.5, 0.5}, {1.5, 40}, {1.2, 10}, {0.5, 40}, {0.95, 0.5}};
    const double rate = 48000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.resonance << " at " << c.releaseRate);
        VoiceParams p = paramsFor(0, 2);
        p.resonance = c.resonance;
        VoiceRig rig(p, 60, rate);
        const FilterFeed held = feed(rig.v, 1000);
        for (double r : held.res) ASSERT_EQ(r, c.resonance);
        rig.v.noteOff(c.releaseRate);
        const FilterFeed released = feed(rig.v, 24000);
        const double coef = std::exp(-std::max(c.releaseRate, 3.0) / rate);
        for (int i : {0, 100, 12000, 23999}) {
            const double damp = std::pow(coef, i + 1);
            const double expected = std::min(c.resonance, 0.95 + (c.resonance - 0.95) * damp);
            EXPECT_NEAR(released.res[static_cast<std::size_t>(i)], expected, 1e-9) << i;
        }
    }
}

TEST(VoiceRendering, FadeInRampsTheFilterInputLinearly)
{
    struct Case {
        double rate;
        int fadeLen;
    };
    // At 100 Hz the fade is a single sample: only the first one is silent.
    for (const Case c : {Case{48000, 96}, Case{8000, 16}, Case{100, 1}}) {
        SCOPED_TRACE(c.rate);
        const VoiceParams p = withFlatEnvelope(paramsFor(0, 4));
        VoiceRig faded(p, 20, c.rate), plain(p, 20, c.rate);
        ASSERT_EQ(faded.v.fadeLen, c.fadeLen);
        plain.v.fadeLen = 0; // the same voice without its fade-in
        const int n = c.fadeLen + 20;
        const FilterFeed a = feed(faded.v, n), b = feed(plain.v, n);
        for (int i = 0; i < n; ++i) {
            const double gain = i < c.fadeLen ? static_cast<double>(i) / std::max(c.fadeLen - 1, 1) : 1.0;
            ASSERT_NEAR(a.u[static_cast<std::size_t>(i)], gain * b.u[static_cast<std::size_t>(i)],
                        1e-15 * std::fabs(b.u[static_cast<std::size_t>(i)]))
                << i;
        }
        EXPECT_EQ(a.u[0], 0.0);
        EXPECT_NE(b.u[0], 0.0);
    }
}

TEST(VoiceRendering, BlockUpdateRaisesOnlyTheMalletsMainModesWithItsLevel)
{
    struct Case {
        int exciter;
        double rise; // main mode multiplier at energy 10
    };
    for (const Case c : {Case{1, 1.12}, Case{2, 1.0}, Case{4, 1.0}}) {
        SCOPED_TRACE(c.exciter);
        VoiceParams p = paramsFor(0, c.exciter);
        const Partner fifth{7, 0.5};
        Voice v = startVoice(p, 48, nullptr, &fifth, 1);
        v.energy = 10;
        v.blockUpdate();
        for (int k : {0, 7}) {
            const ResonatorCoefs m = resonatorCoefs(v.modeFreq[k] * c.rise, v.modeAmp[k], v.modeQ[k], 48000);
            EXPECT_DOUBLE_EQ(v.b0[k], m.b0);
            EXPECT_DOUBLE_EQ(v.b2[k], -m.b0 * m.r);
            EXPECT_DOUBLE_EQ(v.a1[k], m.a1);
            EXPECT_DOUBLE_EQ(v.a2[k], m.r * m.r);
            const ResonatorCoefs pm = resonatorCoefs(v.partnerFreq[0][k], v.partnerAmp[0][k], v.partnerQ[0][k], 48000);
            EXPECT_DOUBLE_EQ(v.partnerA1[k], pm.a1);
            EXPECT_DOUBLE_EQ(v.partnerB0[k], 0.5 * pm.b0); // the bank's weight rides in b0 and b2
            EXPECT_DOUBLE_EQ(v.partnerB2[k], -0.5 * pm.b0 * pm.r);
        }
    }
}

TEST(VoiceRendering, ARestartedVoiceTakesItsNewNotesCoefficients)
{
    // Block updates keep coefficients whose inputs have not moved; every fresh note has a pitch
    // ratio of 1, so a voice restarted in place must still work its new note's out.
    const Partner fifth{7, 0.5};
    for (const int exciter : {2, 1}) { // Bow, and the Mallet with its pitch rise
        SCOPED_TRACE(exciter);
        const VoiceParams p = paramsFor(0, exciter);
        const auto ratios = etendre(bodies()[0].ratios, kModeCount);
        Voice restarted = startVoice(p, 48, nullptr, &fifth, 1);
        restarted.blockUpdate();
        restarted.blockUpdate();
        restarted.noteOn(67, 100, p, ratios, nullptr, 0, &fifth, 1, 0, 7);
        restarted.blockUpdate();
        Voice fresh = startVoice(p, 67, nullptr, &fifth, 1);
        fresh.blockUpdate();
        ASSERT_EQ(restarted.modeCount, fresh.modeCount);
        ASSERT_EQ(restarted.partnerPadded, fresh.partnerPadded);
        for (int k = 0; k < fresh.modeCount; ++k) {
            ASSERT_EQ(restarted.b0[k], fresh.b0[k]) << k;
            ASSERT_EQ(restarted.a1[k], fresh.a1[k]) << k;
        }
        for (int k = 0; k < fresh.partnerPadded; ++k) {
            ASSERT_EQ(restarted.partnerB0[k], fresh.partnerB0[k]) << k;
            ASSERT_EQ(restarted.partnerA1[k], fresh.partnerA1[k]) << k;
        }
    }
}

TEST(VoiceRendering, CoupledDriveFeedsTheBanksLastOutputBackThroughTheInk)
{
    // One kept mode (note 127 on the String), fully inked: the drive is
    // m = coupling x squash(couplingNorm x y^2) with y the mode's previous output.
    struct Case {
        double coupling;
        bool release;
    };
    for (const Case c : {Case{0.4, false}, Case{1.0, false}, Case{1.0, true}}) {
        SCOPED_TRACE(testing::Message() << c.coupling << (c.release ? " released" : " held"));
        VoiceParams p = withFlatEnvelope(paramsFor(0, 2));
        p.coupling = c.coupling;
        double trace[kModeCount] = {};
        trace[0] = 3;
        VoiceRig rig(p, 127, 48000, trace);
        Voice& v = rig.v;
        ASSERT_EQ(v.modeCount, 1);
        ASSERT_EQ(v.ink[0], 1.0);
        if (c.release) v.noteOff(3);
        Voice exciter = v; // the same noise, drawn separately
        const int n = 3000;
        const FilterFeed f = feed(v, n);
        double z1 = 0, z2 = 0, damp = 1, env = 1;
        for (int i = 0; i < n; ++i) {
            const double x = exciter.exciterSample();
            exciter.age += 1 / 48000.0;
            const double y = z1;
            const double l = v.couplingNorm * y * y;
            const double squash = l <= 1 ? std::tanh(l) : std::tanh(1.0) / l;
            const double m = squash * c.coupling * (c.release ? damp : 1.0);
            const double out = v.b0[0] * (x + m) - (v.a1[0] * z1 + v.a2[0] * z2);
            z2 = z1;
            z1 = out;
            double s = y * (i < v.fadeLen ? i / (v.fadeLen - 1.0) : 1.0);
            if (c.release) {
                env *= std::exp(-3 / 48000.0);
                damp = damp < 0.02 ? 0.0 : damp * std::exp(-30 / 48000.0);
                s *= env;
            }
            ASSERT_NEAR(f.u[static_cast<std::size_t>(i)], s * v.bankNorm, 1e-9 * std::max(1.0, std::fabs(s * v.bankNorm)))
                << i;
        }
    }
}

TEST(VoiceRendering, PartnerLimiterCutsFastAndRecoversSlowly)
{
    // One main mode and one partner mode (note 127 on the String, a partner a semitone up):
    // the filter input is checked against the limiter run by hand.
    struct Case {
        double sympathy, weight;
    };
    for (const Case c : {Case{1.0, 1.0}, Case{0.25, 0.6}}) {
        SCOPED_TRACE(c.sympathy);
        VoiceParams p = withFlatEnvelope(paramsFor(0, 0)); // Breath: no pitch rise, fixed coefficients
        p.sympathy = c.sympathy;
        const Partner up{1, c.weight};
        Voice v = startVoice(p, 127, nullptr, &up, 1);
        ASSERT_EQ(v.modeCount, 1);
        ASSERT_EQ(v.partnerModeCount[0], 1);
        Voice exciter = v;
        const int n = 9000;
        const FilterFeed f = feed(v, n);
        const double* k = v.agcCoef;
        double z1 = 0, z2 = 0, pz1 = 0, pz2 = 0, mainP = 0, partP = 0, slow = 0, gain = 1, lowest = 1;
        for (int i = 0; i < n; ++i) {
            const double x = exciter.exciterSample();
            exciter.age += 1 / 48000.0;
            const double y = v.b0[0] * x + z1;
            z1 = z2 - v.a1[0] * y;
            z2 = v.b2[0] * x - v.a2[0] * y;
            const double bank = v.partnerB0[0] * y + pz1;
            pz1 = pz2 - v.partnerA1[0] * bank;
            pz2 = v.partnerB2[0] * y - v.partnerA2[0] * bank;
            // The bank's weight rides in its input coefficients.
            const double part = bank * v.partnerGain;
            mainP += (y * y - mainP) * (y * y > mainP ? k[0] : k[2]);
            partP += (part * part - partP) * (part * part > partP ? k[0] : k[1]);
            slow += (partP - slow) * k[3];
            if (partP >= 0.85 * slow) {
                const double limit = mainP * v.agcTarget;
                const double goal = partP > limit && partP > 1e-20 ? std::sqrt(limit / partP) : 1.0;
                gain += (goal - gain) * (gain > goal ? k[0] : k[1]);
            }
            lowest = std::min(lowest, gain);
            const double s = (part * gain + y) * (i < v.fadeLen ? i / (v.fadeLen - 1.0) : 1.0);
            ASSERT_NEAR(f.u[static_cast<std::size_t>(i)], s * v.bankNorm, 1e-9 * std::max(1.0, std::fabs(s * v.bankNorm)))
                << i;
        }
        EXPECT_LT(lowest, 0.9); // the limiter did cut in
        EXPECT_NEAR(v.agcGain, gain, 1e-12);
    }
}

TEST(VoiceRendering, LadderFilterSubStepsAverageTheFourthStage)
{
    struct Case {
        int oversampling, steps;
        double resonance, inharm, drive, cutoff;
    };
    const Case cases[] = {
        {1, 2, 0.68, 0.12, 1.4, 2400},  {4, 8, 0.0, 0.0, 1.0, 800},   {8, 16, 1.5, 1.0, 3.0, 6000},
        {0, 2, 1.0, 0.5, 0.5, 30000},   // no oversampling value: two sub-steps; cutoff held at 0.45 x rate
    };
    const double rate = 44100;
    const int n = 2000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x" << c.oversampling << " res " << c.resonance);
        Voice v;
        v.sampleRate = rate;
        v.params.oversampling = c.oversampling;
        v.params.inharm = c.inharm;
        v.params.drive = c.drive;
        std::vector<double> u(n), fc(n), res(n), g(n);
        for (int i = 0; i < n; ++i) {
            u[static_cast<std::size_t>(i)] = 0.8 * std::sin(0.05 * i) + (i % 300 < 150 ? 0.5 : -0.5);
            fc[static_cast<std::size_t>(i)] = c.cutoff * (1 + 0.5 * std::sin(0.003 * i));
            res[static_cast<std::size_t>(i)] = c.resonance;
        }
        Voice* self = &v;
        const double* up = u.data();
        const double* fp = fc.data();
        const double* rp = res.data();
        double* gp = g.data();
        Voice::runLadders(&self, 1, n, &up, &fp, &rp, &gp);

        ScalarLadder want;
        std::vector<double> wantG(n);
        want.run(n, c.steps, rate, (1 + 2 * c.inharm) * c.drive, u.data(), fc.data(), res.data(), wantG.data());
        for (int i = 0; i < n; ++i) ASSERT_NEAR(g[static_cast<std::size_t>(i)], wantG[static_cast<std::size_t>(i)], 1e-12) << i;
        EXPECT_EQ(v.prevFilterIn, u.back());
        for (int s = 0; s < 4; ++s) EXPECT_NEAR(v.ladder[s], want.st[s], 1e-12);
    }
}

TEST(VoiceRendering, SilenceCountFollowsOnlyTheQuietRunAtTheEnd)
{
    // The count of quiet output samples carries across calls, restarts after a loud one and
    // stops at 2^30; a NaN counts as loud.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        int before;
        std::vector<double> g;
        int after;
    };
    const Case cases[] = {
        {"all quiet", 5, {0, 1e-6, -1e-6}, 8},
        {"loud last", 5, {0, 0, 1}, 0},
        {"loud inside", 5, {0, 1, 0, 0}, 2},
        {"NaN inside", 5, {0, nan, 0}, 1},
        {"at the cap", 1 << 30, {0, 0}, 1 << 30},
        {"reaches the cap", (1 << 30) - 1, {0, 0, 0}, 1 << 30},
        {"loud after the cap", 1 << 30, {1, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Voice v = startVoice(paramsFor(0, 1));
        v.velGain = 2.0; // 1e-6 x 2 stays under the 1e-5 line
        v.silentSamples = c.before;
        const int n = static_cast<int>(c.g.size());
        std::vector<double> out(c.g.size(), 0.5), out2(c.g.size(), 0.0);
        v.mixFilterOutput(n, c.g.data(), out.data(), out2.data());
        EXPECT_EQ(v.silentSamples, c.after);
        if (!std::isnan(c.g[1])) {
            EXPECT_EQ(out[1], 0.5 + 2.0 * c.g[1]);
        }
    }
}

TEST(VoiceRendering, SpentMalletDrawsNoNoiseAndSoundsTheSame)
{
    // A Mallet's burst ends with its envelope and filter state at exactly zero; from there the
    // voice skips its exciter. A copy kept running it (on a state of 1e-300, nothing audible)
    // must feed its filter the same input. Subnormals are flushed, as in the plug-in's audio
    // callback; without that the burst's envelope would stall among them instead of ending.
    struct FlushSubnormals {
        unsigned saved = _mm_getcsr();
        FlushSubnormals() { _mm_setcsr(saved | 0x8040); }
        ~FlushSubnormals() { _mm_setcsr(saved); }
    } flush;
    VoiceParams p = paramsFor(0, 1);
    p.bodyDecay = 2400; // rings long after the burst
    Voice v = startVoice(p, 48);
    for (int i = 0; i < 60 && !(v.noiseEnv == 0.0 && v.noiseState == 0.0); ++i) feed(v, 4800);
    ASSERT_EQ(v.noiseEnv, 0.0);
    ASSERT_EQ(v.noiseState, 0.0);
    Voice running = v;
    running.noiseState = 1e-300;
    const uint64_t drawn = v.rng.state;
    const FilterFeed skipped = feed(v, 4800);
    const FilterFeed full = feed(running, 4800);
    EXPECT_EQ(v.rng.state, drawn);
    EXPECT_NE(running.rng.state, drawn);
    const double level = std::fabs(full.u[0]);
    ASSERT_GT(level, 1e-9); // the body still rings
    for (std::size_t i = 0; i < full.u.size(); ++i) ASSERT_NEAR(skipped.u[i], full.u[i], 1e-12 * level) << i;
}

TEST(VoiceRendering, BowSwellIsLeftOutOnlyWhereItCannotMatter)
{
    // The Bow's noise state across the age where the swell e^(-12 age) is no longer computed
    // follows the sample-by-sample exciter, which always computes it. A swell left out too
    // early would shift the state by more than the normal draws' few ulp.
    Voice v = startVoice(paramsFor(0, 2));
    v.age = 2.0;
    Voice bySample = v;
    for (int block = 0; block < 150; ++block) { // to 3.6 s
        feed(v, 512);
        for (int i = 0; i < 512; ++i) {
            bySample.exciterSample();
            bySample.age += 1 / 48000.0;
        }
        ASSERT_NEAR(v.noiseState, bySample.noiseState, 1e-15) << block;
    }
}
