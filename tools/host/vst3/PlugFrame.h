// PlugFrame: the frame around an attached view; records resize requests.
#pragma once

#include <atomic>
#include <vector>

#include "abi/vst3/PlugView.h"
#include "tools/host/vst3/RunLoop.h"

namespace qhost {

// A frame for an attached view; records resize requests and what the view's getSize said while
// each was handled, then gives the view the size (onSize), in the documented order.
class PlugFrame final : public vst::IPlugFrame {
 public:
  explicit PlugFrame(bool offerRunLoop) : offerRunLoop_(offerRunLoop) {}
  vst::tresult queryInterface(const vst::TUID iid, void** obj) override;
  vst::uint32 addRef() override { return ++refs_; }
  vst::uint32 release() override { return --refs_; }
  vst::tresult resizeView(vst::IPlugView* view, vst::ViewRect* newSize) override;
  RunLoop& runLoop() { return runLoop_; }
  std::vector<vst::ViewRect> resizes;
  std::vector<vst::ViewRect> sizesWhileResizing;  // getSize before the frame resized

 private:
  bool offerRunLoop_;
  RunLoop runLoop_;
  std::atomic<int> refs_{1};
};

}  // namespace qhost
