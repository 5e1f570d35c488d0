// AttributeList: the channel name, with or without its length key.
#include "tools/host/vst3/AttributeList.h"

#include <algorithm>
#include <cstring>

namespace qhost {

// The length, counted in UTF-16 units, is reported only once a name has been set and while
// sendLength is true; otherwise the length key reads as absent.
vst::tresult AttributeList::getInt(vst::AttrID id, vst::int64& value) {
  if (id && sendLength && hasName && std::strcmp(id, vst::kChannelNameLengthKey) == 0) {
    value = static_cast<vst::int64>(channelName.size());
    return vst::kResultOk;
  }
  return vst::kResultFalse;
}

vst::tresult AttributeList::setString(vst::AttrID id, const vst::TChar* string) {
  // Only the channel-name key is stored; any other key, or a null id or string, is refused.
  if (!id || !string || std::strcmp(id, vst::kChannelNameKey) != 0) return vst::kResultFalse;
  channelName = string;
  hasName = true;
  return vst::kResultOk;
}

vst::tresult AttributeList::getString(vst::AttrID id, vst::TChar* string, vst::uint32 sizeInBytes) {
  if (!id || !string || !hasName || std::strcmp(id, vst::kChannelNameKey) != 0) return vst::kResultFalse;
  const size_t units = sizeInBytes / sizeof(vst::TChar);
  if (units == 0) return vst::kResultFalse;
  // The name is cut to fit one unit short of the buffer and is always terminated. For example,
  // "Main" into 6 bytes of two-byte units gives units 3 and n 2, so the buffer holds "Ma" and a 0.
  const size_t n = std::min(channelName.size(), units - 1);
  std::memcpy(string, channelName.data(), n * sizeof(vst::TChar));
  string[n] = 0;
  return vst::kResultOk;
}

}  // namespace qhost
