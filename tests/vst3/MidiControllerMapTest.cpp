// MidiControllerMap: the hidden controller parameters and their MIDI messages.
#include "framework/vst3/MidiControllerMap.h"

#include <gtest/gtest.h>

#include <set>

#include "framework/Constants.h"

using iplug::IMidiMsg;
using iplug::MidiControllerMap;

// Channels 0 to 15 times controllers 64, 123, 128 and 130 make 64 pairs. Each pair must get an id
// at or above kMIDICCParamStartIdx, and decode() must give back the same channel and controller.
TEST(MidiControllerMap, EveryChannelMapsTheFourControllersToDistinctIds) {
  std::set<uint32_t> ids;
  for (int ch = 0; ch < 16; ++ch) {
    for (int ctrl : {64, 123, 128, 130}) {
      uint32_t id = 0;
      ASSERT_TRUE(MidiControllerMap::paramFor(ch, ctrl, id)) << ch << "/" << ctrl;
      EXPECT_GE(id, iplug::kMIDICCParamStartIdx);
      int c = -1, k = -1;
      ASSERT_TRUE(MidiControllerMap::decode(id, c, k));
      EXPECT_EQ(c, ch);
      EXPECT_EQ(k, ctrl);
      ids.insert(id);
    }
  }
  // Sixty-four distinct ids show that no two pairs collide. After that, idAt() and indexOf() must
  // be inverses over 0 to kCount-1, and each id from idAt() must be one of the mapped ones.
  EXPECT_EQ(ids.size(), 64u);
  for (int i = 0; i < MidiControllerMap::kCount; ++i) {
    EXPECT_TRUE(ids.count(MidiControllerMap::idAt(i)));
    EXPECT_EQ(MidiControllerMap::indexOf(MidiControllerMap::idAt(i)), i);
  }
  // Ids that are not mapped give -1: zero, the bypass id, an unmapped id just above the start
  // index, and one past the last mapped id.
  for (uint32_t other : {0u, iplug::kBypassParam, iplug::kMIDICCParamStartIdx + 7, MidiControllerMap::idAt(63) + 1})
    EXPECT_EQ(MidiControllerMap::indexOf(other), -1) << other;
  uint32_t id = 0;
  // Controllers other than the four, and channels outside 0 to 15 on either side, are refused.
  EXPECT_FALSE(MidiControllerMap::paramFor(0, 7, id));
  EXPECT_FALSE(MidiControllerMap::paramFor(0, 129, id));
  EXPECT_FALSE(MidiControllerMap::paramFor(16, 64, id));
  EXPECT_FALSE(MidiControllerMap::paramFor(-1, 64, id));
  int c = 0, k = 0;
  EXPECT_FALSE(MidiControllerMap::decode(iplug::kBypassParam, c, k));
  EXPECT_FALSE(MidiControllerMap::decode(iplug::kMIDICCParamStartIdx + 7, c, k));
}

// Controllers 64 and 123 become control changes (0xB0 plus the channel), 128 a channel pressure
// (0xD0) with its amount in the first data byte, and 130 a program change (0xC0). Values are
// scaled by 127: 0.5 gives 63.5, which comes out as 64. The 7 passed to toMidi must come back as
// the message's mOffset.
TEST(MidiControllerMap, ValuesBecomeTheMessagesTheInstrumentReads) {
  struct Case {
    int channel, controller;
    double value;
    int status, d1, d2;
  };
  const Case cases[] = {
      {0, 64, 64.0 / 127, 0xB0, 64, 64}, {0, 64, 63.0 / 127, 0xB0, 64, 63}, {15, 123, 0.0, 0xBF, 123, 0},
      {9, 128, 0.5, 0xD9, 64, 0},        {3, 130, 90.0 / 127, 0xC3, 90, 0},  {3, 130, 1.0, 0xC3, 127, 0},
  };
  for (const Case& c : cases) {
    uint32_t id = 0;
    ASSERT_TRUE(MidiControllerMap::paramFor(c.channel, c.controller, id));
    IMidiMsg m;
    ASSERT_TRUE(MidiControllerMap::toMidi(id, c.value, 7, m));
    EXPECT_EQ(m.mStatus, c.status);
    EXPECT_EQ(m.mData1, c.d1);
    EXPECT_EQ(m.mData2, c.d2);
    EXPECT_EQ(m.mOffset, 7);
  }
}
