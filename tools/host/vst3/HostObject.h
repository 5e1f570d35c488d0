// HostObject: the reference-counting base of our host-side objects.
#pragma once

#include <atomic>

#include "abi/vst3/FUnknown.h"

namespace qhost {

// Lives on the stack or in a host object; reference counting is bookkeeping only, and the
// plug-in must hand every reference back (checked by refCount()).
template <class Interface>
class HostObject : public Interface {
 public:
  vst::tresult queryInterface(const vst::TUID iid, void** obj) override {
    if (!obj) return vst::kInvalidArgument;
    if (vst::FUnknown::iid.matches(iid) || Interface::iid.matches(iid)) {
      addRef();
      *obj = static_cast<Interface*>(this);
      return vst::kResultOk;
    }
    *obj = nullptr;
    return vst::kNoInterface;
  }
  vst::uint32 addRef() override { return ++refs_; }
  vst::uint32 release() override { return --refs_; }
  int refCount() const { return refs_; }

 private:
  std::atomic<int> refs_{1};
};

}  // namespace qhost
