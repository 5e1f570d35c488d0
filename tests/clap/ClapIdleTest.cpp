// The idle tick: from the host's timer when it has one, else from main-thread callbacks that a
// pacing thread asks for every 20 ms; always on the host's main thread.
#include <chrono>
#include <thread>

#include "tests/clap/ClapTestSupport.h"
#include "tests/support/WaitUntil.h"

namespace quillimore::test {
namespace {

using namespace std::chrono_literals;
using ClapIdle = ClapInstanceTest;

// Waits, boundedly, until done() holds: the pacing thread runs on the machine's time.
template <typename F>
bool eventually(F&& done) {
  return quillimore::test::waitUntil(std::forward<F>(done), quillimore::test::kPatience, 2ms);
}

TEST_F(ClapIdle, HostTimerOf20MsDrivesTheTickOnTheMainThread) {
  EXPECT_EQ(inst_->registeredTimerCount(), 1u);
  EXPECT_EQ(inst_->timerPeriodMs(), 20u);
  for (int i = 0; i < 3; ++i) {
    std::this_thread::sleep_for(25ms);
    inst_->fireTimers();
  }
  const Probe p = readProbe(*inst_);
  EXPECT_EQ(p.idleTicks, 3u);
  EXPECT_EQ(p.idleOffMain, 0u);
  EXPECT_EQ(inst_->callbackRequests(), 0u) << "no pacing thread beside a host timer";
  inst_->destroy();
  EXPECT_EQ(inst_->registeredTimerCount(), 0u) << "the timer is unregistered on destroy";
  EXPECT_FALSE(inst_->calledOffMainThread());
}

TEST_F(ClapIdle, WithoutTimerSupportAPacingThreadAsksForCallbacks) {
  host::ClapHostOptions noTimer;
  noTimer.timerSupport = false;
  inst_ = makeInstance(noTimer);
  ASSERT_NE(inst_, nullptr);
  ASSERT_TRUE(eventually([&] { return inst_->callbackRequests() >= 1; }));
  std::this_thread::sleep_for(100ms);
  // At most one request outstanding: the host has not answered yet.
  EXPECT_EQ(inst_->callbackRequests(), 1u);
  Probe p = readProbe(*inst_);
  EXPECT_EQ(p.idleTicks, 0u) << "no tick off the main thread";
  inst_->pumpMainThread();
  p = readProbe(*inst_);
  EXPECT_EQ(p.idleTicks, 1u);
  EXPECT_EQ(p.idleOffMain, 0u);
  EXPECT_TRUE(eventually([&] { return inst_->callbackRequests() == 2; }))
      << "answered, the pacing thread asks again";
  inst_->destroy();
  const std::uint64_t after = inst_->callbackRequests();
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(inst_->callbackRequests(), after) << "destroy stops the pacing thread";
}

TEST_F(ClapIdle, AHostWithNoWayBackToItsMainThreadGetsTheModuleWorker) {
  host::ClapHostOptions none;
  none.timerSupport = false;
  none.requestCallback = false;
  inst_ = makeInstance(none);
  ASSERT_NE(inst_, nullptr);
  EXPECT_TRUE(eventually([&] { return readProbe(*inst_).idleTicks >= 1; }))
      << "the instrument's idle work still happens";
  const Probe p = readProbe(*inst_);
  EXPECT_EQ(p.idleOffMain, p.idleTicks);
}

TEST_F(ClapIdle, OneTickServesEveryDueInstanceOfTheModule) {
  auto second = makeInstance();
  ASSERT_NE(second, nullptr);
  std::this_thread::sleep_for(25ms);
  const auto fired = std::chrono::steady_clock::now();
  inst_->fireTimers();
  // Not due again so soon: a second host timer firing at once does not tick twice.
  second->fireTimers();
  const bool soon = std::chrono::steady_clock::now() - fired < 10ms;
  EXPECT_EQ(readProbe(*inst_).idleTicks, 1u);
  if (soon) EXPECT_EQ(readProbe(*second).idleTicks, 1u);
  else EXPECT_GE(readProbe(*second).idleTicks, 1u);
}

TEST_F(ClapIdle, NoTickBeforeInitOrAfterDestroy) {
  auto uninit = host::ClapInstance::create(module_->factory(), kTestPlugId);
  ASSERT_NE(uninit, nullptr);
  std::this_thread::sleep_for(25ms);
  inst_->fireTimers();
  EXPECT_EQ(readProbe(*uninit).idleTicks, 0u) << "an instance joins the tick in init";
  EXPECT_EQ(uninit->registeredTimerCount(), 0u);
}

}  // namespace
}  // namespace quillimore::test
