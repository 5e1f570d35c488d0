// HostApplication: name and optional run loop.
#include "tools/host/vst3/HostApplication.h"

namespace qhost {

vst::tresult HostApplication::queryInterface(const vst::TUID iid, void** obj) {
  if (!obj) return vst::kInvalidArgument;
  if (vst::FUnknown::iid.matches(iid) || vst::IHostApplication::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::IHostApplication*>(this);
    return vst::kResultOk;
  }
  // The run loop answers this query itself, so its own reference count rises, not the
  // application's. Without offerRunLoop the request gets kNoInterface.
  if (offerRunLoop_ && vst::IRunLoop::iid.matches(iid)) {
    return runLoop_.queryInterface(iid, obj);
  }
  *obj = nullptr;
  return vst::kNoInterface;
}

vst::tresult HostApplication::getName(vst::String128 name) {
  // The name is converted to UTF-16 into at most the 128 units of a String128.
  vst::toUtf16(name_.c_str(), name, 128);
  return vst::kResultOk;
}

vst::tresult HostApplication::createInstance(vst::TUID, vst::TUID, void** obj) {
  // The out-pointer is cleared so a caller never reads a stale object; the host creates nothing
  // for the plug-in.
  if (obj) *obj = nullptr;
  return vst::kNotImplemented;
}

}  // namespace qhost
