// Tests at the extremes: every body and exciter at the parameter limits, every supported sample
// rate and block length; output must stay finite and bounded and fall silent after release.
#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace dsptest;

namespace {

struct Scenario {
    VoiceParams params;
    EffectSettings fx;
    double damper;
    int velocity;
};

Scenario minimumScenario(int body, int exciter)
{
    return {minimumParams(body, exciter), {20, 0, 0, 0, -24}, 0.0, 1};
}

Scenario maximumScenario(int body, int exciter)
{
    return {maximumParams(body, exciter), {1500, 1, 1, 1, 12}, 1.0, 127};
}

// A heavily worn trace with a few huge values: partners, carve and the coupled drive all engage.
void wear(QuillimoreEngine& e)
{
    for (int m = 0; m < kModeCount; ++m) e.trace[m] = (m % 3 == 0) ? 1e6 : 0.5 * m;
    e.traceStamp = 77;
}

struct Outcome {
    bool finite = true;
    double heldPeak = 0, releasePeak = 0, tailPeak = 0;
    bool voicesFreed = false;
};

void scan(Outcome& o, const Render& r, double& peakOut)
{
    for (const auto* ch : {&r.l, &r.r, &r.bareL, &r.bareR, &r.bare2L, &r.bare2R}) {
        o.finite = o.finite && allFinite(*ch);
        peakOut = std::max(peakOut, peak(*ch));
    }
}

const int kNotes[] = {0, 127}; // the lowest note rings every mode, the highest crowds Nyquist

std::unique_ptr<QuillimoreEngine> startScenario(const Scenario& s, double rate)
{
    auto e = preparedEngine(rate);
    e->setBareEnabled(true);
    wear(*e);
    for (int n : kNotes) e->noteOn(n, s.velocity, s.params, 16);
    return e;
}

// Plays the notes held for `heldS`, releases them and runs until every voice of both banks has
// been freed (or `maxReleaseS` has passed), then one more stretch.
Outcome playScenario(const Scenario& s, double rate, int block, double heldS, double maxReleaseS)
{
    auto e = startScenario(s, rate);
    Outcome o;
    scan(o, render(*e, static_cast<int>(heldS * rate), block, 16, s.fx, true), o.heldPeak);
    for (int n : kNotes) e->noteOff(n, s.damper);
    const int step = static_cast<int>(0.05 * rate);
    for (double t = 0; t < maxReleaseS && !o.voicesFreed; t += 0.05) {
        scan(o, render(*e, step, block, 16, s.fx, true), o.releasePeak);
        o.voicesFreed = true;
        for (int i = 0; i < kMaxVoices; ++i) o.voicesFreed = o.voicesFreed && !e->voices[i].active && !e->bareVoices[i].active;
    }
    scan(o, render(*e, step, block, 16, s.fx, true), o.tailPeak);
    return o;
}

// The first held and released stretch of a scenario, main and own-gain bare outputs.
std::vector<double> burst(const Scenario& s, double rate, int block, double heldS, double releasedS)
{
    auto e = startScenario(s, rate);
    const Render held = render(*e, static_cast<int>(heldS * rate), block, 16, s.fx, true);
    for (int n : kNotes) e->noteOff(n, s.damper);
    const Render released = render(*e, static_cast<int>(releasedS * rate), block, 16, s.fx, true);
    std::vector<double> out;
    for (const Render* r : {&held, &released})
        for (const auto* ch : {&r->l, &r->r, &r->bare2L}) out.insert(out.end(), ch->begin(), ch->end());
    return out;
}

void expectSound(const Outcome& o, const EffectSettings& fx)
{
    // A generous ceiling: a resonance or feedback that runs away exceeds it within a burst.
    const bool effectsOff = fx.delayMix == 0 && fx.verbMix == 0;
    const double bound = (effectsOff ? 2.0 : 50.0) * std::pow(10.0, fx.levelDb / 20);
    EXPECT_TRUE(o.finite);
    EXPECT_LT(o.heldPeak, bound);
    EXPECT_LT(o.releasePeak, bound);
    EXPECT_TRUE(o.voicesFreed);
    // With delay and reverb off nothing is left once the voices are gone; with them on the
    // tails are the effects' own and decay on their own time.
    if (effectsOff) {
        EXPECT_EQ(o.tailPeak, 0.0);
    }
}

const char* const kExciterNames[] = {"Breath", "Mallet", "Bow", "Grain", "Saw", "Square"};

class ExtremesPerBody : public testing::TestWithParam<int> {};

} // namespace

TEST_P(ExtremesPerBody, EveryExciterAtParameterMinimaAndMaxima)
{
    const int body = GetParam();
    for (int ex = 0; ex < 6; ++ex) {
        {
            SCOPED_TRACE(std::string("minima, ") + kExciterNames[ex]);
            const Scenario sc = minimumScenario(body, ex);
            expectSound(playScenario(sc, 48000, 512, 0.1, 2.0), sc.fx);
        }
        {
            SCOPED_TRACE(std::string("maxima, ") + kExciterNames[ex]);
            const Scenario sc = maximumScenario(body, ex);
            const Outcome o = playScenario(sc, 48000, 512, 0.1, 2.0);
            expectSound(o, sc.fx);
            EXPECT_GT(o.heldPeak, 0.0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Extremes, ExtremesPerBody, testing::Range(0, kBodyCount),
                         [](const testing::TestParamInfo<int>& i) {
                             std::string n = bodies()[static_cast<std::size_t>(i.param)].name;
                             std::erase(n, ' ');
                             return n;
                         });

namespace {
class ExtremesPerRate : public testing::TestWithParam<int> {};
}

TEST_P(ExtremesPerRate, EveryBlockLengthStaysFiniteAndFallsSilent)
{
    const double rate = GetParam();
    struct Voicing {
        const char* what;
        Scenario s;
    };
    // The highest body with the brightest oscillator at the top of every range, and the
    // sparsest exciter on the body with a mode below the note at the bottom.
    const Voicing voicings[] = {{"Tine, Saw, maxima", maximumScenario(10, 4)},
                                {"Bell, Grain, minima", minimumScenario(2, 3)}};
    int audible = 0;  // references with sound in them: two silences match at any block length
    for (const Voicing& v : voicings) {
        SCOPED_TRACE(v.what);
        expectSound(playScenario(v.s, rate, 512, 0.05, 1.5), v.s.fx);
        // Voices render on their own 512-sample grid whatever the host's block, so every block
        // length gives the very same samples: what holds for 512 holds for all of them. (Not
        // so for the Mallet, whose pitch rise follows a level measured per rendered chunk.)
        const auto reference = burst(v.s, rate, 512, 0.03, 0.03);
        audible += peak(reference) > 0.0 ? 1 : 0;
        for (int block : {1, 7, 16384}) {
            const auto other = burst(v.s, rate, block, 0.03, 0.03);
            EXPECT_TRUE(other == reference) << "block " << block;
        }
    }
    EXPECT_GE(audible, 1) << "the block lengths were only compared on silence";
    // The Mallet's pitch rise follows a level measured once per rendered chunk, and a chunk ends
    // at the end of every engine call too: short host blocks move it faster, so each block length
    // is checked on its own.
    const Scenario mallet = maximumScenario(1, 1);
    const double bound = 50.0 * std::pow(10.0, mallet.fx.levelDb / 20);
    for (int block : {1, 7, 512, 16384}) {
        SCOPED_TRACE(testing::Message() << "Drumhead, Mallet, maxima, block " << block);
        const auto out = burst(mallet, rate, block, 0.03, 0.03);
        EXPECT_TRUE(allFinite(out));
        EXPECT_GT(peak(out), 0.0);
        EXPECT_LT(peak(out), bound);
    }
}

INSTANTIATE_TEST_SUITE_P(Extremes, ExtremesPerRate, testing::Values(8000, 44100, 48000, 96000, 192000, 768000),
                         [](const testing::TestParamInfo<int>& i) { return "Hz" + std::to_string(i.param); });

TEST(Extremes, ModesAtOrAboveNyquistAreSilentNotNoise)
{
    // At 8 kHz the Tine's second mode above note 96 is far beyond Nyquist: only what fits sounds.
    auto e = preparedEngine(8000);
    VoiceParams p = paramsFor(10, 4);
    p.glideMs = 100; // glide upwards from a low note pushes modes towards the guard
    e->noteOn(20, 100, p, 16);
    e->noteOn(127, 100, p, 16);
    const Render r = render(*e, 8000, 256);
    EXPECT_TRUE(allFinite(r.l));
    EXPECT_LT(peak(r.l), 1.0);
    EXPECT_EQ(e->voices[1].modeCount, 0);
}
