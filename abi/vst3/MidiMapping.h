// MidiMapping: which parameter stands for a MIDI controller on a bus and channel.
#pragma once

#include "abi/vst3/FUnknown.h"

namespace vst {

// Controller numbers beyond the 128 MIDI controllers.
enum ControllerNumbers : int16 {
  kCtrlSustainOnOff = 64,
  kCtrlAllNotesOff = 123,
  kAfterTouch = 128,  // channel pressure
  kPitchBend = 129,
  kCtrlProgramChange = 130,
};

class IMidiMapping : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5);
  virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, int16 midiControllerNumber, ParamID& id) = 0;
};

}  // namespace vst
