// Parameters in plain units: descriptions, values from the host, texts both ways, flush.
#include <cmath>
#include <string>

#include "tests/clap/ClapTestSupport.h"

namespace quillimore::test {
namespace {

using ClapParams = ClapInstanceTest;

TEST_F(ClapParams, DescribedInPlainUnitsWithSteppingForIntegersAndEnums) {
  // Ids match their index, 0 to 3, in the order of the cases below.
  ASSERT_EQ(inst_->paramCount(), 4u);
  const struct {
    const char* name;
    double min, max, def;
    std::uint32_t extraFlags;
  } cases[] = {
      {"Gain", 0, 100, 50, 0},
      {"Voices", 1, 16, 8, CLAP_PARAM_IS_STEPPED},
      {"Mode", 0, 2, 0, CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM},
      {"Cutoff", 80, 18000, 2400, 0},
  };
  for (std::uint32_t i = 0; i < 4; ++i) {
    const auto info = inst_->paramInfo(i);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->id, i);
    EXPECT_STREQ(info->name, cases[i].name);
    EXPECT_EQ(info->min_value, cases[i].min);
    EXPECT_EQ(info->max_value, cases[i].max);
    EXPECT_EQ(info->default_value, cases[i].def);
    // Every parameter is automatable and requires process. Voices adds stepping, and Mode adds
    // both stepping and the enum flag.
    EXPECT_EQ(info->flags, CLAP_PARAM_IS_AUTOMATABLE | CLAP_PARAM_REQUIRES_PROCESS |
                               cases[i].extraFlags)
        << cases[i].name;
    // Before any activation or host value, each parameter holds its default.
    EXPECT_EQ(inst_->paramValue(i), cases[i].def);
  }
  // Index 4, id 4 and CLAP_INVALID_ID all give nothing rather than a value.
  EXPECT_FALSE(inst_->paramInfo(4).has_value());
  EXPECT_FALSE(inst_->paramValue(4).has_value());
  EXPECT_FALSE(inst_->paramValue(CLAP_INVALID_ID).has_value());
}

TEST_F(ClapParams, HostValuesArePlainSteppedAndClamped) {
  start();
  // Stepped values round to the nearest step (3.4 gives 3, 3.6 gives 4). Out-of-range values clamp
  // to the nearest end (Gain 130 gives 100, Mode 7 gives 2, Cutoff 10 gives 80).
  const struct {
    clap_id id;
    double sent, stored;
  } cases[] = {{0, 25.0, 25.0},   {0, 130.0, 100.0}, {0, -4.0, 0.0},  {1, 3.4, 3.0},
               {1, 3.6, 4.0},     {2, 1.0, 1.0},     {2, 7.0, 2.0},   {3, 1234.0, 1234.0},
               {3, 10.0, 80.0}};
  for (const auto& c : cases) {
    host::ClapEventList events;
    events.paramValue(0, c.id, c.sent);
    // Each value reaches the plug-in through process, as a host would send it during playback.
    inst_->process(16, events);
    EXPECT_EQ(inst_->paramValue(c.id), c.stored) << c.id << " <- " << c.sent;
  }
  // Gain in plain units scales the output: 25 % of one full note.
  host::ClapEventList events;
  events.paramValue(0, 0, 25.0);
  events.noteOn(0, 60, 1.0);
  inst_->process(16, events);
  // The gain event and the note are both at time 0, so the very first sample is already scaled:
  // 1.0 * 25 / 100 = 0.25.
  EXPECT_NEAR(inst_->output(0, 0).front(), 0.25, 1e-9);
  // Unknown ids and NaN are ignored.
  events.clear();
  events.paramValue(0, 99, 1.0);
  events.paramValue(0, 0, std::nan(""));
  inst_->process(16, events);
  EXPECT_EQ(inst_->paramValue(0), 25.0);
  // The nine cases plus the 25.0 above make ten valid values; the unknown id and the NaN are not
  // counted.
  EXPECT_GE(readProbe(*inst_).changesFrom(1), 10) << "each host value reaches OnParamChange";
}

TEST_F(ClapParams, ValuesRoundTripThroughText) {
  const struct {
    clap_id id;
    double value;
    const char* text;
  } cases[] = {{0, 62.3, "62.3 %"}, {1, 5, "5"}, {2, 2, "Wild"}, {3, 1234, "1234 Hz"},
               {3, 80, "80 Hz"},    {0, 0, "0.0 %"}};
  for (const auto& c : cases) {
    const auto text = inst_->valueToText(c.id, c.value);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, c.text);
    // Each text converts back to exactly its value. Gain has one decimal, and Cutoff is a whole
    // number of Hz.
    EXPECT_EQ(inst_->textToValue(c.id, *text), c.value) << c.text;
  }
  // Enum texts parse by name: Mode's value 1 is "Hard".
  EXPECT_EQ(inst_->textToValue(2, "Hard"), 1.0);
  // Surrounding spaces are trimmed before parsing.
  EXPECT_EQ(inst_->textToValue(0, " 40 "), 40.0);
  EXPECT_EQ(inst_->textToValue(0, "400 %"), 100.0) << "clamped to the range";
  // Rejected inputs include empty text, trailing junk, a unit alone, and NaN or infinity spelled
  // out.
  for (const char* bad : {"", "abc", "12abc", "nan", "inf", "%"})
    EXPECT_FALSE(inst_->textToValue(0, bad).has_value()) << bad;
  EXPECT_FALSE(inst_->textToValue(2, "Medium").has_value());
  EXPECT_FALSE(inst_->valueToText(9, 1.0).has_value());
}

TEST_F(ClapParams, ValueTextIsCutToTheHostsBuffer) {
  const auto* params = inst_->extension<clap_plugin_params>(CLAP_EXT_PARAMS);
  char small[4] = {'x', 'x', 'x', 'x'};
  // A four-byte buffer holds three characters and the terminator, so "1234 Hz" becomes "123". The
  // call still succeeds.
  ASSERT_TRUE(params->value_to_text(inst_->plugin(), 3, 1234.0, small, sizeof(small)));
  EXPECT_STREQ(small, "123");
  // A buffer size of zero has no room even for the terminator, and the call fails.
  EXPECT_FALSE(params->value_to_text(inst_->plugin(), 3, 1234.0, small, 0));
}

TEST_F(ClapParams, FlushWhileInactiveAppliesValuesOnTheMainThread) {
  host::ClapEventList events;
  events.paramValue(0, 0, 75.0);
  events.paramValue(0, 2, 1.0);
  // The note is not a parameter event, so the flush leaves it; midiCount stays 0.
  events.noteOn(0, 60, 1.0);  // not a parameter event: left for process
  inst_->flushParams(events);
  EXPECT_EQ(inst_->paramValue(0), 75.0);
  EXPECT_EQ(inst_->paramValue(2), 1.0);
  const Probe p = readProbe(*inst_);
  // Exactly two changes are reported from source 1, one for each parameter event in the flush.
  EXPECT_EQ(p.changesFrom(1), 2);
  EXPECT_EQ(p.midiCount, 0u);
}

}  // namespace
}  // namespace quillimore::test
