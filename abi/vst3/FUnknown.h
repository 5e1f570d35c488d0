// FUnknown: the base of every VST3 interface: interface lookup and reference counting.
#pragma once

#include "abi/vst3/Types.h"

namespace vst {

// Interfaces are plain vtables in declaration order; no virtual destructors, so deleting goes
// through release() only.
class FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x00000000, 0x00000000, 0xC0000000, 0x00000046);
  virtual tresult queryInterface(const TUID iid, void** obj) = 0;
  virtual uint32 addRef() = 0;
  virtual uint32 release() = 0;
};

}  // namespace vst
