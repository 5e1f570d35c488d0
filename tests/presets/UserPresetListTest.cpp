// Tests of the save, rename and delete rules over the user preset list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plugin/UserPresetList.h"

using namespace quillimore;

namespace {

// Only value 0 is set and marked present, so the first value tells apart presets that share a
// name.
UserPreset named(const std::string& name, double firstValue = 0.0) {
  UserPreset p;
  p.name = name;
  p.values[0] = firstValue;
  p.has[0] = true;
  return p;
}

std::vector<std::string> names(const std::vector<UserPreset>& list) {
  std::vector<std::string> out;
  for (const auto& p : list) out.push_back(p.name);
  return out;
}

using Names = std::vector<std::string>;

}  // namespace

// The table shows the check is case-sensitive: "Init" is refused while "init" is accepted, and an
// empty name or one with a line break is refused.
TEST(UserPresetSave, FactoryNamesAndUnstorableNamesAreRefused) {
  struct Case {
    std::string name;
    bool ok;
  };
  const Case cases[] = {{"Init", false}, {"Worn threshold", false}, {"Substation", false}, {"", false},
                        {"a\nb", false}, {"init", true},            {"Keys", true},       {"My sound", true}};
  for (const auto& c : cases) EXPECT_EQ(isSavablePresetName(c.name), c.ok) << c.name;
}

TEST(UserPresetSave, ExistingNameIsReplacedInPlaceNewNameIsAppended) {
  std::vector<UserPreset> list{named("A", 1), named("B", 2), named("A", 3)};
  // With two presets named "A", only the first one is overwritten, and the list's order and length
  // stay the same.
  storeUserPreset(list, named("A", 9));
  EXPECT_EQ(names(list), (Names{"A", "B", "A"}));
  EXPECT_EQ(list[0].values[0], 9.0);  // the first of two equal names is the one replaced
  EXPECT_EQ(list[2].values[0], 3.0);

  storeUserPreset(list, named("C", 4));
  EXPECT_EQ(names(list), (Names{"A", "B", "A", "C"}));  // combined index 85 + 3
  // The index is the position in the user list alone, 3 here.
  EXPECT_EQ(userPresetIndexByName(list, "C"), 3);
}

TEST(UserPresetRename, RulesRefuseCollisionsAndMissingPresets) {
  struct Case {
    const char* what;
    std::vector<UserPreset> list;
    std::string from, to;
    bool ok;
    Names after;
  };
  const Case cases[] = {
      {"plain rename", {named("A"), named("B")}, "A", "Z", true, {"Z", "B"}},
      {"to another preset's name", {named("A"), named("B")}, "A", "B", false, {"A", "B"}},
      {"to its own name", {named("A")}, "A", "A", false, {"A"}},
      {"to the empty name", {named("A")}, "A", "", false, {"A"}},
      {"empty list", {}, "A", "Z", false, {}},
      {"old name missing", {named("A")}, "Q", "Z", false, {"A"}},
      {"first of two equal names", {named("A"), named("A")}, "A", "Z", true, {"Z", "A"}},
  };
  // Taking each case by value gives the rename a mutable copy of its list, since the table itself
  // is const.
  for (auto c : cases) {
    EXPECT_EQ(renameUserPreset(c.list, c.from, c.to), c.ok) << c.what;
    EXPECT_EQ(names(c.list), c.after) << c.what;
  }
}

TEST(UserPresetDelete, RemovesTheFirstOfThatNameAndMovesLaterOnesUp) {
  // Two presets share the name "B" and are told apart by their first values 1 and 2.
  std::vector<UserPreset> list{named("A"), named("B", 1), named("C"), named("B", 2)};
  EXPECT_TRUE(deleteUserPreset(list, "B"));
  EXPECT_EQ(names(list), (Names{"A", "C", "B"}));
  EXPECT_EQ(list[2].values[0], 2.0);
  // A name that is missing, or an empty list, returns false and leaves the list as it was.
  EXPECT_FALSE(deleteUserPreset(list, "Q"));
  std::vector<UserPreset> empty;
  EXPECT_FALSE(deleteUserPreset(empty, "A"));
}

TEST(UserPresetRecall, AbsentValuesRecallAsDefaults) {
  UserPreset p = named("A", 50);
  EXPECT_EQ(userPresetValue(p, 0), 50.0);
  // Only index 0 is marked present, so cutoff and exciter come back as their defaults, 2400 and 2.
  EXPECT_EQ(userPresetValue(p, kCutoff), 2400.0);
  EXPECT_EQ(userPresetValue(p, kExciter), 2.0);
}
