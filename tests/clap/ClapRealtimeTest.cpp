// The audio path allocates nothing and takes no lock: notes, parameter values, MIDI and queued
// editor edits in process, counted by this binary's malloc and mutex hooks.
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "tests/clap/ClapTestSupport.h"
#include "tests/support/RealtimeGuard.h"

namespace quillimore::test {
namespace {

using ClapRealtime = ClapInstanceTest;

TEST_F(ClapRealtime, ProcessNeitherAllocatesNorLocks) {
  if (!RealtimeGuard::enabled()) GTEST_SKIP() << "no allocation hooks in sanitizer builds";
  for (bool use64 : {true, false}) {
    host::ClapHostOptions options;
    options.use64 = use64;
    inst_ = makeInstance(options);
    ASSERT_NE(inst_, nullptr);
    ASSERT_TRUE(selectConfig(2));
    start(48000., 4096);
    // Queue editor edits so process has output events to send.
    const auto* gui = inst_->extension<clap_plugin_gui>(CLAP_EXT_GUI);
    ASSERT_TRUE(gui->create(inst_->plugin(), "x11", false));
    clap_window w{};
    w.api = "x11";
    w.x11 = 1;
    ASSERT_TRUE(gui->set_parent(inst_->plugin(), &w));

    host::ClapEventList events;
    events.noteOn(0, 60, 0.8);
    events.midi(1, 0x90, 64, 90);
    events.paramValue(2, 0, 70.0);
    events.paramValue(3, 1, 4.0);
    events.noteChoke(4, 64);
    events.noteOff(5, -1);
    inst_->outEvents().setCapacity(64);
    {
      RealtimeGuard guard;
      for (std::uint32_t frames : {4096u, 1u, 0u, 777u}) inst_->process(frames, events);
      const RealtimeCounts counts = guard.counts();
      EXPECT_EQ(counts.allocations, 0u) << (use64 ? "64-bit" : "32-bit");
      EXPECT_EQ(counts.locks, 0u) << (use64 ? "64-bit" : "32-bit");
    }
    EXPECT_EQ(inst_->outEvents().records().size(), 3u) << "the edits did go out";
  }
}

TEST(ClapRealtimeProbe, SeesAllocationsAndLocks) {
  // The hooks themselves work: otherwise the test above proves nothing.
  if (!RealtimeGuard::enabled()) GTEST_SKIP() << "no allocation hooks in sanitizer builds";
  std::mutex m;
  RealtimeGuard guard;
  static void* volatile kept = nullptr;
  kept = std::malloc(16);
  std::free(kept);
  m.lock();
  m.unlock();
  const RealtimeCounts counts = guard.counts();
  EXPECT_GE(counts.allocations, 1u);
  EXPECT_GE(counts.locks, 1u);
}

}  // namespace
}  // namespace quillimore::test
