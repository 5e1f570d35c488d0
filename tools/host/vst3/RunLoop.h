// RunLoop: a run loop whose timers fire when the host says so.
#pragma once

#include <vector>

#include "abi/vst3/RunLoop.h"
#include "tools/host/vst3/HostObject.h"

namespace qhost {

// A run loop whose timers fire when the host calls fireTimers() on its main thread.
class RunLoop final : public HostObject<vst::IRunLoop> {
 public:
  vst::tresult registerEventHandler(vst::IEventHandler*, vst::FileDescriptor) override { return vst::kResultFalse; }
  vst::tresult unregisterEventHandler(vst::IEventHandler*) override { return vst::kResultFalse; }
  vst::tresult registerTimer(vst::ITimerHandler* handler, vst::TimerInterval ms) override;
  vst::tresult unregisterTimer(vst::ITimerHandler* handler) override;
  void fireTimers();
  int timerCount() const { return static_cast<int>(timers_.size()); }

 private:
  std::vector<vst::ITimerHandler*> timers_;
};

}  // namespace qhost
