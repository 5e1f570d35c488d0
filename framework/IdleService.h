// IdleService: the module's one idle timer; ticks every joined instance about every 20 ms.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/IdleClient.h"

namespace iplug {

// Tick sources: a host run loop calls pump() on the main thread; instances with no host run loop
// are ticked by a worker thread of the module instead, which runs only while such an instance is
// joined. The timer lock is held during every tick and while instances join or leave, so ticks
// of one module never overlap and leave() waits for a tick in progress.
//
// Lock order: timer lock -> an instance's tick lock. Never take the timer lock (join, leave,
// host-loop changes) while holding a tick lock.
class IdleService {
 public:
  using Clock = std::chrono::steady_clock;

  // The module's service ([any-thread]; created on first use).
  static IdleService& instance();

  IdleService() = default;
  ~IdleService();
  IdleService(const IdleService&) = delete;
  IdleService& operator=(const IdleService&) = delete;

  // [main-thread] After the instance is fully constructed. Joining twice is harmless.
  void join(IdleClient* client);
  // [main-thread] First step of the instance's teardown; returns once no tick of it runs. Harmless
  // for a client that is not joined.
  void leave(IdleClient* client);
  bool isJoined(IdleClient* client);

  // [main-thread] Called by a host run-loop timer: ticks the due instances that have a host
  // tick source.
  void pump();

  // [main-thread] A host run loop now drives this instance (counted: initialize context, view
  // frame), or no longer does.
  void addHostLoop(IdleClient* client);
  void removeHostLoop(IdleClient* client);
  // [main-thread] A run loop for the whole module (the factory's host context).
  void setModuleHostLoop(bool available);

  // [main-thread] Module exit: stops and joins the worker. Joined instances stay joined.
  void shutdown();

  // For tests: is the worker thread running?
  bool workerRunning();
  std::mutex& timerLock() { return timerLock_; }

 private:
  struct Entry {
    IdleClient* client = nullptr;
    int hostLoops = 0;
    Clock::time_point lastTick;
  };

  bool hostDrivenLocked(const Entry& e) const { return moduleHostLoop_ || e.hostLoops > 0; }
  bool workerWantedLocked() const;
  void tickDueLocked(bool hostDriven);
  void ensureWorkerLocked();
  void workerLoop();

  std::mutex timerLock_;
  std::vector<Entry> entries_;  // under timerLock_
  bool moduleHostLoop_ = false;
  bool workerRunning_ = false;  // under timerLock_
  std::thread worker_;          // started and joined on the main thread
  std::mutex wakeLock_;
  std::condition_variable wake_;
  std::atomic<bool> stopping_{false};
};

}  // namespace iplug
