// Component: the processing component's interface with its bus records.
#pragma once

#include "abi/vst3/BStream.h"
#include "abi/vst3/PluginBase.h"

namespace vst {

// These enums are passed as the int32 type, dir and mode arguments of IComponent below.
enum MediaTypes : int32 { kAudio = 0, kEvent = 1 };
enum BusDirections : int32 { kInput = 0, kOutput = 1 };
enum BusTypes : int32 { kMain = 0, kAux = 1 };
enum IoModes : int32 { kSimple = 0, kAdvanced = 1, kOfflineProcessing = 2 };

// 276 bytes: three int32 take 12, name takes 256, and busType and flags take the last 8; flags
// holds BusFlags bits.
struct BusInfo {
  enum BusFlags : uint32 { kDefaultActive = 1, kIsControlVoltage = 2 };
  int32 mediaType;
  int32 direction;
  int32 channelCount;
  String128 name;
  int32 busType;
  uint32 flags;
};

struct RoutingInfo {
  int32 mediaType;
  int32 busIndex;
  int32 channel;
};

static_assert(sizeof(BusInfo) == 276);
static_assert(sizeof(RoutingInfo) == 12);

// IPluginBase's methods come first in the vtable, then these in this order; getBusCount and
// getBusInfo take a MediaTypes value and a BusDirections value.
class IComponent : public IPluginBase {
 public:
  static constexpr Uid iid = Uid::fromWords(0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802);
  virtual tresult getControllerClassId(TUID classId) = 0;
  virtual tresult setIoMode(int32 mode) = 0;
  virtual int32 getBusCount(int32 type, int32 dir) = 0;
  virtual tresult getBusInfo(int32 type, int32 dir, int32 index, BusInfo& bus) = 0;
  virtual tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) = 0;
  virtual tresult activateBus(int32 type, int32 dir, int32 index, TBool state) = 0;
  virtual tresult setActive(TBool state) = 0;
  // setState and getState move the component's state through the host's IBStream.
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
};

}  // namespace vst
