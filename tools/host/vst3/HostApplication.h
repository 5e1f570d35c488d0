// HostApplication: the context handed to initialize() and to the factory.
#pragma once

#include <atomic>
#include <string>

#include "abi/vst3/HostApplication.h"
#include "tools/host/vst3/RunLoop.h"

namespace qhost {

// The context handed to initialize() and to the factory: application name and, when asked for,
// a run loop.
class HostApplication final : public vst::IHostApplication {
 public:
  explicit HostApplication(std::string name = "Quillimore Test Host", bool offerRunLoop = false)
      : name_(std::move(name)), offerRunLoop_(offerRunLoop) {}
  vst::tresult queryInterface(const vst::TUID iid, void** obj) override;
  vst::uint32 addRef() override { return ++refs_; }
  vst::uint32 release() override { return --refs_; }
  vst::tresult getName(vst::String128 name) override;
  vst::tresult createInstance(vst::TUID, vst::TUID, void** obj) override;
  RunLoop& runLoop() { return runLoop_; }
  int refCount() const { return refs_; }

 private:
  std::string name_;
  bool offerRunLoop_;
  RunLoop runLoop_;
  std::atomic<int> refs_{1};
};

}  // namespace qhost
