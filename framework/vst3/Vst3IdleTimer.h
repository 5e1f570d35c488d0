// Vst3IdleTimer: a timer registered on a host run loop that pumps the module's idle service.
#pragma once

#include <atomic>

#include "abi/vst3/RunLoop.h"

namespace iplug {

// Reference counted on its own, so a host that keeps a reference after unregistering never
// reaches a deleted instance. [main-thread]
class Vst3IdleTimer final : public vst::ITimerHandler {
 public:
  static Vst3IdleTimer* create() { return new Vst3IdleTimer(); }

  // Registers at the idle period on the run loop found on `context` (queried, not assumed).
  // False when the context offers no run loop or the host refuses the timer.
  bool start(vst::FUnknown* context);
  void stop();
  bool running() const { return runLoop_ != nullptr; }

  vst::tresult queryInterface(const vst::TUID iid, void** obj) override;
  vst::uint32 addRef() override { return ++refs_; }
  vst::uint32 release() override;
  void onTimer() override;

 private:
  Vst3IdleTimer() = default;
  ~Vst3IdleTimer() = default;

  std::atomic<vst::uint32> refs_{1};
  vst::IRunLoop* runLoop_ = nullptr;
};

}  // namespace iplug
