// The four character values (tilt, stretch, coupling, drive) are held to their range on every
// road into the instrument: a project's preset link and A/B halves, and "presets.txt".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "plugin/Character.h"
#include "plugin/FactoryPreset.h"
#include "plugin/PresetLibraryText.h"
#include "plugin/StateChunk.h"

using namespace quillimore;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
  int index;
  double raw;
  double held;
};

// Out of range on both sides, not finite, and inside (kept exactly).
const Case kCases[] = {
    {0, 1e300, 1.4},  {0, -7.0, -0.1},   {0, 1.2, 1.2},    {0, 0.0, 0.0},   {0, kNaN, 0.35},
    {1, 1e300, 4.0},  {1, -1e300, -1.0}, {1, -50.0, -1.0}, {1, 3.0, 3.0},   {1, 2.5, 2.5},  {1, kInf, 0.0},
    {2, 1e300, 0.2},  {2, 100.0, 0.2},   {2, -3.0, 0.0},   {2, 0.16, 0.16}, {2, -kInf, 0.0},
    {3, 1000.0, 7.0}, {3, 20.0, 7.0},    {3, -2.0, 0.5},   {3, 6.0, 6.0},   {3, 1.0, 1.0},  {3, kNaN, 1.4},
};

std::array<double, kCharacterCount> withValue(const Case& c) {
  std::array<double, kCharacterCount> v = kDefaultCharacter;
  v[static_cast<size_t>(c.index)] = c.raw;
  return v;
}

std::string describe(const Case& c) {
  char text[64];
  std::snprintf(text, sizeof text, "value %d = %g", c.index, c.raw);
  return text;
}

}  // namespace

TEST(CharacterRange, EveryFactoryPresetLiesInside) {
  for (const FactoryPreset& row : kFactoryPresets)
    for (int i = 0; i < kCharacterCount; ++i) {
      EXPECT_GE(row.character[i], kCharacterMin[static_cast<size_t>(i)]) << row.name << " " << i;
      EXPECT_LE(row.character[i], kCharacterMax[static_cast<size_t>(i)]) << row.name << " " << i;
    }
}

TEST(CharacterRange, AProjectsLinkAndBothHalvesAreHeldToTheRange) {
  for (const Case& c : kCases) {
    StateRecord state;
    state.link.character = withValue(c);
    for (AbHalf& half : state.ab.halves) {
      half.valid = true;
      half.character = withValue(c);
    }
    const auto bytes = encodeState(state);
    const auto read = readState(bytes, 0);
    ASSERT_TRUE(read.has_value());
    auto expected = kDefaultCharacter;
    expected[static_cast<size_t>(c.index)] = c.held;
    EXPECT_EQ(read->link.character, expected) << describe(c);
    EXPECT_EQ(read->ab.halves[0].character, expected) << describe(c);
    EXPECT_EQ(read->ab.halves[1].character, expected) << describe(c);
  }
}

TEST(CharacterRange, APresetsFileLineIsHeldToTheRange) {
  for (const Case& c : kCases) {
    std::string line = "p1";
    for (int i = 0; i < kForget; ++i) line += " 1";
    for (int i = 0; i < kCharacterCount; ++i) {
      char number[400];
      const double v = withValue(c)[static_cast<size_t>(i)];
      // What a hand-edited or foreign file may hold; the reader takes these spellings.
      std::snprintf(number, sizeof number, " %.17g", v);
      line += number;
    }
    line += "\tHand made\n";
    std::vector<UserPreset> list;
    parseLibraryText(line, list);
    ASSERT_EQ(list.size(), 1u) << describe(c) << ": " << line;
    const double got = list[0].character[static_cast<size_t>(c.index)];
    // A spelling the reader does not take as a number keeps the default, which is in range.
    EXPECT_GE(got, kCharacterMin[static_cast<size_t>(c.index)]) << describe(c);
    EXPECT_LE(got, kCharacterMax[static_cast<size_t>(c.index)]) << describe(c);
    if (std::isfinite(c.raw)) {
      EXPECT_EQ(got, c.held) << describe(c);
    }
  }
}
