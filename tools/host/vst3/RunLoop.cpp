// RunLoop: timer registration and firing.
#include "tools/host/vst3/RunLoop.h"

#include <algorithm>

namespace qhost {

// The interval is ignored: every registered handler fires on each fireTimers call. Registering one
// handler twice stores it twice, with two references.
vst::tresult RunLoop::registerTimer(vst::ITimerHandler* handler, vst::TimerInterval) {
  if (!handler) return vst::kInvalidArgument;
  handler->addRef();
  timers_.push_back(handler);
  return vst::kResultOk;
}

vst::tresult RunLoop::unregisterTimer(vst::ITimerHandler* handler) {
  auto it = std::find(timers_.begin(), timers_.end(), handler);
  if (it == timers_.end()) return vst::kResultFalse;
  timers_.erase(it);
  handler->release();
  return vst::kResultOk;
}

void RunLoop::fireTimers() {
  // Iterates a snapshot, so handlers added inside onTimer wait for the next call and removals do
  // not change the vector being walked.
  const std::vector<vst::ITimerHandler*> now = timers_;
  for (vst::ITimerHandler* t : now) t->onTimer();
}

}  // namespace qhost
