// ChannelContext: the host's track information (name and more) as an attribute list.
#pragma once

#include "abi/vst3/FUnknown.h"

namespace vst {

using AttrID = const char*;

class IAttributeList : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4);
  virtual tresult setInt(AttrID id, int64 value) = 0;
  virtual tresult getInt(AttrID id, int64& value) = 0;
  virtual tresult setFloat(AttrID id, double value) = 0;
  virtual tresult getFloat(AttrID id, double& value) = 0;
  virtual tresult setString(AttrID id, const TChar* string) = 0;
  // sizeInBytes counts bytes, not TChar units, so a buffer is passed with its byte size.
  virtual tresult getString(AttrID id, TChar* string, uint32 sizeInBytes) = 0;
  virtual tresult setBinary(AttrID id, const void* data, uint32 sizeInBytes) = 0;
  // getBinary fills the caller's pointer and size references instead of copying into a buffer the
  // caller supplies.
  virtual tresult getBinary(AttrID id, const void*& data, uint32& sizeInBytes) = 0;
};

class IInfoListener : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x0F194781, 0x8D984ADA, 0xBBA0C1EF, 0xC011D8D0);
  // The host calls this with its attribute list; the keys below are AttrIDs to read from that
  // list.
  virtual tresult setChannelContextInfos(IAttributeList* list) = 0;
};

inline constexpr const char* kChannelNameKey = "channel name";
// This key is read with getInt and gives the name's length, so a buffer can be sized before
// getString.
inline constexpr const char* kChannelNameLengthKey = "channel name length";

}  // namespace vst
