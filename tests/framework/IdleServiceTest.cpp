// IdleService: worker fallback, host pumps, leave waits for a tick in progress.
#include "framework/IdleService.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using iplug::IdleClient;
using iplug::IdleService;
using namespace std::chrono_literals;

namespace {

// Counts ticks, marks when a tick is running and on which thread it ran; workTime lengthens each
// tick.
struct CountingClient : IdleClient {
  std::atomic<int> ticks{0};
  std::atomic<bool> inTick{false};
  std::atomic<std::thread::id> lastThread{};
  std::chrono::milliseconds workTime{0};
  void idleTick() override {
    // inTick is set first and cleared last, so a reader sees it true for the whole tick, sleep
    // included.
    inTick = true;
    lastThread = std::this_thread::get_id();
    if (workTime.count()) std::this_thread::sleep_for(workTime);
    ++ticks;
    inTick = false;
  }
};

// Waits, boundedly, until pred() holds: the worker runs on the machine's time.
template <class Pred>
bool waitFor(Pred pred) {
  return quillimore::test::waitUntil(pred, quillimore::test::kPatience, 1ms);
}

}  // namespace

// With no host loop, joining starts a worker that ticks the client on a thread other than the
// test's; after the last client leaves, ticks stop and the worker ends.
TEST(IdleService, WorkerTicksInstancesWithoutAHostLoopAndStopsAfterLastLeaves) {
  IdleService service;
  CountingClient a;
  service.join(&a);
  EXPECT_TRUE(service.workerRunning());
  EXPECT_TRUE(waitFor([&] { return a.ticks >= 3; }));
  EXPECT_NE(a.lastThread.load(), std::this_thread::get_id());
  service.leave(&a);
  const int after = a.ticks;
  // Ticks unchanged after 60ms show that leave stops ticking at once.
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(a.ticks, after);
  EXPECT_TRUE(waitFor([&] { return !service.workerRunning(); }));
  service.shutdown();
}

// A host loop takes over: the worker stops, pump ticks the client on the calling thread, and
// removing the host loop brings the worker back.
TEST(IdleService, HostLoopTakesOverFromTheWorker) {
  IdleService service;
  CountingClient a;
  service.join(&a);
  service.addHostLoop(&a);
  EXPECT_TRUE(waitFor([&] { return !service.workerRunning(); }));
  const int before = a.ticks;
  // The 30ms wait makes a tick due, so the pump below must tick exactly once.
  std::this_thread::sleep_for(30ms);
  const auto first = std::chrono::steady_clock::now();
  service.pump();
  EXPECT_EQ(a.ticks, before + 1);
  EXPECT_EQ(a.lastThread.load(), std::this_thread::get_id());
  // A second pump right away is not due yet (checked only when it really was right away).
  service.pump();
  // A slow machine could make the second pump due, so the count is checked only when it ran within
  // 10ms.
  if (std::chrono::steady_clock::now() - first < 10ms) {
    EXPECT_EQ(a.ticks, before + 1);
  }
  service.removeHostLoop(&a);
  EXPECT_TRUE(service.workerRunning());
  service.leave(&a);
  service.shutdown();
}

TEST(IdleService, ModuleRunLoopDrivesEveryInstance) {
  IdleService service;
  // Set before any join, so joining starts no worker and every client is ticked only by pump, once
  // per due pump.
  service.setModuleHostLoop(true);
  CountingClient a, b;
  service.join(&a);
  service.join(&b);
  EXPECT_FALSE(service.workerRunning());
  std::this_thread::sleep_for(25ms);
  service.pump();
  EXPECT_EQ(a.ticks, 1);
  EXPECT_EQ(b.ticks, 1);
  service.leave(&a);
  service.leave(&b);
}

// Each tick takes 80ms; leave, called mid-tick, must return only after that tick ends, so inTick
// is false right after.
TEST(IdleService, LeaveWaitsForATickInProgress) {
  IdleService service;
  CountingClient slow;
  slow.workTime = 80ms;
  service.join(&slow);
  ASSERT_TRUE(waitFor([&] { return slow.inTick.load(); }));
  service.leave(&slow);
  EXPECT_FALSE(slow.inTick.load());
  EXPECT_FALSE(service.isJoined(&slow));
  service.shutdown();
}

// Holding a client's tickLock keeps worker ticks off that client: no tick runs during the 60ms
// hold, and ticks resume after release.
TEST(IdleService, TickLockKeepsMainThreadEntriesApartFromWorkerTicks) {
  IdleService service;
  CountingClient a;
  service.join(&a);
  ASSERT_TRUE(waitFor([&] { return a.ticks >= 1; }));
  {
    std::lock_guard<std::recursive_mutex> hold(a.tickLock());
    const int during = a.ticks;
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(a.ticks, during);
  }
  EXPECT_TRUE(waitFor([&] { return a.ticks >= 2; }));
  service.leave(&a);
  service.shutdown();
}
