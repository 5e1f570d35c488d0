// IMidiMsg: status decoding and the conversions from normalised event values.
#include "framework/IMidiMsg.h"

#include <gtest/gtest.h>

#include <limits>

using iplug::IMidiMsg;

// The velocity byte is round(v * 127) kept within 1..127, since a note-on with velocity 0 is taken
// as a note-off: 0.5 gives 63.5 rounded to 64, 126.6/127 gives 127, and 0, negatives and NaN give
// 1.
TEST(MidiConversion, NoteOnVelocityRoundsAndNeverBecomesZero) {
  struct Case {
    double velocity;
    int byte;
  };
  const Case cases[] = {{0.0, 1},       {0.001, 1},     {1.0 / 127, 1}, {0.5, 64},  {63.5 / 127, 64},
                        {126.6 / 127, 127}, {1.0, 127}, {1.7, 127},     {-0.3, 1},  {std::numeric_limits<double>::quiet_NaN(), 1}};
  for (const Case& c : cases) {
    const IMidiMsg m = IMidiMsg::noteOn(3, 60, c.velocity);
    // Status is 0x90 with the channel in the low nibble, so channel 3 gives 0x93.
    EXPECT_EQ(m.mStatus, 0x93);
    EXPECT_EQ(m.StatusMsg(), IMidiMsg::kNoteOn);
    EXPECT_EQ(m.Channel(), 3);
    EXPECT_EQ(m.mData2, c.byte) << c.velocity;
  }
}

TEST(MidiConversion, ControllersPressureAndProgramsBuildTheRightBytes) {
  struct Case {
    IMidiMsg msg;
    int status, d1, d2;
  };
  // Values scale by 127 and round: pressure 0.25 gives 31.75, so 32; 63.6 gives 64 and 63.4 gives
  // 63; channel pressure puts its value in data1 with data2 0, and a program number goes in
  // unscaled.
  const Case cases[] = {
      {IMidiMsg::noteOff(15, 61), 0x8F, 61, 0},
      {IMidiMsg::polyPressure(0, 64, 0.25), 0xA0, 64, 32},
      {IMidiMsg::controlChange(2, 64, 63.6 / 127), 0xB2, 64, 64},
      {IMidiMsg::controlChange(2, 64, 63.4 / 127), 0xB2, 64, 63},
      {IMidiMsg::controlChange(9, 123, 0.0), 0xB9, 123, 0},
      {IMidiMsg::channelPressure(4, 1.0), 0xD4, 127, 0},
      {IMidiMsg::programChange(1, 90), 0xC1, 90, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.msg.mStatus, c.status);
    EXPECT_EQ(c.msg.mData1, c.d1);
    EXPECT_EQ(c.msg.mData2, c.d2);
  }
}

// 0xF8 is a system message and 0x45 lacks the status bit, so both read as kNone; 0xE0 is pitch
// wheel on channel 0.
TEST(MidiConversion, StatusOutsideChannelMessagesIsNone) {
  IMidiMsg m;
  m.mStatus = 0xF8;
  EXPECT_EQ(m.StatusMsg(), IMidiMsg::kNone);
  m.mStatus = 0x45;
  EXPECT_EQ(m.StatusMsg(), IMidiMsg::kNone);
  m.mStatus = 0xE0;
  EXPECT_EQ(m.StatusMsg(), IMidiMsg::kPitchWheel);
}
