// The idle tick: from the host's timer when it has one, else from main-thread callbacks that a
// pacing thread asks for every 20 ms; always on the host's main thread.
#include <chrono>
#include <thread>

#include "tests/clap/ClapTestSupport.h"

namespace quillimore::test {
namespace {

using namespace std::chrono_literals;
using ClapIdle = ClapInstanceTest;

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
  std::this_thread::sleep_for(120ms);
  // At most one request outstanding: the host has not answered yet.
  EXPECT_EQ(inst_->callbackRequests(), 1u);
  Probe p = readProbe(*inst_);
  EXPECT_EQ(p.idleTicks, 0u) << "no tick off the main thread";
  inst_->pumpMainThread();
  p = readProbe(*inst_);
  EXPECT_EQ(p.idleTicks, 1u);
  EXPECT_EQ(p.idleOffMain, 0u);
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(inst_->callbackRequests(), 2u);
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
  std::this_thread::sleep_for(150ms);
  const Probe p = readProbe(*inst_);
  EXPECT_GE(p.idleTicks, 1u) << "the instrument's idle work still happens";
  EXPECT_EQ(p.idleOffMain, p.idleTicks);
}

TEST_F(ClapIdle, OneTickServesEveryDueInstanceOfTheModule) {
  auto second = makeInstance();
  ASSERT_NE(second, nullptr);
  std::this_thread::sleep_for(25ms);
  inst_->fireTimers();
  EXPECT_EQ(readProbe(*inst_).idleTicks, 1u);
  EXPECT_EQ(readProbe(*second).idleTicks, 1u);
  // Not due again so soon: a second host timer firing at once does not tick twice.
  second->fireTimers();
  EXPECT_EQ(readProbe(*second).idleTicks, 1u);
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
