// Tests of the engine: partner search, voice allocation and stealing, glide, freeing, the bare
// bank and deterministic renders.
#include "DspTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace dsptest;

namespace {

const VoiceParams kDefault = paramsFor(0, 2);

void setTrace(QuillimoreEngine& e, const std::vector<std::pair<int, double>>& values, uint64_t stamp)
{
    std::fill(std::begin(e.trace), std::end(e.trace), 0.0);
    for (auto [m, v] : values) e.trace[m] = v;
    e.traceStamp = stamp;
}

} // namespace

TEST(PartnerSearch, EmptyTraceGivesNoPartners)
{
    auto e = preparedEngine();
    e->noteOn(60, 100, kDefault, 16);
    EXPECT_EQ(e->partnerCount, 0);
    EXPECT_EQ(e->voices[0].partnerCount, 0);
}

TEST(PartnerSearch, TraceOnFifthModesPicksTheFifthFirst)
{
    auto e = preparedEngine();
    // String modes 3, 6, 12 (indices 2, 5, 11) have pitch class ~7.02.
    setTrace(*e, {{2, 1.0}, {5, 1.0}, {11, 1.0}}, 5);
    e->noteOn(60, 100, kDefault, 16);
    ASSERT_GE(e->partnerCount, 1);
    EXPECT_EQ(e->partners[0].semitones, 7);
    double sum = 0;
    for (int j = 0; j < e->partnerCount; ++j) sum += e->partners[j].weight;
    EXPECT_NEAR(sum, 1.0, 1e-12);
    EXPECT_EQ(e->cachedStamp, 5u);
    EXPECT_EQ(e->cachedBody, 0);
    EXPECT_EQ(e->voices[0].partnerCount, e->partnerCount);
}

TEST(PartnerSearch, HysteresisKeepsCurrentPartnersAndRejectsWeakNewOnes)
{
    auto e = preparedEngine();
    e->partners[0] = {7, 0.5};
    e->partners[1] = {3, 0.5};
    e->partnerCount = 2;
    setTrace(*e, {{2, 1.0}, {5, 1.0}, {11, 1.0}}, 9);
    e->noteOn(60, 100, kDefault, 16);
    // The fifth stays (it ranks first); a newcomer joins only with weight above 0.05.
    bool hasFifth = false;
    for (int j = 0; j < e->partnerCount; ++j) {
        hasFifth = hasFifth || e->partners[j].semitones == 7;
        if (e->partners[j].semitones != 7 && e->partners[j].semitones != 3) {
            EXPECT_GT(e->partners[j].weight, 0.05);
        }
    }
    EXPECT_TRUE(hasFifth);

    // Same stamp and body: the cache is used, even if someone tampered with the trace.
    const Partner before = e->partners[0];
    e->trace[1] = 100;
    e->noteOn(62, 100, kDefault, 16);
    EXPECT_EQ(e->partners[0].semitones, before.semitones);
    // A body change searches again.
    VoiceParams bell = kDefault;
    bell.body = 2;
    e->noteOn(64, 100, bell, 16);
    EXPECT_EQ(e->cachedBody, 2);
}

TEST(PartnerSearch, WeakCandidateStaysOnlyWhenAlreadyChosen)
{
    auto e = preparedEngine();
    // Only the octave mode is inked: intervals 1 and 11 rank high, the third one is weak.
    setTrace(*e, {{1, 1.0}}, 3);
    e->noteOn(60, 100, kDefault, 16); // no current partners: all three are adopted
    ASSERT_EQ(e->partnerCount, 3);
    const Partner strong = e->partners[0], weak = e->partners[2];
    ASSERT_LE(weak.weight, 0.05);

    // Already chosen: the weak one stays, with its small weight, not renormalised.
    e->partners[0] = strong;
    e->partners[1] = weak;
    e->partnerCount = 2;
    e->traceStamp = 4;
    e->noteOn(62, 100, kDefault, 16);
    bool kept = false;
    for (int j = 0; j < e->partnerCount; ++j)
        if (e->partners[j].semitones == weak.semitones) {
            kept = true;
            EXPECT_DOUBLE_EQ(e->partners[j].weight, weak.weight);
        }
    EXPECT_TRUE(kept);

    // Not chosen while another partner exists: the weak newcomer is turned away.
    e->partners[0] = strong;
    e->partnerCount = 1;
    e->traceStamp = 5;
    e->noteOn(64, 100, kDefault, 16);
    for (int j = 0; j < e->partnerCount; ++j) EXPECT_NE(e->partners[j].semitones, weak.semitones);
    for (int j = e->partnerCount; j < kMaxPartners; ++j) EXPECT_EQ(e->partners[j].semitones, 0);
}

TEST(VoiceAllocation, ChoiceAndStealingOrder)
{
    struct Case {
        const char* what;
        int maxVoices;
        int notes;                  // notes started before the last one, on slots 0, 1, 2, ...
        std::vector<int> released;  // slots released before the last note-on
        bool together;              // all started in the same block: equal ages
        int expectedSlot;           // slot of the last note
    };
    const Case cases[] = {
        {"free voice under the limit", 16, 2, {}, false, 2},
        {"limit 1 steals the held voice", 1, 1, {}, false, 0},
        {"all sixteen held: the oldest held", 16, 16, {}, false, 0},
        {"the oldest released before any older held one", 16, 16, {9, 5, 12}, false, 5},
        {"at the limit with idle voices left: the oldest released", 4, 4, {2, 3}, false, 2},
        {"at the limit with idle voices left: the oldest held", 2, 2, {}, false, 0},
        {"equal ages: the lowest index", 3, 3, {}, true, 0},
        {"equal ages among released: the lowest index", 3, 3, {2, 1}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = preparedEngine();
        for (int i = 0; i < c.notes; ++i) {
            e->noteOn(40 + i, 100, kDefault, c.maxVoices);
            if (!c.together) render(*e, 4800, 512, c.maxVoices);
        }
        for (int slot : c.released) e->noteOff(40 + slot, 0.0);
        e->noteOn(100, 100, kDefault, c.maxVoices);
        int slot = -1;
        for (int i = 0; i < kMaxVoices; ++i)
            if (e->voices[i].active && e->voices[i].note == 100) slot = i;
        EXPECT_EQ(slot, c.expectedSlot);
    }
}

TEST(VoiceAllocation, LoweringTheLimitHardReleasesOldestReleasedThenHeld)
{
    auto e = preparedEngine();
    for (int i = 0; i < 8; ++i) {
        e->noteOn(50 + i, 100, kDefault, 16);
        render(*e, 480, 480);
    }
    e->noteOff(53, 0.0); // released, slow rate
    e->noteOff(55, 0.0);
    render(*e, 1, 1, 5); // limit 5: three voices must go
    int hard = 0;
    for (const Voice& v : e->voices)
        if (v.active && !v.held && v.releaseRate == 40.0) ++hard;
    EXPECT_EQ(hard, 3);
    EXPECT_EQ(e->voices[3].releaseRate, 40.0); // the older released one
    EXPECT_EQ(e->voices[5].releaseRate, 40.0); // the younger released one
    EXPECT_EQ(e->voices[0].releaseRate, 40.0); // then the oldest held
    EXPECT_TRUE(e->voices[1].held);
    render(*e, 48000, 512, 5);
    EXPECT_EQ(activeVoices(*e), 5);
}

TEST(VoiceAllocation, ReleaseAllHeldLeavesReleasedVoicesAlone)
{
    auto e = preparedEngine();
    e->noteOn(60, 100, kDefault, 16);
    e->noteOn(64, 100, kDefault, 16);
    e->noteOff(60, 0.0);
    e->releaseAllHeld();
    EXPECT_DOUBLE_EQ(e->voices[0].releaseRate, 0.5);
    EXPECT_DOUBLE_EQ(e->voices[1].releaseRate, 40.0);
}

TEST(VoiceAllocation, NoteOffRateFollowsTheDamper)
{
    struct Case {
        double damper, rate;
    };
    for (const Case c : {Case{0, 0.5}, Case{1, 40}, Case{0.5, 0.5 * std::sqrt(80.0)}, Case{-3, 0.5}, Case{7, 40}}) {
        auto e = preparedEngine();
        e->noteOn(60, 100, kDefault, 16);
        e->noteOff(61, c.damper); // another note: nothing happens
        EXPECT_TRUE(e->voices[0].held);
        e->noteOff(60, c.damper);
        EXPECT_NEAR(e->voices[0].releaseRate, c.rate, 1e-12);
    }
}

TEST(EngineGlide, FirstNoteAfterPrepareDoesNotGlide)
{
    auto e = preparedEngine();
    VoiceParams p = kDefault;
    p.glideMs = 200;
    e->noteOn(60, 100, p, 16);
    EXPECT_DOUBLE_EQ(e->voices[0].currentFreq, e->voices[0].targetFreq);
    e->noteOff(60, 1.0);
    e->noteOn(67, 100, p, 16);
    EXPECT_NEAR(e->voices[1].currentFreq, 440 * std::exp2(-9 / 12.0), 1e-9);
    e->prepare(48000);
    e->noteOn(72, 100, p, 16);
    EXPECT_DOUBLE_EQ(e->voices[0].currentFreq, e->voices[0].targetFreq);
}

TEST(VoiceFreeing, OnlyReleasedVoicesSilentForAQuarterSecondAreFreed)
{
    auto e = preparedEngine();
    VoiceParams burst = minimumParams(0, 1); // a short mallet burst with sustain 0: soon silent
    e->noteOn(40, 100, burst, 16);
    e->noteOn(60, 100, kDefault, 16); // sustained bow
    render(*e, 48000, 512);
    EXPECT_TRUE(e->voices[0].active); // silent but held
    EXPECT_GT(e->voices[0].silentSamples, 12000);
    e->noteOff(60, 1.0); // 25 ms release: below 1e-5 within about 0.3 s
    render(*e, 9600, 512);
    EXPECT_TRUE(e->voices[1].active); // released, not yet a quarter second of silence
    e->noteOff(40, 0.0);
    render(*e, 512, 512);
    EXPECT_FALSE(e->voices[0].active); // already silent long enough when released
    render(*e, 48000, 512);
    EXPECT_FALSE(e->voices[1].active);
}

TEST(EngineRender, SameInputRendersTheSameSamples)
{
    auto play = [](int block) {
        auto e = preparedEngine();
        e->setBareEnabled(true);
        setTrace(*e, {{2, 2.0}, {4, 1.0}}, 1);
        e->noteOn(60, 100, paramsFor(0, 2), 16);
        e->noteOn(67, 80, paramsFor(4, 3), 16);
        return render(*e, 9000, block, 16, {340, 0.3, 0.5, 0.3, 0}, true);
    };
    const Render a = play(512), b = play(512), c = play(100);
    EXPECT_EQ(a.l, b.l);
    EXPECT_EQ(a.bareL, b.bareL);
    EXPECT_EQ(a.bare2L, b.bare2L);
    EXPECT_EQ(a.l, c.l); // block length does not change the sound
    EXPECT_NE(a.l, a.r); // the reverb's right combs are longer: a mono sum comes out wide
}

TEST(EngineRender, ReplayAfterPrepareRepeatsTheNoise)
{
    auto e = preparedEngine();
    e->noteOn(60, 100, paramsFor(0, 0), 16);
    const Render a = render(*e, 4096, 512);
    e->prepare(48000);
    e->noteOn(60, 100, paramsFor(0, 0), 16);
    const Render b = render(*e, 4096, 512);
    ASSERT_GT(peak(a.l), 0.0) << "two silences are equal whatever the noise does";
    EXPECT_EQ(a.l, b.l);
}

TEST(BareBank, DiffersFromMainOnlyWhereTheTraceIsNonZero)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, double>> trace;
        bool differs;
    };
    const Case cases[] = {{"zero trace", {}, false}, {"inked trace", {{2, 3.0}, {5, 1.0}}, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = preparedEngine();
        e->setBareEnabled(true);
        setTrace(*e, c.trace, 2);
        e->noteOn(60, 100, paramsFor(0, 2), 16);
        const Render r = render(*e, 8192, 512, 16, {}, true);
        EXPECT_GT(peak(r.l), 0.0);
        double diff = 0;
        for (std::size_t i = 0; i < r.l.size(); ++i) diff = std::max(diff, std::fabs(r.l[i] - r.bareL[i]));
        if (c.differs)
            EXPECT_GT(diff, 1e-4 * peak(r.l));
        else
            EXPECT_EQ(diff, 0.0);
        // At its own gain the twin equals main when there is no trace.
        if (!c.differs) {
            EXPECT_EQ(r.bare2L, r.l);
        }
    }
}

TEST(BareBank, TwinSharesTheNoteCounterAndMainLevels)
{
    auto e = preparedEngine();
    e->setBareEnabled(true);
    setTrace(*e, {{1, 5.0}}, 2);
    e->noteOn(60, 100, paramsFor(0, 2), 16);
    const Voice& v = e->voices[0];
    const Voice& t = e->bareVoices[0];
    EXPECT_EQ(t.rng.state, v.rng.state);
    EXPECT_EQ(t.bankNorm, v.bankNorm);
    EXPECT_EQ(t.velGain, v.velGain);
    EXPECT_NE(t.ownNorm, v.bankNorm);
    EXPECT_EQ(t.partnerCount, 0);
    e->noteOn(62, 100, paramsFor(0, 2), 16);
    EXPECT_EQ(e->voices[1].rng.state, v.rng.state + 1);
}

TEST(BareBank, OffSilencesItsVoicesButKeepsEffectTails)
{
    auto e = preparedEngine();
    e->setBareEnabled(true);
    e->noteOn(60, 127, paramsFor(0, 2), 16);
    const EffectSettings fx{100, 0.5, 0.8, 0.5, 0};
    render(*e, 4800, 512, 16, fx, true);
    e->setBareEnabled(false);
    EXPECT_FALSE(e->bareVoices[0].active);
    const Render tail = render(*e, 2400, 512, 16, fx, true);
    EXPECT_GT(peak(tail.bareL), 0.0);
    EXPECT_EQ(tail.bareL.size(), tail.bareR.size());
}

TEST(BareBank, NoteOffReleasesTheTwinWhateverItsState)
{
    auto e = preparedEngine();
    e->setBareEnabled(true);
    e->noteOn(60, 100, kDefault, 16);
    e->noteOff(60, 0.0);
    EXPECT_FALSE(e->bareVoices[0].held);
}

// Without its lines the bare bank has no voices either: it cannot be switched on, every path
// that would touch a twin (note-off, all-notes-off, the voice limit) leaves it alone, and the
// bare outputs stay silent. Made again, it plays at the engine's rate.
TEST(BareBank, WithoutItsLinesItStaysOffAndComesBackWhole)
{
    auto e = preparedEngine();
    e->setBareEnabled(true);
    e->setBareLines(false);
    EXPECT_TRUE(e->bareVoices.empty());
    EXPECT_FALSE(e->bareEnabled);
    e->setBareEnabled(true);
    EXPECT_FALSE(e->bareEnabled);
    for (int note : {60, 64, 67}) e->noteOn(note, 100, paramsFor(0, 2), 16);
    e->noteOff(64, 0.5);
    const Render lowered = render(*e, 1024, 512, 1, {}, true);
    e->releaseAllHeld();
    const Render off = render(*e, 1024, 512, 16, {}, true);
    EXPECT_GT(peak(lowered.l), 0.0);
    EXPECT_EQ(peak(lowered.bareL) + peak(lowered.bare2R) + peak(off.bareL) + peak(off.bare2R), 0.0);

    e->prepare(96000);
    e->setBareLines(true);
    ASSERT_EQ(e->bareVoices.size(), static_cast<std::size_t>(kMaxVoices));
    for (const Voice& v : e->bareVoices) {
        EXPECT_FALSE(v.active);
        EXPECT_EQ(v.sampleRate, 96000.0);
    }
    e->setBareEnabled(true);
    e->noteOn(60, 100, paramsFor(0, 2), 16);
    const Render on = render(*e, 1024, 512, 16, {}, true);
    EXPECT_GT(peak(on.bareL), 0.0);
    EXPECT_EQ(on.bareL, on.l); // no trace: the twin plays what the main voice plays
}

TEST(EngineRender, MatchesVoiceByVoiceRenderingExactly)
{
    // The engine runs several voices' filters side by side; the result must be the very samples
    // each voice renders on its own, added in voice order.
    auto e = preparedEngine();
    setTrace(*e, {{2, 2.0}, {5, 1.0}}, 1);
    const int quality[] = {1, 4, 8, 8, 1, 8};
    for (int i = 0; i < 6; ++i) {
        VoiceParams p = paramsFor(i % kBodyCount, i % 6);
        p.oversampling = quality[i];
        e->noteOn(48 + 5 * i, 60 + 10 * i, p, 16);
    }
    Voice copies[kMaxVoices];
    for (int i = 0; i < kMaxVoices; ++i) copies[i] = e->voices[i];

    const int frames = 1500;
    const Render r = render(*e, frames, 700);
    std::vector<double> reference(static_cast<std::size_t>(frames), 0.0);
    int compared = 0;
    for (int i = 0; i < kMaxVoices; ++i) {
        if (!copies[i].active) continue;
        ++compared;
        Voice& v = copies[i];
        std::vector<double> own(static_cast<std::size_t>(frames), 0.0);
        for (int off = 0; off < frames;) {
            // Chunks end on the voice's grid and at the end of each 700-frame engine call.
            const int callEnd = std::min(frames, (off / 700 + 1) * 700);
            const int chunk = std::min(callEnd - off, kVoiceBlock - v.blockPos);
            if (v.blockPos == 0) v.blockUpdate();
            v.renderChunk(own.data() + off, chunk, nullptr);
            v.blockPos = (v.blockPos + chunk) % kVoiceBlock;
            off += chunk;
        }
        for (int s = 0; s < frames; ++s) reference[static_cast<std::size_t>(s)] += own[static_cast<std::size_t>(s)];
    }
    ASSERT_EQ(compared, 6) << "every started voice is compared";
    ASSERT_GT(peak(reference), 0.0) << "silence against silence would prove nothing";
    // Voices were added one after the other into a zeroed buffer, as the engine adds them.
    for (int s = 0; s < frames; ++s) EXPECT_EQ(r.l[static_cast<std::size_t>(s)], reference[static_cast<std::size_t>(s)]) << s;
}

TEST(PartnerSearch, WeightsAreTheTopThreeCosineScoresOfEveryBody)
{
    // From no current partners every one of the first three is adopted with its share of the
    // positive scores; a negative score keeps its place with weight 0 (on the Plate the last
    // trace scores no interval above 0 at all).
    const std::vector<std::vector<std::pair<int, double>>> traces = {
        {{2, 1.0}, {5, 1.0}, {11, 1.0}},
        {{1, 0.3}, {3, 2.0}, {4, 0.7}, {9, 5.0}},
        {{0, 4.0}, {6, -2.0}, {7, 1.0}},
        {{3, 1.0}, {8, -1.0}, {10, -1.0}, {17, -1.0}, {30, -1.0}},
    };
    for (int body = 0; body < kBodyCount; ++body)
        for (std::size_t t = 0; t < traces.size(); ++t) {
            SCOPED_TRACE(testing::Message() << bodies()[static_cast<std::size_t>(body)].name << ", trace " << t);
            auto e = preparedEngine();
            setTrace(*e, traces[t], 1 + t);
            VoiceParams p = kDefault;
            p.body = body;
            e->noteOn(60, 100, p, 16);

            const auto pcs = bodyPic(etendre(bodies()[static_cast<std::size_t>(body)].ratios, kModeCount));
            const int count = static_cast<int>(pcs.size());
            double d = 0;
            for (int m = 0; m < count; ++m) d += e->trace[m] * e->trace[m];
            std::vector<std::pair<double, int>> scored; // (score, interval), stable by interval
            for (int i = 1; i <= 11; ++i) {
                const auto k = intervalKernel(pcs.data(), count, i);
                double q = 0, s = 0;
                for (int m = 0; m < count; ++m) q += k[static_cast<std::size_t>(m)] * k[static_cast<std::size_t>(m)];
                for (int m = 0; m < count; ++m) s += k[static_cast<std::size_t>(m)] * e->trace[m];
                scored.push_back({s / (std::sqrt(q) * std::sqrt(d)), i});
            }
            std::stable_sort(scored.begin(), scored.end(), [](auto a, auto b) { return a.first > b.first; });
            double positive = 0;
            for (int j = 0; j < 3; ++j) positive += std::max(0.0, scored[static_cast<std::size_t>(j)].first);
            const double norm = positive > 0 ? positive : 1.0; // no positive score: all weights 0
            ASSERT_EQ(e->partnerCount, 3);
            for (int j = 0; j < 3; ++j) {
                const auto [score, interval] = scored[static_cast<std::size_t>(j)];
                EXPECT_EQ(e->partners[j].semitones, interval) << j;
                EXPECT_NEAR(e->partners[j].weight, std::max(0.0, score) / norm, 1e-12) << j;
            }
        }
}

TEST(EngineRender, OutputLevelScalesEveryPairAfterTheEffects)
{
    auto play = [](double levelDb) {
        auto e = preparedEngine();
        e->setBareEnabled(true);
        setTrace(*e, {{2, 2.0}}, 1);
        e->noteOn(60, 100, paramsFor(0, 2), 16);
        return render(*e, 6000, 512, 16, {120, 0.4, 0.6, 0.3, levelDb}, true);
    };
    const Render unity = play(0);
    for (double db : {-12.0, 6.0}) {
        SCOPED_TRACE(db);
        const Render r = play(db);
        const double gain = std::pow(10.0, db / 20);
        for (auto [out, ref] : {std::pair{&r.l, &unity.l}, {&r.r, &unity.r}, {&r.bareL, &unity.bareL},
                                {&r.bareR, &unity.bareR}, {&r.bare2L, &unity.bare2L}, {&r.bare2R, &unity.bare2R}}) {
            ASSERT_GT(peak(*ref), 0.0);
            for (std::size_t i = 0; i < out->size(); i += 97) EXPECT_NEAR((*out)[i], gain * (*ref)[i], 1e-12);
        }
    }
}

TEST(PartnerSearch, ZeroWeightPartnerStaysWhileRankedAmongTheFirstThree)
{
    // Octave mode heavily inked, every other mode below zero: on the String this ranks 11, 1 and
    // 10 semitones, the third with a score below zero (weight 0).
    auto fill = [](QuillimoreEngine& e, uint64_t stamp) {
        for (int m = 1; m < kModeCount; ++m) e.trace[m] = -1.0;
        e.trace[0] = 0.0;
        e.trace[1] = 15.0;
        e.traceStamp = stamp;
    };
    struct Case {
        const char* what;
        std::vector<int> current;
        std::vector<Partner> expected;
    };
    const Case cases[] = {
        {"none current: all three adopted", {}, {{11, 0.648}, {1, 0.352}, {10, 0}}},
        {"current one at weight 0 stays", {11, 10}, {{11, 0.648}, {1, 0.352}, {10, 0}}},
        {"a newcomer at weight 0 is turned away", {11}, {{11, 0.648}, {1, 0.352}}},
        {"a current one no longer ranked is dropped", {5, 10}, {{11, 0.648}, {1, 0.352}, {10, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto e = preparedEngine();
        for (std::size_t j = 0; j < c.current.size(); ++j) e->partners[j] = {c.current[j], 0.3};
        e->partnerCount = static_cast<int>(c.current.size());
        fill(*e, 4);
        e->noteOn(60, 100, kDefault, 16);
        ASSERT_EQ(e->partnerCount, static_cast<int>(c.expected.size()));
        for (std::size_t j = 0; j < c.expected.size(); ++j) {
            EXPECT_EQ(e->partners[j].semitones, c.expected[j].semitones) << j;
            EXPECT_NEAR(e->partners[j].weight, c.expected[j].weight, 5e-4) << j;
        }
        EXPECT_EQ(e->voices[0].partnerCount, e->partnerCount);
    }
}
