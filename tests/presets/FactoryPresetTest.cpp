// Tests of the factory preset table: shape, defaults, categories, ranges and lookups.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "plugin/Character.h"
#include "plugin/FactoryPreset.h"
#include "plugin/ParamSpec.h"

using namespace quillimore;

TEST(FactoryPresetTable, HasEightyFiveRowsWithUniqueNamesAndSubtitles) {
  // The category and lookup tests below depend on the table having exactly these 85 rows.
  ASSERT_EQ(kFactoryPresets.size(), 85u);
  std::set<std::string> names;
  for (std::size_t i = 0; i < kFactoryPresets.size(); ++i) {
    const auto& row = kFactoryPresets[i];
    ASSERT_NE(row.name, nullptr);
    EXPECT_FALSE(std::string(row.name).empty()) << i;
    // set::insert returns false in .second when the name is already present, which flags a
    // duplicate.
    EXPECT_TRUE(names.insert(row.name).second) << "duplicate name " << row.name;
    // Only the first row goes without a subtitle.
    EXPECT_EQ(std::string(row.subtitle).empty(), i == 0) << row.name;
  }
}

// Row 0 must reproduce every parameter default below kForget and the default character values.
TEST(FactoryPresetTable, FirstRowIsTheParameterDefaults) {
  const auto& init = kFactoryPresets[0];
  EXPECT_STREQ(init.name, "Init");
  EXPECT_STREQ(init.category, "Init");
  for (int p = 0; p < kForget; ++p) {
    EXPECT_EQ(factoryPresetValue(init, p), kParamSpecs[p].defaultValue) << kParamSpecs[p].name << " #" << p;
  }
  for (int c = 0; c < 4; ++c) EXPECT_EQ(init.character[c], kDefaultCharacter[c]);
}

// expected is indexed by category number, and each inner list holds the rows shown under that
// category's heading.
TEST(FactoryPresetTable, RowsBelongToTheCategoriesOfTheMenu) {
  // Category number -> rows, as the menu groups them (rows 73..84 join earlier categories).
  auto span = [](int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
  };
  auto join = [](std::vector<int> v, std::initializer_list<int> more) {
    v.insert(v.end(), more);
    return v;
  };
  const std::vector<std::vector<int>> expected = {
      {0},
      join(span(1, 10), {73, 74}),
      join(span(11, 18), {75, 76}),
      join(span(19, 26), {77, 78}),
      join(span(27, 33), {79, 80}),
      join(span(34, 41), {81, 82}),
      span(42, 48),
      join(span(49, 60), {83, 84}),
      span(61, 72),
  };
  const char* texts[] = {"Init", "Keys", "Bass", "Pads", "Leads", "Plucked & struck", "Percussion", "Textures", "Machines"};
  // -1 marks a row no category claims; the loop below fails on any such row.
  std::vector<int> seen(85, -1);
  for (int cat = 0; cat < kPresetCategoryCount; ++cat) {
    EXPECT_STREQ(kPresetCategories[cat], texts[cat]);
    for (int row : expected[cat]) seen[row] = cat;
  }
  for (int row = 0; row < kFactoryPresetCount; ++row) {
    ASSERT_NE(seen[row], -1) << "row " << row << " missing from the category lists";
    // presetCategoryIndex must agree with the list that claimed the row, including the late rows
    // 73..84 that were added to earlier categories.
    EXPECT_EQ(presetCategoryIndex(kFactoryPresets[row]), seen[row]) << kFactoryPresets[row].name;
  }
}

TEST(FactoryPresetTable, EveryValueLiesInItsParameterRangeOnItsStep) {
  for (int row = 0; row < kFactoryPresetCount; ++row) {
    const auto& r = kFactoryPresets[row];
    EXPECT_GE(r.body, 0);
    EXPECT_LE(r.body, 10);
    EXPECT_GE(r.exciter, 0);
    EXPECT_LE(r.exciter, 5);
    if (row != 0) {
      // Only Init may have a non-zero damper.
      EXPECT_EQ(r.damper, 0.0) << r.name;
    }
    for (int p = 0; p < kForget; ++p) {
      const auto& spec = kParamSpecs[p];
      const double v = factoryPresetValue(r, p);
      EXPECT_GE(v, spec.min) << r.name << " " << spec.name;
      EXPECT_LE(v, spec.max) << r.name << " " << spec.name;
      // A recall rounds to the step; a row off its step would not come back as written.
      const double steps = (v - spec.min) / spec.step;
      EXPECT_NEAR(steps, std::round(steps), 1e-6) << r.name << " " << spec.name;
    }
    // A preset's character values must all be finite, with no NaN or infinity.
    for (double c : r.character) EXPECT_TRUE(std::isfinite(c));
  }
}

// Exact values from four rows, compared column by column, so a column out of place in the table
// would show here.
TEST(FactoryPresetTable, SampleRowsHoldEveryColumnInPlace) {
  // Rows with unusual values in most columns, to catch a shifted column.
  struct Golden {
    int row;
    const char* name;
    const char* subtitle;
    int body, exciter;
    double values[12];
    double character[4];
  };
  const Golden golden[] = {
      {3, "Nightshift", "l'atelier à trois heures", 10, 1, {715, 3144, 68, 2.8, 32, 0, 12, 400, 70, 900, 0, 0}, {0.3, 0.3, 0.06, 1.4}},
      {67, "Jaw", "ça mâche", 0, 4, {60, 246, 138, 0, 10, 0, 6, 250, 75, 250, 2.6, 3.2}, {0.15, 0, 0, 5}},
      {69, "Pressure drop", "la cabine qui se dépressurise", 5, 0, {236, 1200, 80, 3.5, 45, 0, 12, 400, 70, 900, 0.4, 2.8}, {0.3, 1.6, 0, 2.2}},
      {84, "Substation", "le bourdon derrière la clôture", 5, 5, {579, 780, 52, 0.6, 50, 0, 6, 250, 75, 250, 0, 0}, {0.2, 1.7, 0, 1.6}},
  };
  for (const auto& g : golden) {
    const auto& r = kFactoryPresets[g.row];
    EXPECT_STREQ(r.name, g.name);
    EXPECT_STREQ(r.subtitle, g.subtitle);
    EXPECT_EQ(r.body, g.body);
    EXPECT_EQ(r.exciter, g.exciter);
    // got lists the columns in the same order as Golden::values, which the loop compares index by
    // index.
    const double got[12] = {r.bodyDecay, r.cutoff, r.resonance, r.envAmt, r.sympathy, r.damper,
                            r.attack, r.envDecay, r.sustain, r.release, r.lfoRate, r.lfoAmt};
    for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], g.values[i]) << g.name << " column " << i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.character[i], g.character[i]) << g.name;
  }
}

TEST(FactoryPresetLookup, FindsNamesByteForByte) {
  struct Case {
    const char* name;
    int index;
  };
  // Matching is exact: case differs in "init", a trailing space differs, and "Keys" names a
  // category, not a preset.
  const Case cases[] = {{"Init", 0},       {"init", -1},        {"", -1},         {"Substation", 84},
                        {"Keys", -1},      {"Worn threshold", 1}, {"Worn threshold ", -1}, {"Jaw", 67}};
  for (const auto& c : cases) EXPECT_EQ(factoryPresetIndexByName(c.name), c.index) << '"' << c.name << '"';
}

// Row 61 sets body, exciter and cutoff; every parameter it lacks recalls as its specification
// default.
TEST(FactoryPresetLookup, RecallValuesFallBackToDefaultsForParametersARowLacks) {
  const auto& row = kFactoryPresets[61];  // "Sinkhole"
  EXPECT_EQ(factoryPresetValue(row, kBody), 0.0);
  EXPECT_EQ(factoryPresetValue(row, kExciter), 4.0);
  EXPECT_EQ(factoryPresetValue(row, kCutoff), 165.0);
  for (int p : {kImprint, kBare, kCarve, kSource, kInharm, kGlide, kVoices, kDelay, kDelayMix, kVerbSize, kVerbMix, kLevel, kQuality}) {
    EXPECT_EQ(factoryPresetValue(row, p), kParamSpecs[p].defaultValue) << kParamSpecs[p].name;
  }
}
