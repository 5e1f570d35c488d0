// Tests of voice rendering: block updates, fade-in, release, damping, glide and the bare twin.
#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsptest;

namespace {

struct VoiceRig {
    Voice v;
    std::vector<double> ratios;

    explicit VoiceRig(VoiceParams p, int note = 60, double rate = 48000, uint64_t counter = 11)
    {
        v.sampleRate = rate;
        ratios = etendre(bodies()[static_cast<std::size_t>(p.body)].ratios, kModeCount);
        v.noteOn(note, 100, p, ratios, nullptr, 0, nullptr, 0, 0, counter);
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

TEST(VoiceRendering, FadeInStartsSilentAndReachesFullLevel)
{
    struct Case {
        double rate;
        int fadeLen;
    };
    for (const Case c : {Case{48000, 96}, Case{8000, 16}, Case{768000, 1536}}) {
        VoiceParams p = paramsFor(0, 4);
        p.attackMs = 0;
        p.envDecayMs = 0;
        p.sustain = 1;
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
    Voice v;
    const auto r = etendre(bodies()[0].ratios, kModeCount);
    v.noteOn(60, 100, p, r, trace, kModeCount, nullptr, 0, 0, 3);
    std::vector<double> out(512);
    v.blockUpdate();
    v.renderChunk(out.data(), 512, nullptr);
    v.noteOff(0.5); // coupling fades at 30 per second at least
    for (int b = 0; b < 20; ++b) {
        v.blockPos = 0;
        v.blockUpdate();
        v.renderChunk(out.data(), 512, nullptr);
    }
    EXPECT_EQ(v.couplingDamp, 0.0);
    EXPECT_TRUE(allFinite(out));
}

TEST(VoiceRendering, GlideMovesAtBlockBoundariesAndSnaps)
{
    VoiceParams p = paramsFor(0, 2);
    p.glideMs = 0.5;
    Voice v;
    const auto r = etendre(bodies()[0].ratios, kModeCount);
    v.noteOn(72, 100, p, r, nullptr, 0, nullptr, 0, 261.63, 3);
    EXPECT_DOUBLE_EQ(v.currentFreq, 261.63);
    v.blockUpdate(); // one 512-sample step of a 0.5 ms glide lands within 1e-4 and snaps
    EXPECT_DOUBLE_EQ(v.currentFreq, v.targetFreq);

    p.glideMs = 100;
    v.noteOn(72, 100, p, r, nullptr, 0, nullptr, 0, 261.63, 3);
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
