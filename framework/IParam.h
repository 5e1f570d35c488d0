// IParam: one host-automatable parameter: range, step, shape, display and its atomic value.
#pragma once

#include <atomic>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/WDL_String.h"

namespace iplug {

// Definition (Init*) happens on the constructing thread before the instance is shared; after that
// only the value changes, so every reader is [any-thread, lock-free].
class IParam {
 public:
  enum EParamType { kTypeNone = 0, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };
  enum EFlags { kNoFlags = 0, kFlagCannotAutomate = 1, kFlagStepped = 2 };

  // Mapping between the normalised value n (0..1) and the value.
  struct Shape {
    enum Kind { kLinear, kExp };
    Kind kind = kLinear;
  };
  struct ShapeLinear : Shape {
    ShapeLinear() { kind = kLinear; }
  };
  struct ShapeExp : Shape {
    ShapeExp() { kind = kExp; }
  };

  IParam() = default;
  IParam(const IParam&) = delete;
  IParam& operator=(const IParam&) = delete;

  void InitDouble(const char* name, double defaultValue, double min, double max, double step,
                  const char* label = "", int flags = 0, const char* group = "",
                  const Shape& shape = ShapeLinear());
  void InitInt(const char* name, int defaultValue, int min, int max, const char* label = "",
               int flags = 0, const char* group = "");
  void InitEnum(const char* name, int defaultValue, int nEnums, const char* label = "", int flags = 0,
                const char* group = "", std::initializer_list<const char*> texts = {});
  // The same with the value texts as trailing arguments: InitEnum("Q", 0, 3, "", 0, "", "x1", "x4", "x8").
  template <class... More>
  void InitEnum(const char* name, int defaultValue, int nEnums, const char* label, int flags, const char* group,
                const char* firstText, More... moreTexts) {
    InitEnum(name, defaultValue, nEnums, label, flags, group, {firstText, static_cast<const char*>(moreTexts)...});
  }
  void InitBool(const char* name, bool defaultValue, const char* label = "", int flags = 0,
                const char* group = "", const char* offText = "off", const char* onText = "on");

  // Value rounded to the step when stepped, then clipped to the range. NaN gives the minimum.
  double Constrain(double value) const;
  double FromNormalized(double normalized) const;
  double ToNormalized(double value) const;

  void Set(double value) { value_.store(Constrain(value), std::memory_order_relaxed); }
  void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
  void SetToDefault() { Set(default_); }

  double Value() const { return value_.load(std::memory_order_relaxed); }
  int Int() const { return static_cast<int>(Value()); }
  bool Bool() const { return Value() >= 0.5; }
  double GetNormalized() const { return ToNormalized(Value()); }
  double GetDefault(bool normalized = false) const { return normalized ? ToNormalized(default_) : default_; }
  double GetMin() const { return min_; }
  double GetMax() const { return max_; }
  double GetRange() const { return max_ - min_; }
  double GetStep() const { return step_; }
  bool GetStepped() const { return (flags_ & kFlagStepped) != 0; }
  bool GetCanAutomate() const { return (flags_ & kFlagCannotAutomate) == 0; }
  int GetFlags() const { return flags_; }
  int GetDisplayPrecision() const { return precision_; }
  EParamType Type() const { return type_; }
  Shape::Kind GetShape() const { return shape_; }
  const char* GetName() const { return name_.c_str(); }
  const char* GetLabel() const { return label_.c_str(); }
  const char* GetGroup() const { return group_.c_str(); }
  int NDisplayTexts() const { return static_cast<int>(texts_.size()); }
  const char* GetDisplayText(int index) const;

  // Display text of a value (or of a normalised value): the enum text when there is one, else the
  // number with the step's precision. The label is not appended.
  void GetDisplay(double value, bool normalized, WDL_String& out) const;
  void GetDisplay(WDL_String& out) const { GetDisplay(Value(), false, out); }
  // Inverse of GetDisplay: an enum text or a number. Returns the constrained value.
  double StringToValue(const char* text) const;

 private:
  std::string name_;
  std::string label_;
  std::string group_;
  std::vector<std::string> texts_;
  EParamType type_ = kTypeNone;
  Shape::Kind shape_ = Shape::kLinear;
  int flags_ = 0;
  int precision_ = 1;
  double min_ = 0.;
  double max_ = 1.;
  double step_ = 1.;
  double default_ = 0.;
  std::atomic<double> value_{0.};
};

}  // namespace iplug
