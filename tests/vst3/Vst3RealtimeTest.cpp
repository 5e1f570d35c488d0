// The VST3 wrapper's process() neither allocates nor locks, whatever the host hands it.
#include "tests/support/RealtimeGuard.h"
#include "tests/vst3/TestSynthHost.h"

using quillimore::test::RealtimeCounts;
using quillimore::test::RealtimeGuard;

TEST(Vst3Realtime, ProcessNeitherAllocatesNorLocks) {
  if (!RealtimeGuard::enabled()) GTEST_SKIP() << "sanitizer build: nothing is counted";
  for (bool use64 : {false, true}) {
    qhost::HostApplication app;
    auto inst = e2e::makeInstance(&app);
    ASSERT_TRUE(inst);
    inst->reserveFrames(4096);
    ASSERT_TRUE(inst->useOutputBuses(3));
    ASSERT_TRUE(inst->setup(48000, 512, use64));
    ASSERT_TRUE(inst->start());
    ASSERT_EQ(inst->component()->getBusCount(vst::kAudio, vst::kOutput), 3);
    for (int block = 0; block < 20; ++block) {
      inst->events().noteOn(block, block % 16, 40 + block, 0.5f);
      inst->events().noteOff(block + 1, block % 16, 39 + block);
      inst->parameterChanges().add(0, 5, block / 20.0);
      inst->parameterChanges().add(65536 + 2 + 64, 7, block % 2);  // sustain on channel 0
      const int frames = block % 3 == 0 ? 4096 : (block % 3 == 1 ? 0 : 333);  // incl. beyond 512
      RealtimeGuard guard;
      ASSERT_EQ(inst->process(frames), vst::kResultOk);
      const RealtimeCounts c = guard.counts();
      EXPECT_EQ(c.allocations, 0u) << "block " << block << (use64 ? " 64-bit" : " 32-bit");
      EXPECT_EQ(c.locks, 0u) << "block " << block;
    }
    // Control: the hooks do see what the module does on this thread (saving state allocates
    // and takes the instance's tick lock).
    RealtimeGuard control;
    std::vector<uint8_t> state;
    ASSERT_TRUE(inst->getState(state));
    EXPECT_GT(control.counts().allocations, 0u);
    EXPECT_GT(control.counts().locks, 0u);
  }
}
