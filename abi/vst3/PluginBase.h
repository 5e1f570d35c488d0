// PluginBase: initialisation and termination, the base of the component and the controller.
#pragma once

#include "abi/vst3/FUnknown.h"

namespace vst {

class IPluginBase : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625);
  // [main-thread] context is the host's application object (IHostApplication, maybe IRunLoop).
  virtual tresult initialize(FUnknown* context) = 0;
  virtual tresult terminate() = 0;
};

}  // namespace vst
