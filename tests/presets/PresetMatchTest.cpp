// Tests of the parameter definitions and of the "edited since recall" comparison.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "framework/WDL_String.h"
#include "plugin/FactoryPreset.h"
#include "plugin/ParamDefinition.h"
#include "plugin/ParamSpec.h"
#include "plugin/PresetMatch.h"

using namespace quillimore;

namespace {

// One framework parameter per index, each set up by defineParam. at() hands soundDiffers an
// index-to-parameter lookup that captures this, so it must not outlive the Params.
struct Params {
  std::array<iplug::IParam, kParamCount> p;
  Params() {
    for (int i = 0; i < kParamCount; ++i) defineParam(p[i], i);
  }
  auto at() {
    return [this](int i) -> const iplug::IParam* { return &p[i]; };
  }
  void recall(const FactoryPreset& row) {
    // Only the first kSoundParamCount parameters are set from the row, so the rest keep their
    // current values.
    for (int i = 0; i < kSoundParamCount; ++i) p[i].Set(factoryPresetValue(row, i));
  }
};

std::string display(const iplug::IParam& p, double v) {
  WDL_String s;
  // Returns the text the parameter shows for the raw value v.
  p.GetDisplay(v, false, s);
  return s.Get();
}

}  // namespace

TEST(ParamDefinition, EveryParameterTakesItsRangeDefaultAndShape) {
  Params ps;
  for (int i = 0; i < kParamCount; ++i) {
    const auto& s = kParamSpecs[i];
    const auto& p = ps.p[i];
    EXPECT_STREQ(p.GetName(), s.name);
    EXPECT_EQ(p.GetMin(), s.min) << s.name;
    EXPECT_EQ(p.GetMax(), s.max) << s.name;
    EXPECT_EQ(p.GetDefault(), s.defaultValue) << s.name;
    EXPECT_EQ(p.Value(), s.defaultValue) << s.name;
    EXPECT_STREQ(p.GetLabel(), s.label);
    EXPECT_EQ(p.GetShape() == iplug::IParam::Shape::kExp, s.shape == ParamShape::kExponential) << s.name;
  }
  EXPECT_EQ(ps.p[kVoices].Type(), iplug::IParam::kTypeInt);
  EXPECT_EQ(display(ps.p[kBody], 0), "String");
  EXPECT_EQ(display(ps.p[kBody], 10), "Tine");
  EXPECT_EQ(display(ps.p[kExciter], 5), "Square");
  EXPECT_EQ(display(ps.p[kQuality], 2), "x8");
  // Exponential mapping: the middle of the travel is the geometric mean.
  EXPECT_NEAR(ps.p[kCutoff].FromNormalized(0.5), std::sqrt(80.0 * 18000.0), 1.0);
}

TEST(PresetEdited, EveryFactoryRowIsUneditedRightAfterItsRecall) {
  Params ps;
  for (const auto& row : kFactoryPresets) {
    ps.recall(row);
    // Each row is recalled and compared straight away, so any value that recall and comparison
    // treat differently fails under that row's name.
    EXPECT_FALSE(soundDiffers(ps.at(), row)) << row.name;
  }
}

TEST(PresetEdited, MovingASoundParameterCountsMachineSettingsDoNot) {
  Params ps;
  const auto& row = kFactoryPresets[27];  // "Lighthouse"
  for (int i = 0; i < kSoundParamCount; ++i) {
    ps.recall(row);
    auto& p = ps.p[i];
    // One step up, or one step down when up would pass the maximum, so the new value stays in
    // range and always differs. Each pass recalls the row first, so only one parameter differs at
    // a time.
    const double moved = p.Value() + p.GetStep() <= p.GetMax() ? p.Value() + p.GetStep() : p.Value() - p.GetStep();
    p.Set(moved);
    EXPECT_TRUE(soundDiffers(ps.at(), row)) << kParamSpecs[i].name;
  }
  ps.recall(row);
  ps.p[kForget].Set(60);
  ps.p[kEngrave].Set(10);
  // Forget and Engrave are not set by recall, so moving them must not count as an edit.
  EXPECT_FALSE(soundDiffers(ps.at(), row));
}

TEST(PresetEdited, UserPresetComparesAbsentValuesWithDefaults) {
  Params ps;
  UserPreset u;
  u.name = "Mine";
  u.values[kCutoff] = 5000;
  u.has[kCutoff] = true;
  // Only Cutoff is present. Every other parameter gets userPresetValue's result for an absent
  // slot, which soundDiffers must also treat as matching.
  for (int i = 0; i < kSoundParamCount; ++i) ps.p[i].Set(userPresetValue(u, i));
  EXPECT_FALSE(soundDiffers(ps.at(), u));
  ps.p[kCutoff].Set(5001);
  // One unit away from the stored 5000 already counts as an edit.
  EXPECT_TRUE(soundDiffers(ps.at(), u));
}
