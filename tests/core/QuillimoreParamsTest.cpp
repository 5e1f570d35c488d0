// Tests of the plug-in's parameters, the flags their changes raise and the bus names.
#include "plugin/ParamId.h"
#include "tests/support/PluginFixture.h"

#include <cmath>

namespace quillimore::test {
namespace {

using ParamDefinition = PluginFixture;

TEST_F(ParamDefinition, HostSeesTheTwentyNineParametersWithTheirRangesAndTexts) {
    TestPlug& p = makePlug();
    // 29 parameters in all; the rows below check ten of them.
    ASSERT_EQ(p.NParams(), 29);
    struct Row { int idx; const char* name; double min, max, def; const char* label; };
    // "Decay" is the name of two parameters, kBodyDecay and kEnvDecay, which the checks tell apart
    // by their ranges.
    const Row rows[] = {
        {kImprint, "Imprint", 0, 100, 62, "%"},   {kBody, "Body", 0, 10, 0, ""},
        {kExciter, "Exciter", 0, 5, 2, ""},       {kBodyDecay, "Decay", 15, 3000, 143, ""},
        {kEnvDecay, "Decay", 5, 6000, 400, "ms"}, {kVoices, "Voices", 1, 16, 8, ""},
        {kLevel, "Level", -24, 12, 0, "dB"},      {kQuality, "Quality", 0, 2, 0, ""},
        {kForget, "Forget", 1, 90, 7, "d"},       {kEngrave, "Engrave", 0, 200, 120, "%"},
    };
    for (const Row& r : rows) {
        const iplug::IParam* param = p.GetParam(r.idx);
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(param->GetName(), r.name);
        EXPECT_EQ(param->GetMin(), r.min);
        EXPECT_EQ(param->GetMax(), r.max);
        EXPECT_EQ(param->Value(), r.def);
        EXPECT_STREQ(param->GetLabel(), r.label);
    }
    EXPECT_EQ(p.GetParam(kVoices)->Type(), iplug::IParam::kTypeInt);
    EXPECT_EQ(p.GetParam(kBody)->Type(), iplug::IParam::kTypeEnum);
    iplug::WDL_String text;
    // Value 10 is the top of Body's 0 to 10 range.
    p.GetParam(kBody)->GetDisplay(10, false, text);
    EXPECT_STREQ(text.Get(), "Tine");
    p.GetParam(kExciter)->GetDisplay(4, false, text);
    EXPECT_STREQ(text.Get(), "Saw");
    // Quality's top value, 2, is shown as "x8".
    p.GetParam(kQuality)->GetDisplay(2, false, text);
    EXPECT_STREQ(text.Get(), "x8");
}

TEST_F(ParamDefinition, ExponentialParametersMapTheMiddleToTheGeometricMean) {
    TestPlug& p = makePlug();
    for (int idx : {kBodyDecay, kEnvDecay, kRelease, kCutoff, kDelay, kForget}) {
        const iplug::IParam* param = p.GetParam(idx);
        // The geometric mean of the range, for example sqrt(1 × 90) ≈ 9.49 for Forget or sqrt(15 ×
        // 3000) ≈ 212.1 for the body's Decay.
        const double mid = std::sqrt(param->GetMin() * param->GetMax());
        // A tolerance of one step allows for a value snapped to the parameter's grid.
        EXPECT_NEAR(param->FromNormalized(0.5), mid, param->GetStep()) << param->GetName();
    }
    // A linear one for contrast.
    EXPECT_NEAR(p.GetParam(kLevel)->FromNormalized(0.5), -6.0, 1e-9);
}

TEST_F(ParamDefinition, ChangesRaiseOnlyTheFlagsOfSourceForgetAndEngrave) {
    TestPlug& p = makePlug();
    struct Case { int idx; iplug::EParamSource source; bool dirty; int generationStep; };
    // Forget and Engrave set the flag only when changed from the host or the editor, not by a
    // preset recall or a reset; Source moves the generation by 2 from any origin.
    const Case cases[] = {
        {kForget, iplug::kHost, true, 0},          {kEngrave, iplug::kUI, true, 0},
        {kForget, iplug::kPresetRecall, false, 0}, {kEngrave, iplug::kReset, false, 0},
        {kSource, iplug::kHost, false, 2},         {kSource, iplug::kReset, false, 2},
        {kCutoff, iplug::kHost, false, 0},         {kBody, iplug::kUI, false, 0},
    };
    for (const Case& c : cases) {
        // Cleared before each case, so each flag read comes from that case's change alone.
        p.memSettingsDirty.store(false);
        const int before = p.generation.load();
        p.OnParamChange(c.idx, c.source, 0);
        EXPECT_EQ(p.memSettingsDirty.load(), c.dirty) << c.idx << " source " << c.source;
        EXPECT_EQ(p.generation.load() - before, c.generationStep) << c.idx;
        // Steps of 2 keep the generation even.
        EXPECT_EQ(p.generation.load() % 2, 0);
    }
}

TEST_F(ParamDefinition, BusesAreNamedOnlyWhenTheHostOffersMoreThanOne) {
    TestPlug& p = makePlug();
    struct Case { iplug::ERoute dir; int bus, count; const char* expected; };
    const Case cases[] = {
        {iplug::kOutput, 0, 3, "Main"}, {iplug::kOutput, 1, 3, "Bare"}, {iplug::kOutput, 2, 3, "Wear"},
        {iplug::kOutput, 1, 2, "Bare"}, {iplug::kOutput, 0, 1, "Output"},
        {iplug::kInput, 0, 2, "Input 1"},
    };
    for (const Case& c : cases) {
        iplug::WDL_String name;
        p.GetBusName(c.dir, c.bus, c.count, name);
        EXPECT_STREQ(name.Get(), c.expected) << c.bus << "/" << c.count;
    }
}

}  // namespace
}  // namespace quillimore::test
