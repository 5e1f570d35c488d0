// IParam: definition, shape maths and display texts.
#include "framework/IParam.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace iplug {

namespace {

// Decimals needed to show a step: 0.1 -> 1, 0.01 -> 2, 1 -> 0. At most 6.
int decimalsOf(double step) {
  // Tries 0 to 5 decimals and returns the first at which the scaled step is a whole number, within
  // a tolerance relative to its size. For a step of 0.25: 0.25, then 2.5, then 25, so the result
  // is 2. A step with no short decimal form, such as 1/3, ends at 6.
  step = std::fabs(step);
  for (int p = 0; p < 6; ++p) {
    const double scaled = step * std::pow(10., p);
    if (std::fabs(scaled - std::round(scaled)) < 1e-9 * std::max(1., scaled)) return p;
  }
  return 6;
}

// The exponential shape needs a positive lower end.
double expLow(double min) { return min > 0. ? min : 1e-8; }

}  // namespace

void IParam::InitDouble(const char* name, double defaultValue, double min, double max, double step,
                        const char* label, int flags, const char* group, const Shape& shape) {
  name_ = name ? name : "";
  label_ = label ? label : "";
  group_ = group ? group : "";
  // Each of InitBool, InitEnum and InitInt sets the type before calling the next one down. Only
  // the first assignment sticks, so the outermost call decides the type.
  if (type_ == kTypeNone) type_ = kTypeDouble;
  shape_ = shape.kind;
  flags_ = flags;
  // A non-positive step becomes 1e-9. Raising max to at least min + step keeps the range non-zero,
  // which ToNormalized divides by. For example, min 0, max 0, step 1 gives max 1.
  step_ = step > 0. ? step : 1e-9;
  min_ = min;
  max_ = std::max(max, min + step_);
  precision_ = decimalsOf(step_);
  default_ = Constrain(defaultValue);
  value_.store(default_, std::memory_order_relaxed);
}

void IParam::InitInt(const char* name, int defaultValue, int min, int max, const char* label, int flags,
                     const char* group) {
  if (type_ == kTypeNone) type_ = kTypeInt;
  // Integers are always stepped by 1, so Constrain rounds every value set on them.
  InitDouble(name, defaultValue, min, max, 1., label, flags | kFlagStepped, group);
}

void IParam::InitEnum(const char* name, int defaultValue, int nEnums, const char* label, int flags,
                      const char* group, std::initializer_list<const char*> texts) {
  if (type_ == kTypeNone) type_ = kTypeEnum;
  // The range is 0..nEnums-1. With nEnums of 0 or 1, max starts at 0 and InitDouble then raises it
  // to 1.
  InitInt(name, defaultValue, 0, std::max(0, nEnums - 1), label, flags, group);
  texts_.clear();
  for (const char* t : texts) texts_.emplace_back(t ? t : "");
}

void IParam::InitBool(const char* name, bool defaultValue, const char* label, int flags, const char* group,
                      const char* offText, const char* onText) {
  if (type_ == kTypeNone) type_ = kTypeBool;
  InitEnum(name, defaultValue ? 1 : 0, 2, label, flags, group, {offText, onText});
}

double IParam::Constrain(double value) const {
  if (std::isnan(value)) return min_;
  // Rounds to multiples of the step counted from zero, not from min. With step 0.5, 1.3 becomes
  // 1.5 before the clip.
  if (GetStepped()) value = std::round(value / step_) * step_;
  return std::clamp(value, min_, max_);
}

double IParam::FromNormalized(double normalized) const {
  if (std::isnan(normalized)) normalized = 0.;
  normalized = std::clamp(normalized, 0., 1.);
  double v;
  // Exponential shape: value = lo * (max/lo)^n. For 20..20000 at n = 0.5 this gives
  // sqrt(20*20000), about 632.5.
  if (shape_ == Shape::kExp) {
    const double lo = expLow(min_);
    v = std::exp(std::log(lo) + normalized * std::log(max_ / lo));
  } else {
    v = min_ + normalized * (max_ - min_);
  }
  return Constrain(v);
}

double IParam::ToNormalized(double value) const {
  value = Constrain(value);
  double n;
  if (shape_ == Shape::kExp) {
    const double lo = expLow(min_);
    // Taking the larger of value and lo keeps the log's argument positive when min is zero or
    // negative.
    n = (std::log(std::max(value, lo)) - std::log(lo)) / std::log(max_ / lo);
  } else {
    n = (value - min_) / (max_ - min_);
  }
  return std::clamp(n, 0., 1.);
}

const char* IParam::GetDisplayText(int index) const {
  if (index < 0 || index >= static_cast<int>(texts_.size())) return "";
  return texts_[static_cast<size_t>(index)].c_str();
}

void IParam::GetDisplay(double value, bool normalized, WDL_String& out) const {
  if (normalized) value = FromNormalized(value);
  if (!texts_.empty()) {
    // Texts are indexed from min. An index outside the texts falls through to the numeric form.
    const int index = static_cast<int>(std::lround(Constrain(value) - min_));
    if (index >= 0 && index < static_cast<int>(texts_.size())) {
      out.Set(texts_[static_cast<size_t>(index)].c_str());
      return;
    }
  }
  if (precision_ == 0) {
    out.SetFormatted(64, "%d", static_cast<int>(std::lround(value)));
  } else {
    out.SetFormatted(64, "%.*f", precision_, value);
  }
}

double IParam::StringToValue(const char* text) const {
  if (!text) return Value();
  for (size_t i = 0; i < texts_.size(); ++i) {
    if (texts_[i] == text) return Constrain(min_ + static_cast<double>(i));
  }
  char* end = nullptr;
  const double v = std::strtod(text, &end);
  // A text that strtod cannot parse at all leaves the current value. Text after a number is
  // ignored, so "3.5 dB" reads as 3.5.
  if (end == text) return Value();
  return Constrain(v);
}

}  // namespace iplug
