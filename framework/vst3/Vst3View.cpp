// Vst3View: view life cycle and size negotiation.
#include "framework/vst3/Vst3View.h"

#include <cstring>
#include <mutex>

#include "framework/IdleService.h"
#include "framework/vst3/IPlugVST3.h"
#include "framework/vst3/Vst3IdleTimer.h"

namespace iplug {

Vst3View::Vst3View(IPlugVST3& owner) : owner_(owner) {
  owner_.addRef();
  rect_ = {0, 0, owner_.GetEditorWidth(), owner_.GetEditorHeight()};
}

Vst3View::~Vst3View() {
  if (attached_) removed();
  setFrame(nullptr);
  {
    // A tick on the idle worker may be delivering a resize to this view right now.
    std::lock_guard<std::recursive_mutex> tick(owner_.tickLock());
    owner_.viewGone(this);
  }
  owner_.release();
}

vst::tresult Vst3View::queryInterface(const vst::TUID iid, void** obj) {
  if (!obj) return vst::kInvalidArgument;
  if (vst::FUnknown::iid.matches(iid) || vst::IPlugView::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::IPlugView*>(this);
    return vst::kResultOk;
  }
  if (vst::IPlugViewContentScaleSupport::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::IPlugViewContentScaleSupport*>(this);
    return vst::kResultOk;
  }
  *obj = nullptr;
  return vst::kNoInterface;
}

vst::uint32 Vst3View::release() {
  const vst::uint32 left = --refs_;
  if (left == 0) delete this;
  return left;
}

vst::tresult Vst3View::isPlatformTypeSupported(vst::FIDString type) {
  return type && std::strcmp(type, vst::kPlatformTypeX11EmbedWindowID) == 0 ? vst::kResultTrue : vst::kResultFalse;
}

vst::tresult Vst3View::attached(void* parent, vst::FIDString type) {
  if (attached_) return vst::kResultFalse;
  if (isPlatformTypeSupported(type) != vst::kResultTrue) return vst::kResultFalse;
  // The timer lock comes before the tick lock, so the run loop is taken on before the tick lock.
  if (frameTimer_ && !hostLoop_ && frameTimer_->running()) {
    IdleService::instance().addHostLoop(&owner_);
    hostLoop_ = true;
  }
  bool opened = false;
  try {
    std::lock_guard<std::recursive_mutex> tick(owner_.tickLock());
    opened = owner_.OpenWindow(parent) != nullptr;
  } catch (...) {
  }
  if (!opened) {
    // No editor came up: the host must not keep an empty frame it believes is the editor.
    if (hostLoop_) {
      IdleService::instance().removeHostLoop(&owner_);
      hostLoop_ = false;
    }
    return vst::kResultFalse;
  }
  attached_ = true;
  return vst::kResultOk;
}

vst::tresult Vst3View::removed() {
  if (!attached_) return vst::kResultFalse;
  attached_ = false;
  try {
    std::lock_guard<std::recursive_mutex> tick(owner_.tickLock());
    owner_.CloseWindow();
    // The editor thread has been joined: hand its last requests (a closing gesture) to the host.
    owner_.deliverEditorRequests();
  } catch (...) {
  }
  if (hostLoop_) {
    IdleService::instance().removeHostLoop(&owner_);
    hostLoop_ = false;
  }
  return vst::kResultOk;
}

vst::tresult Vst3View::getSize(vst::ViewRect* size) {
  if (!size) return vst::kInvalidArgument;
  size->left = rect_.left;
  size->top = rect_.top;
  size->right = rect_.left + owner_.GetEditorWidth();
  size->bottom = rect_.top + owner_.GetEditorHeight();
  return vst::kResultOk;
}

vst::tresult Vst3View::onSize(vst::ViewRect* newSize) {
  if (!newSize) return vst::kInvalidArgument;
  rect_ = *newSize;
  // The host's frame has this size now; getSize answers it from here on, not before.
  const int w = newSize->getWidth(), h = newSize->getHeight();
  if (w > 0 && h > 0) owner_.HostSetEditorSize(w, h);
  return vst::kResultOk;
}

vst::tresult Vst3View::setFrame(vst::IPlugFrame* frame) {
  if (frameTimer_) {
    if (hostLoop_) {
      IdleService::instance().removeHostLoop(&owner_);
      hostLoop_ = false;
    }
    frameTimer_->stop();
    frameTimer_->release();
    frameTimer_ = nullptr;
  }
  {
    std::lock_guard<std::recursive_mutex> tick(owner_.tickLock());
    frame_ = frame;
  }
  if (frame_) {
    frameTimer_ = Vst3IdleTimer::create();
    if (frameTimer_->start(frame_) && attached_) {
      IdleService::instance().addHostLoop(&owner_);
      hostLoop_ = true;
    }
  }
  return vst::kResultOk;
}

vst::tresult Vst3View::canResize() {
  return owner_.GetHostResizeEnabled() ? vst::kResultTrue : vst::kResultFalse;
}

vst::tresult Vst3View::checkSizeConstraint(vst::ViewRect* rect) {
  if (!rect) return vst::kInvalidArgument;
  int w = rect->getWidth();
  int h = rect->getHeight();
  if (!owner_.ConstrainEditorResize(w, h)) {
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
  }
  return vst::kResultTrue;
}

vst::tresult Vst3View::setContentScaleFactor(float factor) {
  bool taken = false;
  try {
    // The plug-in may ask for a new size, which the next tick hands to the frame.
    std::lock_guard<std::recursive_mutex> tick(owner_.tickLock());
    taken = owner_.OnHostContentScale(factor);
  } catch (...) {
  }
  return taken ? vst::kResultTrue : vst::kResultFalse;
}

void Vst3View::requestResize(int width, int height) {
  if (!frame_) return;
  vst::ViewRect r{rect_.left, rect_.top, rect_.left + width, rect_.top + height};
  frame_->resizeView(this, &r);
}

}  // namespace iplug
