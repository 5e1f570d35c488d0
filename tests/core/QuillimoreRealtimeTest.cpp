// Tests that the audio thread's callbacks allocate nothing, lock nothing and open no file, with
// the memory changing underneath, and that a repeated reset at the same settings allocates
// nothing either (hosts stop processing on the audio thread).
#include "plugin/ParamId.h"
#include "tests/support/PluginFixture.h"
#include "tests/support/RealtimeGuard.h"

#include <cmath>
#include <sys/wait.h>
#include <unistd.h>
#include <xmmintrin.h>

namespace quillimore::test {
namespace {

using AudioThread = PluginFixture;

TEST_F(AudioThread, BlocksAndMidiAllocateNothingLockNothingOpenNothing) {
    TestPlug& p = makePlug(48000.0, 512, 3);
    TestPlug& other = makePlug(48000.0, 512, 1);
    Outputs out(512);
    p.ProcessBlock(nullptr, out.ptr, 512);

    for (int round = 0; round < 6; ++round) {
        // Main thread between blocks: another instance engraves, the trace's inputs change.
        other.midi(0x90, static_cast<uint8_t>(60 + round), 100);
        other.OnIdle();
        p.OnIdle();
        p.setParam(kSource, 10.0 * round);
        p.pushEditorNote({EditorNoteEvent::kNoteOn, static_cast<uint8_t>(50 + round), 0.7f});
        p.pushEditorNote({EditorNoteEvent::kPressure, static_cast<uint8_t>(50 + round), 0.4f});
        p.pressureSource.store(round % 2 == 0);
        p.setParam(kBody, round);

        RealtimeGuard guard;
        p.midi(0x90, static_cast<uint8_t>(60 + round), 100);
        p.midi(0xA0, static_cast<uint8_t>(60 + round), 50);
        p.midi(0xB0, 64, static_cast<uint8_t>(round % 2 ? 127 : 0));
        p.midi(0x80, static_cast<uint8_t>(59 + round), 0);
        p.midi(0xC0, 3, 0);
        p.ProcessBlock(nullptr, out.ptr, 512);
        p.ProcessBlock(nullptr, out.ptr, 0);
        const RealtimeCounts c = guard.counts();
        EXPECT_EQ(c.allocations, 0u) << "round " << round;
        EXPECT_EQ(c.locks, 0u) << "round " << round;
        EXPECT_EQ(c.fileOpens, 0u) << "round " << round;
    }
    EXPECT_GT(p.lastTraceStamp, 1u) << "the trace followed the engraved memory";
}

TEST_F(AudioThread, ResetAtTheSameRateAndBlockSizeAllocatesNothing) {
    TestPlug& p = makePlug(96000.0, 2048, 3);
    Outputs out(2048);
    p.midi(0x90, 60, 100);
    p.ProcessBlock(nullptr, out.ptr, 2048);
    RealtimeGuard guard;
    p.OnReset();
    EXPECT_EQ(guard.counts().allocations, 0u);
    EXPECT_EQ(guard.counts().locks, 0u);
}

TEST_F(AudioThread, FirstBlockWithoutResetPreparesAndPlays) {
    plugs.push_back(std::make_unique<TestPlug>(folder.string(), region));
    TestPlug& p = *plugs.back();
    p.SetSampleRate(44100.0);
    p.connectBuses(1);
    // A note handed over before the very first block is swallowed by that block's preparation.
    p.midi(0x90, 60, 100);
    Outputs out(256);
    p.ProcessBlock(nullptr, out.ptr, 256);
    EXPECT_TRUE(p.prepared.load());
    EXPECT_EQ(p.sampleRate, 44100.0);
    EXPECT_FALSE(p.inkTracker.isActive());
    p.midi(0x90, 62, 100);
    p.ProcessBlock(nullptr, out.ptr, 256);
    double energy = 0.0;
    for (double v : out.data[0]) energy += v * v;
    EXPECT_GT(energy, 0.0);
}

TEST_F(AudioThread, BlocksRunWithFlushToZeroAndGiveTheHostItsFloatModeBack) {
    TestPlug& p = makePlug();
    Outputs out(256);
    const unsigned saved = _mm_getcsr();
    _mm_setcsr(0x1f80u);  // masks set, no flush to zero: a common host default
    p.midi(0x90, 60, 100);
    p.ProcessBlock(nullptr, out.ptr, 256);
    EXPECT_EQ(_mm_getcsr() & ~0x3fu, 0x1f80u);
    _mm_setcsr(saved);
    for (double v : out.data[0]) ASSERT_TRUE(std::isfinite(v));

    // The block itself must run under the instrument's own float mode: with the host's inexact
    // exception unmasked, the first rounded operation of an unprotected block traps. Run in a
    // child process so a trap fails this test instead of ending the run.
    p.midi(0x90, 64, 100);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        _mm_setcsr(0x1f80u & ~0x1000u);  // every exception masked but inexact
        p.ProcessBlock(nullptr, out.ptr, 256);
        const unsigned after = _mm_getcsr();
        _mm_setcsr(0x1f80u);
        ::_exit((after & ~0x3fu) == (0x1f80u & ~0x1000u) ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the block trapped: it ran in the host's float mode (signal "
                                   << (WIFSIGNALED(status) ? WTERMSIG(status) : 0) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the host's float mode was not given back";
}

}  // namespace
}  // namespace quillimore::test
