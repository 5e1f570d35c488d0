// Vst3IdleTimer: registration on the host's run loop.
#include "framework/vst3/Vst3IdleTimer.h"

#include "framework/Constants.h"
#include "framework/IdleService.h"

namespace iplug {

bool Vst3IdleTimer::start(vst::FUnknown* context) {
  // A second start returns true without registering again. A null context reports whether a loop
  // is already held.
  if (runLoop_ || !context) return runLoop_ != nullptr;
  void* obj = nullptr;
  // The reference that queryInterface adds is kept in runLoop_ and is released in stop, or right
  // away when registration fails.
  if (context->queryInterface(vst::IRunLoop::iid.bytes, &obj) != vst::kResultOk || !obj) return false;
  auto* loop = static_cast<vst::IRunLoop*>(obj);
  if (loop->registerTimer(this, IDLE_TIMER_RATE) != vst::kResultOk) {
    loop->release();
    return false;
  }
  runLoop_ = loop;
  return true;
}

void Vst3IdleTimer::stop() {
  if (!runLoop_) return;
  // The timer is unregistered before the loop reference is dropped, so the loop stops calling
  // onTimer first.
  runLoop_->unregisterTimer(this);
  runLoop_->release();
  runLoop_ = nullptr;
}

vst::tresult Vst3IdleTimer::queryInterface(const vst::TUID iid, void** obj) {
  if (!obj) return vst::kInvalidArgument;
  if (vst::FUnknown::iid.matches(iid) || vst::ITimerHandler::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::ITimerHandler*>(this);
    return vst::kResultOk;
  }
  *obj = nullptr;
  return vst::kNoInterface;
}

vst::uint32 Vst3IdleTimer::release() {
  // The count starts at 1 from create. Reaching zero deletes the timer, so the returned count must
  // not be followed by any member access.
  const vst::uint32 left = --refs_;
  if (left == 0) delete this;
  return left;
}

void Vst3IdleTimer::onTimer() {
  try {
    IdleService::instance().pump();
  } catch (...) {
    // Nothing may unwind into the host's run loop.
  }
}

}  // namespace iplug
