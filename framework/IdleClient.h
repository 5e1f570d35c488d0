// IdleClient: what the module's idle service ticks (one plug-in instance).
#pragma once

#include <mutex>

namespace iplug {

class IdleClient {
 public:
  // [main-thread, or the idle worker when the host offers no run loop] Called with the module's
  // timer lock and this client's tick lock held. Must not call back into the idle service.
  virtual void idleTick() = 0;

  // Taken around every tick. Host entry points of the instance that share state with the tick
  // take it too, so a tick on the worker never runs beside them. Recursive, because a host may
  // call back into the instance while the tick talks to it.
  std::recursive_mutex& tickLock() { return tickLock_; }

 protected:
  IdleClient() = default;
  ~IdleClient() = default;

 private:
  std::recursive_mutex tickLock_;
};

}  // namespace iplug
