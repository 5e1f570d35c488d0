// Parameter values to and from the texts a CLAP host shows: the display text and the label.
#include "framework/clap/ClapParamText.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/IParam.h"
#include "framework/WDL_String.h"

namespace iplug {

bool clapValueToText(const IParam& param, double value, char* out, std::uint32_t size) {
  if (out == nullptr || size == 0) return false;
  WDL_String display;
  param.GetDisplay(value, false, display);
  std::string text = display.Get();
  // Only a parameter without display texts gets its label, so an enum's option text stays bare.
  if (param.GetLabel()[0] != '\0' && param.NDisplayTexts() == 0) {
    text += ' ';
    text += param.GetLabel();
  }
  // Keeps one byte for the terminator: "62.0 %" into size 4 gives "62.".
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return true;
}

std::optional<double> clapTextToValue(const IParam& param, const char* text) {
  if (text == nullptr) return std::nullopt;
  std::string t(text);
  auto trim = [](std::string& s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    std::size_t i = 0;
    while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    s.erase(0, i);
  };
  trim(t);
  // A trimmed exact match to option i gives GetMin() + i, so option 2 of a range starting at 0
  // gives 2.
  for (int i = 0; i < param.NDisplayTexts(); ++i) {
    const char* option = param.GetDisplayText(i);
    if (option != nullptr && t == option) return param.Constrain(param.GetMin() + i);
  }
  // The label the display adds may come back with the number ("62.0 %").
  const std::string label = param.GetLabel();
  // Only a label at the very end is removed, and the space before it goes with the second trim.
  if (!label.empty() && t.size() >= label.size() &&
      t.compare(t.size() - label.size(), label.size(), label) == 0) {
    t.erase(t.size() - label.size());
    trim(t);
  }
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  // Rejects text with no number, trailing characters such as another unit, and infinite or NaN
  // results.
  if (end == t.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return param.Constrain(v);
}

}  // namespace iplug
