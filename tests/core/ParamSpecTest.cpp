// Tests of the parameter table's consistency (the values hosts and presets rely on).
#include "plugin/ParamSpec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using quillimore::kParamSpecs;
using quillimore::ParamSpec;

TEST(ParamSpec, EveryDefaultLiesOnItsStepInsideItsRange) {
    for (size_t i = 0; i < kParamSpecs.size(); ++i) {
        const ParamSpec& p = kParamSpecs[i];
        SCOPED_TRACE(p.name);
        EXPECT_LT(p.min, p.max);
        EXPECT_GE(p.defaultValue, p.min);
        EXPECT_LE(p.defaultValue, p.max);
        EXPECT_GT(p.step, 0.0);
        // The default must be a whole number of steps above min: min 20, step 0.5 and default
        // 21.25 give 2.5 steps and fail.
        const double steps = (p.defaultValue - p.min) / p.step;
        EXPECT_NEAR(steps, std::round(steps), 1e-9);
        // An exponential mapping divides by min, so min must be positive.
        if (p.shape == ParamSpec::Shape::Exp) {
            EXPECT_GT(p.min, 0.0);
        }
        if (p.kind == ParamSpec::Kind::Enum) {
            ASSERT_NE(p.enumTexts, nullptr);
            // An enum's range is 0 to count − 1, matching one display text per value.
            EXPECT_EQ(p.max, p.enumCount - 1);
            for (int e = 0; e < p.enumCount; ++e) EXPECT_GT(std::strlen(p.enumTexts[e]), 0u);
        }
    }
}

// Pins names and enum counts at fixed positions, so a reordered or resized table fails here rather
// than shifting values read by index.
TEST(ParamSpec, RowsThatOtherRoomsIndexByValue) {
    struct Row { int index; const char* name; int enumCount; };
    const Row rows[] = {{4, "Body", 11}, {5, "Exciter", 6}, {26, "Quality", 3}};
    for (const Row& r : rows) {
        EXPECT_STREQ(kParamSpecs[r.index].name, r.name);
        EXPECT_EQ(kParamSpecs[r.index].enumCount, r.enumCount);
    }
    EXPECT_STREQ(kParamSpecs[4].enumTexts[10], "Tine");
    EXPECT_STREQ(kParamSpecs[6].name, "Decay");
    EXPECT_STREQ(kParamSpecs[11].name, "Decay");
    EXPECT_EQ(kParamSpecs[20].kind, ParamSpec::Kind::Int);
    EXPECT_STREQ(kParamSpecs[27].name, "Forget");
    EXPECT_STREQ(kParamSpecs[28].name, "Engrave");
}
