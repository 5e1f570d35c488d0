// Vst3View: the editor view the host embeds; opens and closes the plug-in's editor window and,
// while attached, drives the idle tick from the frame's run loop when the host offers one.
#pragma once

#include <atomic>

#include "abi/vst3/PlugView.h"

namespace iplug {

class IPlugVST3;
class Vst3IdleTimer;

// Holds a reference on its plug-in, so the plug-in outlives every view. [main-thread]
class Vst3View final : public vst::IPlugView, public vst::IPlugViewContentScaleSupport {
 public:
  explicit Vst3View(IPlugVST3& owner);

  vst::tresult queryInterface(const vst::TUID iid, void** obj) override;
  vst::uint32 addRef() override { return ++refs_; }
  vst::uint32 release() override;

  vst::tresult isPlatformTypeSupported(vst::FIDString type) override;
  vst::tresult attached(void* parent, vst::FIDString type) override;
  vst::tresult removed() override;
  vst::tresult onWheel(float) override { return vst::kResultFalse; }
  vst::tresult onKeyDown(vst::char16, vst::int16, vst::int16) override { return vst::kResultFalse; }
  vst::tresult onKeyUp(vst::char16, vst::int16, vst::int16) override { return vst::kResultFalse; }
  vst::tresult getSize(vst::ViewRect* size) override;
  vst::tresult onSize(vst::ViewRect* newSize) override;
  vst::tresult onFocus(vst::TBool) override { return vst::kResultOk; }
  vst::tresult setFrame(vst::IPlugFrame* frame) override;
  vst::tresult canResize() override;
  vst::tresult checkSizeConstraint(vst::ViewRect* rect) override;
  vst::tresult setContentScaleFactor(float factor) override;

  // Asks the host for a new size (from the main thread only).
  void requestResize(int width, int height);
  bool isAttached() const { return attached_; }

 private:
  ~Vst3View();

  std::atomic<vst::uint32> refs_{1};
  IPlugVST3& owner_;
  vst::IPlugFrame* frame_ = nullptr;
  Vst3IdleTimer* frameTimer_ = nullptr;
  bool attached_ = false;
  bool hostLoop_ = false;
  vst::ViewRect rect_{};
};

}  // namespace iplug
