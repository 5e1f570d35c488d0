// HostApplication: the host's identity, handed to initialize() as the context.
#pragma once

#include "abi/vst3/FUnknown.h"

namespace vst {

class IHostApplication : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5);
  virtual tresult getName(String128 name) = 0;
  virtual tresult createInstance(TUID cid, TUID iid, void** obj) = 0;
};

}  // namespace vst
