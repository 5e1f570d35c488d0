// ComponentHandler: interface lookup for both handler versions.
#include "tools/host/vst3/ComponentHandler.h"

namespace qhost {

// FUnknown and IComponentHandler get the first base's pointer, and IComponentHandler2 gets the
// second; each cast hands back the base subobject whose vtable matches the interface asked for.
// Each success adds a reference.
vst::tresult ComponentHandler::queryInterface(const vst::TUID iid, void** obj) {
  if (!obj) return vst::kInvalidArgument;
  if (vst::FUnknown::iid.matches(iid) || vst::IComponentHandler::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::IComponentHandler*>(this);
    return vst::kResultOk;
  }
  if (vst::IComponentHandler2::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::IComponentHandler2*>(this);
    return vst::kResultOk;
  }
  *obj = nullptr;
  return vst::kNoInterface;
}

}  // namespace qhost
