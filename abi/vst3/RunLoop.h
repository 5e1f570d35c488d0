// RunLoop: the Linux host's run loop (timers and file descriptors) and our handlers for it.
#pragma once

#include "abi/vst3/FUnknown.h"

namespace vst {

using FileDescriptor = int;
using TimerInterval = uint64;  // milliseconds

// The host calls onFDIsSet with the descriptor this handler was registered for through
// registerEventHandler.
class IEventHandler : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
  virtual void onFDIsSet(FileDescriptor fd) = 0;
};

// The host calls onTimer at the interval, in milliseconds, given to registerTimer.
class ITimerHandler : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
  virtual void onTimer() = 0;
};

class IRunLoop : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
  virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
  // Both unregister calls take the handler alone, not the descriptor or the interval it was
  // registered with.
  virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
  virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
  virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

}  // namespace vst
