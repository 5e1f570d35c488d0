// Tests that the audio-thread operations allocate nothing, take no lock and open no file, and
// that a repeated preparation at the same rate allocates nothing either.
#include "DspTestSupport.h"

#include "dsp/InkTracker.h"
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

using namespace dsptest;
using quillimore::test::RealtimeCounts;
using quillimore::test::RealtimeGuard;

namespace {

// Uses EXPECT rather than ASSERT, so a failing count still lets the other two be reported.
void expectNothingCounted(const RealtimeCounts& c)
{
    EXPECT_EQ(c.allocations, 0u);
    EXPECT_EQ(c.locks, 0u);
    EXPECT_EQ(c.fileOpens, 0u);
}

} // namespace

TEST(RealTime, AudioThreadCallsAllocateLockAndOpenNothing)
{
    // Without the guard's counting, every count would read zero and the test would pass for no
    // reason.
    if (!RealtimeGuard::enabled()) GTEST_SKIP() << "sanitizer build: nothing is counted";
    auto e = preparedEngine(48000);
    std::vector<double> l(2048), r(2048), bl(2048), br(2048), b2l(2048), b2r(2048);
    VoiceParams rich = maximumParams(3, 4);
    rich.glideMs = 30;
    for (int m = 0; m < kModeCount; ++m) e->trace[m] = 0.1 * (m % 5);
    InkTracker tracker;
    InkEvent ev;

    // The guard starts counting only after the engine, the buffers and the tracker exist, so their
    // allocations are not counted.
    RealtimeGuard guard;
    e->setBareEnabled(true);
    for (int i = 0; i < 20; ++i) {
        e->traceStamp = static_cast<uint64_t>(i); // forces a partner search on every note
        rich.body = i % kBodyCount;
        // Cycles the oversampling through 1, 4 and 8: i = 0 gives 1, i = 1 gives 4, i = 2 gives 8.
        rich.oversampling = (i % 3) == 0 ? 1 : (i % 3 == 1 ? 4 : 8);
        // Odd notes take the rich parameters and even ones a plain body and exciter. Velocity
        // climbs from 30 to 106. Only every third note is released, so 13 of the 20 notes stay
        // held against the limit of 12.
        e->noteOn(40 + i, 30 + i * 4, i % 2 ? rich : paramsFor(i % kBodyCount, i % 6), 12);
        tracker.noteOn(40 + i, 0.5, 0, i * 0.1, ev);
        tracker.pressure(0.3, -1, i * 0.1 + 0.05);
        // Each block is 700 frames, which is not a multiple of the voices' 512-sample grid.
        e->process(l.data(), r.data(), 700, 12, 340, 0.3, 0.6, 0.3, -3, bl.data(), br.data(), b2l.data(), b2r.data());
        if (i % 3 == 0) {
            e->noteOff(40 + i, 0.3);
            tracker.noteOff(40 + i, 0, i * 0.1 + 0.08);
        }
    }
    e->releaseAllHeld();
    e->process(l.data(), r.data(), 2048, 4, 340, 0.3, 0.6, 0.3, -3, bl.data(), br.data(), b2l.data(), b2r.data());
    e->setBareEnabled(false);
    // Runs a single frame with the bare outputs omitted, which covers the path without bare
    // buffers.
    e->process(l.data(), r.data(), 1, 1, 340, 0.3, 0.6, 0.3, -3);
    expectNothingCounted(guard.counts());
}

TEST(RealTime, RepeatedPrepareAtTheSameRateAllocatesNothing)
{
    if (!RealtimeGuard::enabled()) GTEST_SKIP() << "sanitizer build: nothing is counted";
    auto e = preparedEngine(44100);
    {
        RealtimeGuard guard;
        e->prepare(44100);
        // A lower rate is also covered, not only a repeat of the same one.
        e->prepare(22050); // smaller lines fit in place too
        expectNothingCounted(guard.counts());
    }
    // The preparation resets what a replay depends on.
    e->noteOn(60, 100, paramsFor(0, 0), 16);
    EXPECT_EQ(e->noteCounter, 4u);
    e->prepare(44100);
    EXPECT_EQ(e->noteCounter, 3u);
    EXPECT_EQ(activeVoices(*e), 0);
    EXPECT_DOUBLE_EQ(e->voices[0].sampleRate, 44100);
}

TEST(RealTime, NoteBeforeAnyPreparationIsDroppedWithoutAllocating)
{
    if (!RealtimeGuard::enabled()) GTEST_SKIP() << "sanitizer build: nothing is counted";
    // Not prepared, so the note and the process call must both do nothing.
    auto e = std::make_unique<QuillimoreEngine>();
    std::vector<double> l(64), r(64);
    RealtimeGuard guard;
    e->noteOn(60, 100, paramsFor(0, 2), 16);
    e->process(l.data(), r.data(), 64, 16, 340, 0.5, 0.5, 0.5, 0);
    expectNothingCounted(guard.counts());
    EXPECT_EQ(activeVoices(*e), 0);
    EXPECT_EQ(peak(l), 0.0);
}
