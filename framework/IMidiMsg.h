// IMidiMsg: one short MIDI message as the plug-in receives it, and the conversions from the
// hosts' normalised event values.
#pragma once

#include <cmath>
#include <cstdint>

namespace iplug {

struct IMidiMsg {
  enum EStatusMsg {
    kNone = 0,
    kNoteOff = 8,
    kNoteOn = 9,
    kPolyAftertouch = 10,
    kControlChange = 11,
    kProgramChange = 12,
    kChannelAftertouch = 13,
    kPitchWheel = 14,
  };

  int mOffset = 0;  // sample offset inside the block
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;

  EStatusMsg StatusMsg() const {
    const unsigned hi = mStatus >> 4;
    return hi >= 8 && hi <= 14 ? static_cast<EStatusMsg>(hi) : kNone;
  }
  int Channel() const { return mStatus & 0x0F; }

  // A normalised 0..1 value to a 7-bit byte, to the nearest step; NaN gives 0.
  static uint8_t unitToByte(double v) {
    if (!(v > 0.)) return 0;
    if (v >= 1.) return 127;
    return static_cast<uint8_t>(std::lround(v * 127.));
  }

  // Hosts hand velocities as 0..1. A note-on never carries 0 (that would be a note-off), so soft
  // notes round up to 1.
  static IMidiMsg noteOn(int channel, int pitch, double velocity, int offset = 0) {
    const uint8_t v = unitToByte(velocity);
    return make(0x90, channel, pitch, v < 1 ? 1 : v, offset);
  }
  static IMidiMsg noteOff(int channel, int pitch, int offset = 0) { return make(0x80, channel, pitch, 0, offset); }
  static IMidiMsg polyPressure(int channel, int pitch, double pressure, int offset = 0) {
    return make(0xA0, channel, pitch, unitToByte(pressure), offset);
  }
  static IMidiMsg controlChange(int channel, int controller, double value, int offset = 0) {
    return make(0xB0, channel, controller, unitToByte(value), offset);
  }
  static IMidiMsg channelPressure(int channel, double pressure, int offset = 0) {
    return make(0xD0, channel, unitToByte(pressure), 0, offset);
  }
  static IMidiMsg programChange(int channel, int program, int offset = 0) {
    return make(0xC0, channel, program, 0, offset);
  }

 private:
  static IMidiMsg make(int status, int channel, int data1, int data2, int offset) {
    IMidiMsg m;
    m.mOffset = offset;
    m.mStatus = static_cast<uint8_t>(status | (channel & 0x0F));
    m.mData1 = static_cast<uint8_t>(data1 & 0x7F);
    m.mData2 = static_cast<uint8_t>(data2 & 0x7F);
    return m;
  }
};

}  // namespace iplug
