// ChannelIO: parsing of the bus layout string.
#include "framework/ChannelIO.h"

#include <algorithm>
#include <charconv>

namespace iplug {

namespace {

// "2.2.2" -> {2, 2, 2}; "0" -> no bus. False on anything that is not digits and dots.
bool parseSide(std::string_view side, std::vector<int>& buses) {
  // Cleared first, so a reused vector holds only this side's buses.
  buses.clear();
  if (side.empty()) return false;
  while (!side.empty()) {
    const size_t dot = side.find('.');
    const std::string_view part = side.substr(0, dot);
    int n = 0;
    const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // The whole part must be digits. An empty part (as in "2..2" or after a trailing dot), any
    // trailing character, or a count above kMaxChannels fails the side.
    if (ec != std::errc{} || end != part.data() + part.size() || n < 0 || n > kMaxChannels) return false;
    // A zero part adds no bus, so "0.2" gives {2}.
    if (n > 0) buses.push_back(n);
    if (dot == std::string_view::npos) break;
    side.remove_prefix(dot + 1);
  }
  // The bus count is checked only after every part is read: eight buses pass, nine fail.
  return static_cast<int>(buses.size()) <= kMaxBuses;
}

}  // namespace

int IOConfig::nChannels(ERoute route) const {
  int n = 0;
  // A side with no buses has 0 channels.
  for (int c : route == kInput ? inputBuses : outputBuses) n += c;
  return n;
}

int IOConfig::nBuses(ERoute route) const {
  return static_cast<int>((route == kInput ? inputBuses : outputBuses).size());
}

std::vector<IOConfig> parseChannelIO(std::string_view text) {
  std::vector<IOConfig> configs;
  while (!text.empty()) {
    // Tokens split at single spaces. Two spaces in a row make an empty token, which has no dash
    // and is skipped.
    const size_t space = text.find(' ');
    const std::string_view token = text.substr(0, space);
    const size_t dash = token.find('-');
    IOConfig config;
    // Splits at the first dash, so "2-2-2" leaves "2-2" as the output side, which fails. A side's
    // total must also fit kMaxChannels: "0-8.8.2" has 18 outputs and is skipped.
    if (dash != std::string_view::npos && parseSide(token.substr(0, dash), config.inputBuses) &&
        parseSide(token.substr(dash + 1), config.outputBuses) &&
        config.nChannels(kInput) <= kMaxChannels && config.nChannels(kOutput) <= kMaxChannels) {
      configs.push_back(std::move(config));
    }
    if (space == std::string_view::npos) break;
    text.remove_prefix(space + 1);
  }
  return configs;
}

int maxChannels(const std::vector<IOConfig>& configs, ERoute route) {
  int n = 0;
  // Gives 0 for an empty list.
  for (const IOConfig& c : configs) n = std::max(n, c.nChannels(route));
  return n;
}

int maxBuses(const std::vector<IOConfig>& configs, ERoute route) {
  int n = 0;
  for (const IOConfig& c : configs) n = std::max(n, c.nBuses(route));
  return n;
}

}  // namespace iplug
