// ChannelIO: the bus layouts a configuration string such as "0-2 0-2.2 0-2.2.2" allows.
#pragma once

#include <string_view>
#include <vector>

#include "framework/Constants.h"

namespace iplug {

// One allowed layout: the channel count of each input and each output bus.
struct IOConfig {
  std::vector<int> inputBuses;
  std::vector<int> outputBuses;

  int nChannels(ERoute route) const;
  int nBuses(ERoute route) const;
};

// Parses the configuration string. Malformed tokens are skipped; an empty result means the
// string held no usable layout.
std::vector<IOConfig> parseChannelIO(std::string_view text);

// Largest channel or bus count over all layouts for one direction.
int maxChannels(const std::vector<IOConfig>& configs, ERoute route);
int maxBuses(const std::vector<IOConfig>& configs, ERoute route);

}  // namespace iplug
