// Vst3Factory: the module's one plug-in factory (versions 1 to 3) for its one class.
#pragma once

#include <atomic>
#include <mutex>

#include "abi/vst3/PluginFactory.h"

namespace iplug {

class Vst3IdleTimer;
struct Vst3ClassInfo;

class Vst3Factory final : public vst::IPluginFactory3 {
 public:
  // The module's factory; GetPluginFactory hands it out with one more reference each time.
  static Vst3Factory& instance();

  vst::tresult queryInterface(const vst::TUID iid, void** obj) override;
  vst::uint32 addRef() override;
  vst::uint32 release() override;
  vst::tresult getFactoryInfo(vst::PFactoryInfo* info) override;
  vst::int32 countClasses() override { return 1; }
  vst::tresult getClassInfo(vst::int32 index, vst::PClassInfo* info) override;
  vst::tresult getClassInfo2(vst::int32 index, vst::PClassInfo2* info) override;
  vst::tresult getClassInfoUnicode(vst::int32 index, vst::PClassInfoW* info) override;
  // [main-thread] Never throws into the host; a failed construction returns kResultFalse.
  vst::tresult createInstance(vst::FIDString cid, vst::FIDString iid, void** obj) override;
  // [main-thread] A run loop offered here ticks every instance of the module.
  vst::tresult setHostContext(vst::FUnknown* context) override;

  // [main-thread] Module exit: drops the host context and its timer.
  void releaseHostContext();

 private:
  Vst3Factory() = default;
  static const Vst3ClassInfo& info();

  std::atomic<vst::uint32> refs_{0};
  vst::FUnknown* hostContext_ = nullptr;
  Vst3IdleTimer* moduleTimer_ = nullptr;
};

}  // namespace iplug
