// IParam: shapes, constrain, normalise and display texts.
#include "framework/IParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using iplug::IParam;

TEST(IParamShapes, LinearAndExponentialMapBothWays) {
  struct Case {
    double min, max, step;
    bool exp;
    double normalized, value;
  };
  // Linear is min + n * (max - min), so -24..12 at 0.5 gives -6; exponential is min * (max/min)^n,
  // so 20..8000 at 0.5 gives 20 * sqrt(400) = 400.
  const Case cases[] = {
      {0, 100, 0.1, false, 0.62, 62.0},
      {-24, 12, 0.1, false, 0.5, -6.0},
      {15, 3000, 1, true, 0.0, 15.0},
      {15, 3000, 1, true, 1.0, 3000.0},
      // v = min * (max/min)^n
      {20, 8000, 1, true, 0.5, std::round(20 * std::sqrt(400.0))},
      {1, 90, 0.1, true, 0.5, std::round(std::sqrt(90.0) * 10) / 10},
  };
  for (const Case& c : cases) {
    IParam p;
    p.InitDouble("x", c.min, c.min, c.max, c.step, "", 0, "", c.exp ? IParam::Shape(IParam::ShapeExp()) : IParam::ShapeLinear());
    // Not stepped (no flag), so FromNormalized gives the raw shape value.
    const double raw = c.exp ? c.min * std::pow(c.max / c.min, c.normalized) : c.min + c.normalized * (c.max - c.min);
    EXPECT_NEAR(p.FromNormalized(c.normalized), raw, 1e-9) << c.min << ".." << c.max;
    // ToNormalized inverts the same shape, so the value maps back to the normalised position it
    // came from.
    EXPECT_NEAR(p.ToNormalized(raw), c.normalized, 1e-12);
    p.SetNormalized(c.normalized);
    EXPECT_NEAR(p.GetNormalized(), c.normalized, 1e-12);
  }
}

// With min 0 the ratio max/min of the exponential shape has no finite value; the parameter must
// still give finite values and positions within 0..1.
TEST(IParamShapes, ExponentialWithZeroMinimumStaysFinite) {
  IParam p;
  p.InitDouble("x", 0, 0, 10, 0.01, "", 0, "", IParam::ShapeExp());
  EXPECT_TRUE(std::isfinite(p.FromNormalized(0.5)));
  EXPECT_GE(p.ToNormalized(0.), 0.);
  EXPECT_LE(p.ToNormalized(10.), 1.);
}

// Constrain clips to min..max and rounds to the step only with kFlagStepped: 12.34 becomes 12.3 at
// step 0.1, and NaN becomes the minimum 0.
TEST(IParamConstrain, RoundsOnlyWhenSteppedAndClips) {
  struct Case {
    const char* what;
    int flags;
    double in, out;
  };
  const Case cases[] = {
      {"unstepped keeps fraction", 0, 12.34, 12.34},
      {"stepped rounds", IParam::kFlagStepped, 12.34, 12.3},
      {"below min", 0, -5, 0},
      {"above max", IParam::kFlagStepped, 1e9, 100},
      {"nan gives min", 0, std::numeric_limits<double>::quiet_NaN(), 0},
  };
  for (const Case& c : cases) {
    IParam p;
    p.InitDouble("x", 50, 0, 100, 0.1, "%", c.flags);
    EXPECT_NEAR(p.Constrain(c.in), c.out, 1e-9) << c.what;
  }
}

TEST(IParamConstrain, MaxIsAtLeastMinPlusStep) {
  IParam p;
  // Min and max both 5: max is raised to 5 + step, so the range is never zero and the normalised
  // value stays a number.
  p.InitDouble("x", 5, 5, 5, 1);
  EXPECT_EQ(p.GetMax(), 6.);
  EXPECT_FALSE(std::isnan(p.GetNormalized()));
}

TEST(IParamInit, IntAndEnumAreSteppedWithTexts) {
  IParam voices;
  // InitInt makes a stepped parameter with step 1: position 0.51 maps to 1 + 0.51 * 15 = 8.65,
  // rounded to 9.
  voices.InitInt("Voices", 8, 1, 16);
  EXPECT_EQ(voices.Type(), IParam::kTypeInt);
  EXPECT_TRUE(voices.GetStepped());
  voices.SetNormalized(0.51);
  EXPECT_EQ(voices.Value(), std::round(1 + 0.51 * 15));
  EXPECT_EQ(voices.Int(), 9);

  IParam quality;
  // Three texts give indices 0..2, so max is 2; Set(1.6) rounds to 2 and displays the third text,
  // and StringToValue maps a text back to its index.
  quality.InitEnum("Quality", 0, 3, "", 0, "", {"x1", "x4", "x8"});
  EXPECT_EQ(quality.Type(), IParam::kTypeEnum);
  EXPECT_EQ(quality.GetMax(), 2.);
  quality.Set(1.6);
  EXPECT_EQ(quality.Value(), 2.);
  iplug::WDL_String s;
  quality.GetDisplay(s);
  EXPECT_STREQ(s.Get(), "x8");
  EXPECT_EQ(quality.StringToValue("x4"), 1.);

  IParam exciter;
  // The texts may also be passed one by one; default index 2 displays the third text and is 2/5 =
  // 0.4 as a normalised position.
  exciter.InitEnum("Exciter", 2, 6, "", 0, "", "Breath", "Mallet", "Bow", "Grain", "Saw", "Square");
  EXPECT_EQ(exciter.NDisplayTexts(), 6);
  exciter.GetDisplay(s);
  EXPECT_STREQ(s.Get(), "Bow");
  EXPECT_EQ(exciter.GetDefault(true), 0.4);
}

TEST(IParamDisplay, PrecisionFollowsTheStep) {
  struct Case {
    double step, value;
    const char* text;
  };
  // The step sets the decimals: 0.1 gives one, 0.01 two, 1 none; -0.4 at step 1 shows "0", not
  // "-0".
  const Case cases[] = {{0.1, 62.04, "62.0"}, {0.01, 2.8, "2.80"}, {1, 142.6, "143"}, {1, -0.4, "0"}};
  for (const Case& c : cases) {
    IParam p;
    p.InitDouble("x", 0, -10, 1000, c.step);
    iplug::WDL_String s;
    p.GetDisplay(c.value, false, s);
    EXPECT_STREQ(s.Get(), c.text) << c.step;
  }
  IParam p;
  p.InitDouble("x", 0, 0, 100, 0.1);
  iplug::WDL_String s;
  // With true the value is normalised, so 0.5 of 0..100 shows 50.0; text that does not parse gives
  // the current value.
  p.GetDisplay(0.5, true, s);
  EXPECT_STREQ(s.Get(), "50.0");
  EXPECT_NEAR(p.StringToValue("33.3"), 33.3, 1e-12);
  EXPECT_EQ(p.StringToValue("junk"), p.Value());
}
