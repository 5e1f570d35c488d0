// AttributeList: the channel context a host sends (only the channel name).
#pragma once

#include <string>

#include "abi/vst3/ChannelContext.h"
#include "tools/host/vst3/HostObject.h"

namespace qhost {

// Holds only the channel name. setString with the channel-name key stores it in channelName and
// sets hasName, getString copies it back, and getInt reports its length under the length key while
// sendLength is true. Every int, float and binary setter and getter answers kResultFalse, so any
// other attribute reads as absent.
class AttributeList final : public HostObject<vst::IAttributeList> {
 public:
  vst::tresult setInt(vst::AttrID, vst::int64) override { return vst::kResultFalse; }
  vst::tresult getInt(vst::AttrID id, vst::int64& value) override;
  vst::tresult setFloat(vst::AttrID, double) override { return vst::kResultFalse; }
  vst::tresult getFloat(vst::AttrID, double&) override { return vst::kResultFalse; }
  vst::tresult setString(vst::AttrID id, const vst::TChar* string) override;
  vst::tresult getString(vst::AttrID id, vst::TChar* string, vst::uint32 sizeInBytes) override;
  vst::tresult setBinary(vst::AttrID, const void*, vst::uint32) override { return vst::kResultFalse; }
  vst::tresult getBinary(vst::AttrID, const void*&, vst::uint32&) override { return vst::kResultFalse; }

  std::u16string channelName;
  bool hasName = false;
  bool sendLength = true;
};

}  // namespace qhost
