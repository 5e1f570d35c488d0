// IdleService: instance registry, host pumps and the fallback worker.
#include "framework/IdleService.h"

#include <algorithm>

#include "framework/Constants.h"

namespace iplug {

namespace {

// Host timers jitter; an instance counts as due a little before a full period has passed, so a
// 20 ms host timer that fires at 19.8 ms still ticks every time.
constexpr auto kDueAfter = std::chrono::milliseconds(IDLE_TIMER_RATE * 3 / 4);

}  // namespace

IdleService& IdleService::instance() {
  static IdleService service;
  return service;
}

IdleService::~IdleService() { shutdown(); }

void IdleService::join(IdleClient* client) {
  if (!client) return;
  std::lock_guard<std::mutex> hold(timerLock_);
  for (const Entry& e : entries_) {
    if (e.client == client) return;
  }
  Entry e;
  e.client = client;
  e.lastTick = Clock::now();
  entries_.push_back(e);
  ensureWorkerLocked();
}

void IdleService::leave(IdleClient* client) {
  // Taking the timer lock waits for a tick in progress, of this instance or another.
  std::lock_guard<std::mutex> hold(timerLock_);
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.client == client; }),
                 entries_.end());
}

bool IdleService::isJoined(IdleClient* client) {
  std::lock_guard<std::mutex> hold(timerLock_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.client == client; });
}

void IdleService::pump() {
  std::lock_guard<std::mutex> hold(timerLock_);
  tickDueLocked(true);
}

void IdleService::addHostLoop(IdleClient* client) {
  std::lock_guard<std::mutex> hold(timerLock_);
  for (Entry& e : entries_) {
    if (e.client == client) ++e.hostLoops;
  }
}

void IdleService::removeHostLoop(IdleClient* client) {
  std::lock_guard<std::mutex> hold(timerLock_);
  for (Entry& e : entries_) {
    if (e.client == client && e.hostLoops > 0) --e.hostLoops;
  }
  ensureWorkerLocked();
}

void IdleService::setModuleHostLoop(bool available) {
  std::lock_guard<std::mutex> hold(timerLock_);
  moduleHostLoop_ = available;
  ensureWorkerLocked();
}

void IdleService::shutdown() {
  {
    std::lock_guard<std::mutex> hold(wakeLock_);
    stopping_.store(true);
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  std::lock_guard<std::mutex> hold(timerLock_);
  workerRunning_ = false;
  stopping_.store(false);
}

bool IdleService::workerRunning() {
  std::lock_guard<std::mutex> hold(timerLock_);
  return workerRunning_;
}

bool IdleService::workerWantedLocked() const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) { return !hostDrivenLocked(e); });
}

void IdleService::tickDueLocked(bool hostDriven) {
  const Clock::time_point now = Clock::now();
  // Index loop: a tick may not change the registry (it must not call back into the service).
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = entries_[i];
    if (hostDrivenLocked(e) != hostDriven || now - e.lastTick < kDueAfter) continue;
    e.lastTick = now;
    std::lock_guard<std::recursive_mutex> tick(e.client->tickLock());
    try {
      e.client->idleTick();
    } catch (...) {
      // A failing tick is retried at the next one; nothing may reach the host's run loop.
    }
  }
}

void IdleService::ensureWorkerLocked() {
  if (workerRunning_ || !workerWantedLocked()) return;
  // A worker that found nothing to do has ended (it cleared workerRunning_ under this lock and
  // touches nothing after that), so joining it here cannot wait on this lock.
  if (worker_.joinable()) worker_.join();
  workerRunning_ = true;
  worker_ = std::thread([this] { workerLoop(); });
}

void IdleService::workerLoop() {
  for (;;) {
    {
      std::unique_lock<std::mutex> wait(wakeLock_);
      wake_.wait_for(wait, std::chrono::milliseconds(IDLE_TIMER_RATE), [this] { return stopping_.load(); });
      if (stopping_.load()) return;
    }
    std::lock_guard<std::mutex> hold(timerLock_);
    if (!workerWantedLocked()) {
      workerRunning_ = false;
      return;
    }
    tickDueLocked(false);
  }
}

}  // namespace iplug
