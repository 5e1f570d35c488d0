// Tests of the output buses: Main alone, Bare and Wear, channel 1 missing, long blocks.
#include "plugin/ParamId.h"
#include "tests/support/PluginFixture.h"
#include "tests/support/RealtimeGuard.h"

#include <cmath>

namespace quillimore::test {
namespace {

using OutputBuses = PluginFixture;

double energy(const std::vector<double>& v, int n) {
    double e = 0.0;
    for (int i = 0; i < n; ++i) e += v[i] * v[i];
    return e;
}

TEST_F(OutputBuses, MainAloneNeverStartsBareTwins) {
    TestPlug& p = makePlug(48000.0, 512, 1);
    Outputs out(512);
    p.midi(0x90, 60, 100);
    p.ProcessBlock(nullptr, out.ptr, 512);
    EXPECT_FALSE(p.engine.bareEnabled);
    for (const dsp::Voice& v : p.engine.bareVoices) EXPECT_FALSE(v.active);
    EXPECT_GT(energy(out.data[0], 512), 0.0);
    EXPECT_EQ(energy(out.data[2], 512), 0.0) << "unconnected channels are not written";
}

TEST_F(OutputBuses, BareLinesAndScratchExistOnlyWhileTheBareOrWearBusIsSwitchedOn) {
    // Activated with only the main bus switched on, as a VST3 host does by default.
    plugs.push_back(std::make_unique<TestPlug>(folder.string(), region));
    TestPlug& p = *plugs.back();
    p.activeBuses = 1;
    p.SetSampleRate(48000.0);
    p.SetBlockSize(512);
    p.connectBuses(1);
    p.OnReset();
    EXPECT_TRUE(p.engine.bareDelay.bufL.empty());
    EXPECT_TRUE(p.engine.bareOwnDelay.bufL.empty());
    EXPECT_TRUE(p.engine.bareVerb.combL0.empty());
    EXPECT_TRUE(p.engine.bareOwnVerb.combL0.empty());
    EXPECT_TRUE(p.bareBufL.empty());
    EXPECT_TRUE(p.engine.bareVoices.empty());
    EXPECT_FALSE(p.engine.mainDelay.bufL.empty());

    // A host that hands buffers for the Bare and Wear buses anyway gets silence there, the main
    // bus plays in whole chunks, and the audio thread allocates nothing to make up for it.
    Outputs out(512);
    p.connectBuses(3);
    p.ProcessBlock(nullptr, out.ptr, 512);
    p.midi(0x90, 60, 100);
    {
        RealtimeGuard guard;
        p.ProcessBlock(nullptr, out.ptr, 512);
        if (RealtimeGuard::enabled()) {
            EXPECT_EQ(guard.counts().allocations, 0u);
        }
    }
    EXPECT_FALSE(p.engine.bareEnabled);
    EXPECT_GT(energy(out.data[0], 512), 0.0);
    for (int c = 2; c < 6; ++c) EXPECT_EQ(energy(out.data[static_cast<size_t>(c)], 512), 0.0) << c;

    // The host switches the buses on (between activations), the bare bank gets its lines
    // there and then, and sounds.
    p.activeBuses = 3;
    p.OnOutputBusesChanged();
    EXPECT_FALSE(p.engine.bareDelay.bufL.empty());
    EXPECT_FALSE(p.engine.bareOwnVerb.combL0.empty());
    EXPECT_EQ(p.engine.bareVoices.size(), static_cast<size_t>(dsp::kMaxVoices));
    p.ProcessBlock(nullptr, out.ptr, 16); // the bare twins start with notes after this block
    p.midi(0x90, 60, 100);
    p.ProcessBlock(nullptr, out.ptr, 512);
    EXPECT_GT(energy(out.data[2], 512), 0.0);

    // Switched off again, the lines and scratch are handed back.
    p.activeBuses = 1;
    p.OnOutputBusesChanged();
    EXPECT_TRUE(p.engine.bareDelay.bufL.empty());
    EXPECT_TRUE(p.engine.bareVoices.empty());
    EXPECT_TRUE(p.bare2BufR.empty());
    EXPECT_FALSE(p.engine.bareEnabled);
}

TEST_F(OutputBuses, WearIsMainMinusTheBareBankAtMainGain) {
    TestPlug& p = makePlug(48000.0, 1024, 3);
    Outputs out(1024);
    p.ProcessBlock(nullptr, out.ptr, 16);  // takes the seeded memory as trace
    p.midi(0x90, 57, 110);
    p.midi(0x90, 64, 90);
    p.ProcessBlock(nullptr, out.ptr, 1024);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(out.data[4][i], out.data[0][i] - p.bareBufL[i]) << i;
        ASSERT_EQ(out.data[5][i], out.data[1][i] - p.bareBufR[i]) << i;
    }
    EXPECT_GT(energy(out.data[2], 1024), 0.0);
    EXPECT_GT(energy(out.data[4], 1024), 0.0) << "the memory wears the sound";
}

TEST_F(OutputBuses, BareEqualsTheRenderOfAnInstanceWithoutMemory) {
    TestPlug& worn = makePlug(48000.0, 2048, 2);
    TestPlug& plain = makePlug(48000.0, 2048, 1);
    plain.uiSetHearBare(true);
    Outputs a(2048), b(2048);
    worn.ProcessBlock(nullptr, a.ptr, 8);
    plain.ProcessBlock(nullptr, b.ptr, 8);
    for (TestPlug* p : {&worn, &plain}) {
        p->midi(0x90, 48, 100);
        p->midi(0x90, 55, 80);
    }
    worn.ProcessBlock(nullptr, a.ptr, 2048);
    plain.ProcessBlock(nullptr, b.ptr, 2048);
    double diff = 0.0, peak = 0.0;
    for (int i = 0; i < 2048; ++i) {
        diff = std::max(diff, std::fabs(a.data[2][i] - b.data[0][i]));
        peak = std::max(peak, std::fabs(b.data[0][i]));
    }
    // The bare twin runs its filter at the worn voice's level and is rescaled to its own, and
    // the filter is not linear: the match is close, not bit-exact.
    EXPECT_LT(diff, 1e-3 * peak);
    EXPECT_GT(energy(b.data[0], 2048), 1e-6);
}

TEST_F(OutputBuses, RightChannelMissingStillRendersAndBlocksLongerThanScratchAreSplit) {
    TestPlug& p = makePlug(48000.0, 512, 3);
    p.SetChannelConnected(iplug::kOutput, 1, false);
    const int frames = 20000;  // longer than the 8192-sample scratch buffers
    Outputs out(frames);
    p.midi(0x90, 60, 100);
    p.ProcessBlock(nullptr, out.ptr, frames);
    EXPECT_EQ(energy(out.data[1], frames), 0.0);
    EXPECT_GT(energy(out.data[0], frames), 0.0);
    // Wear's right side uses the left main channel when channel 1 is absent.
    for (int i = frames - 100; i < frames; ++i) {
        EXPECT_EQ(out.data[5][i], out.data[0][i] - p.bareBufR[i - 2 * 8192]) << i;
    }
    EXPECT_GT(energy(out.data[0], frames) - energy(out.data[0], 16384), 0.0) << "the tail chunk rendered";
}

TEST_F(OutputBuses, DisconnectingTheExtraBusesSilencesTheBareBankAtOnce) {
    TestPlug& p = makePlug(48000.0, 512, 3);
    Outputs out(512);
    p.ProcessBlock(nullptr, out.ptr, 512);  // the first block switches the bare bank on
    p.midi(0x90, 60, 100);
    p.ProcessBlock(nullptr, out.ptr, 512);
    EXPECT_TRUE(p.engine.bareVoices[0].active || p.engine.bareVoices[1].active);
    p.connectBuses(1);
    p.ProcessBlock(nullptr, out.ptr, 512);
    for (const dsp::Voice& v : p.engine.bareVoices) EXPECT_FALSE(v.active);
}

}  // namespace
}  // namespace quillimore::test
