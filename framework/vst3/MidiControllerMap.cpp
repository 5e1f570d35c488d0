// MidiControllerMap: id layout and conversion to MIDI bytes.
#include "framework/vst3/MidiControllerMap.h"

#include "framework/Constants.h"

namespace iplug {

namespace {

// The order here sets each controller's slot within a channel: a flat index is channel *
// kPerChannel + slot, so index 6 is channel 1, slot 2, which is channel pressure.
constexpr int kControllers[MidiControllerMap::kPerChannel] = {
    MidiControllerMap::kSustain, MidiControllerMap::kAllNotesOff, MidiControllerMap::kChannelPressure,
    MidiControllerMap::kProgramChange};
// Each channel gets a block of 130 ids, enough for controllers 0 to 129, so channel pressure (128)
// still fits inside its channel's block.
constexpr uint32_t kStride = 130;
// Program-change ids follow all 16 blocks, one per channel, starting 16 * 130 = 2080 past
// kMIDICCParamStartIdx.
constexpr uint32_t kProgramBase = kMIDICCParamStartIdx + MidiControllerMap::kChannels * kStride;

}  // namespace

bool MidiControllerMap::paramFor(int channel, int controller, uint32_t& id) {
  if (channel < 0 || channel >= kChannels) return false;
  if (controller == kProgramChange) {
    id = kProgramBase + static_cast<uint32_t>(channel);
    return true;
  }
  if (controller != kSustain && controller != kAllNotesOff && controller != kChannelPressure) return false;
  // Example: sustain on channel 2 gives kMIDICCParamStartIdx + 2 * 130 + 64, which is 324 past the
  // start.
  id = kMIDICCParamStartIdx + static_cast<uint32_t>(channel) * kStride + static_cast<uint32_t>(controller);
  return true;
}

bool MidiControllerMap::decode(uint32_t id, int& channel, int& controller) {
  if (id >= kProgramBase && id < kProgramBase + kChannels) {
    channel = static_cast<int>(id - kProgramBase);
    controller = kProgramChange;
    return true;
  }
  // This range check runs after the program block check, so the block range here covers only
  // controller ids.
  if (id < kMIDICCParamStartIdx || id >= kProgramBase) return false;
  const uint32_t rel = id - kMIDICCParamStartIdx;
  // Reversing the example: rel 324 gives 324 % 130 = 64 (sustain) and 324 / 130 = channel 2.
  const int c = static_cast<int>(rel % kStride);
  if (c != kSustain && c != kAllNotesOff && c != kChannelPressure) return false;
  channel = static_cast<int>(rel / kStride);
  controller = c;
  return true;
}

uint32_t MidiControllerMap::idAt(int index) {
  uint32_t id = 0;
  if (index < 0 || index >= kCount) return 0;
  // Both arguments are in range here and every kControllers entry is mapped, so the result of
  // paramFor is not checked.
  paramFor(index / kPerChannel, kControllers[index % kPerChannel], id);
  return id;
}

int MidiControllerMap::indexOf(uint32_t id) {
  int channel = 0, controller = 0;
  if (!decode(id, channel, controller)) return -1;
  for (int k = 0; k < kPerChannel; ++k) {
    if (kControllers[k] == controller) return channel * kPerChannel + k;
  }
  return -1;
}

bool MidiControllerMap::toMidi(uint32_t id, double normalized, int offset, IMidiMsg& out) {
  int channel = 0, controller = 0;
  if (!decode(id, channel, controller)) return false;
  switch (controller) {
    case kChannelPressure:
      out = IMidiMsg::channelPressure(channel, normalized, offset);
      return true;
    case kProgramChange:
      // A program change is sent as a byte taken from the value; pressure and other controllers
      // are given the normalised value itself.
      out = IMidiMsg::programChange(channel, IMidiMsg::unitToByte(normalized), offset);
      return true;
    default:
      out = IMidiMsg::controlChange(channel, controller, normalized, offset);
      return true;
  }
}

}  // namespace iplug
