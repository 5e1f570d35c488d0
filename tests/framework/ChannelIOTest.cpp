// ChannelIO: layouts from the configuration string.
#include "framework/ChannelIO.h"

#include <gtest/gtest.h>

using namespace iplug;

// Each space-separated token is one layout: inputs, a dash, then output bus widths joined by dots,
// so "0-2.2.2" gives three two-channel buses and six output channels.
TEST(ChannelIO, ParsesInstrumentLayouts) {
  const auto configs = parseChannelIO("0-2 0-2.2 0-2.2.2");
  ASSERT_EQ(configs.size(), 3u);
  EXPECT_EQ(configs[0].nBuses(kInput), 0);
  EXPECT_EQ(configs[2].outputBuses, (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(maxChannels(configs, kOutput), 6);
  EXPECT_EQ(maxBuses(configs, kOutput), 3);
  EXPECT_EQ(maxChannels(configs, kInput), 0);
}

TEST(ChannelIO, SkipsMalformedTokens) {
  // Only "2-2" and "1-1" survive, so configs[1] is the one-in, one-out layout.
  const auto configs = parseChannelIO("2-2 x-2 2- -2 0-2..2 0-99 1-1");
  ASSERT_EQ(configs.size(), 2u);
  EXPECT_EQ(configs[1].nChannels(kOutput), 1);
  EXPECT_TRUE(parseChannelIO("").empty());
}
