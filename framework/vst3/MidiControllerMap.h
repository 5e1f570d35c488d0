// MidiControllerMap: the hidden parameters that stand for MIDI controllers in VST3, where
// controllers arrive as parameter changes instead of MIDI messages.
#pragma once

#include <cstdint>

#include "framework/IMidiMsg.h"

namespace iplug {

// Every channel maps sustain (64), all notes off (123), channel pressure and program change;
// other controllers are not offered, so a host never spends a parameter on them.
// Ids: kMIDICCParamStartIdx + channel * 130 + controller for controllers up to 129 (channel
// pressure is controller 128), then one block of 16 program-change ids after the 16 channels.
class MidiControllerMap {
 public:
  static constexpr int kChannels = 16;
  static constexpr int kPerChannel = 4;
  static constexpr int kCount = kChannels * kPerChannel;
  // Controller numbers as the host names them.
  static constexpr int kSustain = 64;
  static constexpr int kAllNotesOff = 123;
  static constexpr int kChannelPressure = 128;
  static constexpr int kProgramChange = 130;

  // Parameter id for a host controller number on a channel; false when it is not mapped.
  static bool paramFor(int channel, int controller, uint32_t& id);
  // Channel and controller of a mapped id; false for any other id.
  static bool decode(uint32_t id, int& channel, int& controller);
  // The i-th mapped id (0 .. kCount-1), channel-major, for the parameter list.
  static uint32_t idAt(int index);
  // The index idAt gives `id` at; -1 for an id that is not mapped.
  static int indexOf(uint32_t id);
  // The MIDI message a normalised value of a mapped parameter stands for.
  static bool toMidi(uint32_t id, double normalized, int offset, IMidiMsg& out);
};

}  // namespace iplug
