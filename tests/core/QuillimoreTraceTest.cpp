// Tests of the engine trace kept in step with the shared memory, the sealed copy, "Source" and
// the memory bypass, through the generation protocol.
#include "plugin/ParamId.h"
#include "tests/support/PluginFixture.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace quillimore::test {
namespace {

using TraceSync = PluginFixture;

std::vector<double> engineTrace(const TestPlug& p) {
    return {std::begin(p.engine.trace), std::end(p.engine.trace)};
}

std::vector<double> liveTrace(const TestPlug& p) {
    const mem::MemoryState s = memoryOf(p);
    return {std::begin(s.trace), std::end(s.trace)};
}

bool allZero(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return x == 0.0; });
}

void block(TestPlug& p) {
    Outputs out(32);
    p.ProcessBlock(nullptr, out.ptr, 32);
}

// Writes a sealed trace the way a freeze does: odd generation while writing.
void seal(TestPlug& p, double value) {
    p.generation.fetch_add(1);
    for (auto& v : p.sealTrace) v.store(value);
    p.sealed = true;
    p.generation.fetch_add(1);
}

TEST_F(TraceSync, FollowsTheLiveMemoryBlendedWithTheSealBySource) {
    TestPlug& p = makePlug();
    ASSERT_TRUE(p.machine.isOpen());
    const std::vector<double> live = liveTrace(p);
    ASSERT_FALSE(allZero(live)) << "a first region is seeded with a shipped memory";
    block(p);
    EXPECT_EQ(engineTrace(p), live);

    p.setParam(kSource, 100.0);
    block(p);
    EXPECT_TRUE(allZero(engineTrace(p))) << "no sealed copy: Source 100 % silences the memory";

    seal(p, 2.0);
    p.setParam(kSource, 25.0);
    block(p);
    for (int i = 0; i < dsp::kModeCount; ++i) {
        EXPECT_NEAR(p.engine.trace[i], 0.25 * 2.0 + 0.75 * live[i], 1e-12) << i;
    }
}

TEST_F(TraceSync, BypassHearsAZeroTraceAndComesBack) {
    TestPlug& p = makePlug();
    block(p);
    const std::vector<double> before = engineTrace(p);
    p.uiSetHearBare(true);
    block(p);
    EXPECT_TRUE(allZero(engineTrace(p)));
    p.uiSetHearBare(false);
    block(p);
    EXPECT_EQ(engineTrace(p), before);
    EXPECT_EQ(p.generation.load() % 2, 0);
}

TEST_F(TraceSync, AnOddGenerationKeepsThePreviousTraceUntilTheWriteEnds) {
    TestPlug& p = makePlug();
    p.setParam(kSource, 100.0);
    block(p);
    const uint64_t stamp = p.engine.traceStamp;
    p.generation.fetch_add(1);  // a writer is in the middle of the sealed copy
    for (auto& v : p.sealTrace) v.store(5.0);
    block(p);
    EXPECT_TRUE(allZero(engineTrace(p)));
    EXPECT_EQ(p.engine.traceStamp, stamp);
    p.generation.fetch_add(1);
    block(p);
    EXPECT_EQ(p.engine.trace[7], 5.0);
    EXPECT_NE(p.engine.traceStamp, stamp);
}

// The audio thread plays the copy of the memory that its instance's idle tick made (a host
// ticks every instance of a module in the same timer call).
TEST_F(TraceSync, AnotherInstancesEngravingReachesTheBlockAfterTheNextIdleTick) {
    TestPlug& a = makePlug();
    TestPlug& b = makePlug();
    block(b);
    const std::vector<double> before = engineTrace(b);
    a.midi(0x90, 60, 120);
    a.midi(0x90, 64, 120);  // an interval: one ink event
    Outputs out(4800);
    a.ProcessBlock(nullptr, out.ptr, 4800);
    a.midi(0x90, 67, 120);
    a.OnIdle();
    EXPECT_EQ(a.engravedCount, 2u);
    b.OnIdle();
    block(b);
    EXPECT_NE(engineTrace(b), before);
    EXPECT_EQ(engineTrace(b), liveTrace(b));
}

TEST_F(TraceSync, WithTheMemoryClosedTheSealAloneShapesTheTrace) {
    squatRegion();
    TestPlug& p = makePlug();
    ASSERT_FALSE(p.machine.isOpen());
    seal(p, 3.0);
    p.setParam(kSource, 50.0);
    block(p);
    for (double v : engineTrace(p)) EXPECT_DOUBLE_EQ(v, 1.5);
    // Ink waits in the ring while the memory is closed.
    p.midi(0x90, 60, 100);
    p.midi(0x90, 62, 100);
    p.OnIdle();
    EXPECT_EQ(p.inkRing.size(), 1u);
}


// A restore rewrites the sealed copy on the main thread while the audio thread keeps building
// its trace: no block may take a trace that mixes the old and the new copy.
TEST_F(TraceSync, ASealRewrittenDuringBlocksIsNeverHalfRead) {
    iplug::IByteChunk chunks[2];
    for (int k = 0; k < 2; ++k) {
        TestPlug& src = makePlug();
        seal(src, 1.0 + k);
        src.setParam(kSource, 100.0);  // the trace is the sealed copy alone
        ASSERT_TRUE(src.SerializeState(chunks[k]));
    }
    TestPlug& p = makePlug();
    p.setParam(kSource, 100.0);  // as in both chunks: every trace is a sealed copy (zero at first)
    block(p);
    std::atomic<bool> done{false};
    std::thread restorer([&] {
        for (int i = 0; i < 20000; ++i) p.UnserializeState(chunks[i % 2], 0);
        done.store(true);
    });
    std::vector<double> mixed;
    int blocks = 0;
    while ((!done.load() || blocks < 100) && mixed.empty()) {
        block(p);
        ++blocks;
        const std::vector<double> t = engineTrace(p);
        if (!std::all_of(t.begin(), t.end(), [&](double v) { return v == t[0]; })) mixed = t;
    }
    restorer.join();
    EXPECT_TRUE(mixed.empty()) << "a block took a half-written seal: " << ::testing::PrintToString(mixed);
    block(p);
    EXPECT_EQ(engineTrace(p), std::vector<double>(dsp::kModeCount, 2.0)) << "the last restore is taken";
}

}  // namespace
}  // namespace quillimore::test
