// PlugFrame: interface lookup and resize requests.
#include "tools/host/vst3/PlugFrame.h"

namespace qhost {

vst::tresult PlugFrame::queryInterface(const vst::TUID iid, void** obj) {
  if (!obj) return vst::kInvalidArgument;
  // Identity and frame queries return this object with an added reference, which the caller must
  // release.
  if (vst::FUnknown::iid.matches(iid) || vst::IPlugFrame::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::IPlugFrame*>(this);
    return vst::kResultOk;
  }
  // With offerRunLoop false, an IRunLoop query falls through to kNoInterface like any unknown
  // interface.
  if (offerRunLoop_ && vst::IRunLoop::iid.matches(iid)) return runLoop_.queryInterface(iid, obj);
  *obj = nullptr;
  return vst::kNoInterface;
}

vst::tresult PlugFrame::resizeView(vst::IPlugView* view, vst::ViewRect* newSize) {
  if (!view || !newSize) return vst::kInvalidArgument;
  resizes.push_back(*newSize);
  vst::ViewRect before{};
  // getSize is read before onSize, so sizesWhileResizing holds what the view reported during the
  // request, before the new size was applied.
  view->getSize(&before);
  sizesWhileResizing.push_back(before);
  view->onSize(newSize);
  return vst::kResultOk;
}

}  // namespace qhost
