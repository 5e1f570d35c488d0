// Parameter values to and from the texts a CLAP host shows: the display text and the label.
#pragma once

#include <cstdint>
#include <optional>

namespace iplug {

class IParam;

// [main-thread] "display label" (just the display when the label is empty), cut to fit size
// bytes with the terminating zero. False when nothing fits.
bool clapValueToText(const IParam& param, double value, char* out, std::uint32_t size);

// [main-thread] An enum's value text, or a number optionally followed by the label. The result
// is constrained to the parameter's range and step; text that is neither gives nothing.
std::optional<double> clapTextToValue(const IParam& param, const char* text);

}  // namespace iplug
