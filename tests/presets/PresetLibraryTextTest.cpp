// Tests of the "presets.txt" line format: the parse rules, the writer and locale independence.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "plugin/PresetLibraryText.h"
#include "plugin/ParamSpec.h"

using namespace quillimore;

namespace {

// Every parse test goes through this helper, so each expected list size also shows that the seeded
// record is gone.
std::vector<UserPreset> parse(std::string_view text) {
  std::vector<UserPreset> list;
  list.push_back(UserPreset{"stale", {}, {}, kDefaultCharacter});  // must be replaced, not appended to
  parseLibraryText(text, list);
  return list;
}

// Counts the true entries of has, which is how many values the line actually supplied.
int presentCount(const UserPreset& p) {
  int n = 0;
  for (bool h : p.has) n += h ? 1 : 0;
  return n;
}

// Writes values 1 up to the given count, then the given number of 0.5 entries, a TAB, the name and
// LF. For example, fullLine("x", 2, 1) gives "p1 1 2 0.5\tx\n".
std::string fullLine(const char* name, int values, int characters) {
  std::string s = "p1";
  for (int i = 0; i < values; ++i) s += " " + std::to_string(i + 1);
  for (int i = 0; i < characters; ++i) s += " 0.5";
  return s + "\t" + name + "\n";
}

}  // namespace

TEST(PresetLibraryParse, FiveLineFixtureKeepsOnlyTheWellFormedLines) {
  // Of the five lines, A has three values and is kept. The p2 line has another tag, C has no
  // values, and the fourth line has an empty name, so the test expects all three dropped. D is the
  // last line, has no LF and ends in a CR, and is kept.
  const auto list = parse("p1 1 2 3\tA\np2 1\tB\np1\tC\np1 5 6\t\np1 7\tD\r");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].name, "A");
  EXPECT_EQ(presentCount(list[0]), 3);
  EXPECT_EQ(list[0].values[0], 1.0);
  EXPECT_EQ(list[0].values[1], 2.0);
  EXPECT_EQ(list[0].values[2], 3.0);
  // A value the line did not supply reads as 0, and its has flag stays false.
  EXPECT_EQ(list[0].values[3], 0.0);
  EXPECT_EQ(list[0].character, kDefaultCharacter);
  EXPECT_EQ(list[1].name, "D");  // the CR is removed
  EXPECT_EQ(presentCount(list[1]), 1);
  EXPECT_EQ(list[1].values[0], 7.0);
}

TEST(PresetLibraryParse, LineCases) {
  struct Case {
    const char* what;
    std::string text;
    int presets;      // records in the list
    int values;       // present values of the first record
    std::string name; // of the first record
  };
  // The table pins these rules. A non-number, NaN, an out-of-range number or a doubled sign after
  // a value ends the values, and the rest up to the TAB is ignored. An "inf" token drops the whole
  // line. The name is everything from the first TAB after the values to the line end, less
  // trailing CRs, so a digit or second TAB after that TAB belongs to the name.
  const Case cases[] = {
      {"empty text", "", 0, 0, ""},
      {"only an LF", "\n", 0, 0, ""},
      {"no TAB", "p1 1 2 3 A\n", 0, 0, ""},
      {"non-number among values", "p1 1 x 3\tN\n", 1, 1, "N"},
      {"TAB inside the name is kept", "p1 4\tleft\tright\n", 1, 1, "left\tright"},
      {"spaces around the name are kept", "p1 4\t  pad  \n", 1, 1, "  pad  "},
      {"CRLF and several CRs are cut", "p1 4\tW\r\r\n", 1, 1, "W"},
      {"last line without LF", "p1 4\tlast", 1, 1, "last"},
      {"values may be signed and exponent-written", "p1 -1 +2 3e1 .5\tE\n", 1, 4, "E"},
      {"a number right after the TAB is part of the name", "p1 1\t2X\n", 1, 1, "2X"},
      {"white space before the TAB is skipped", "p1   1 \t\tT\n", 1, 1, "\tT"},
      {"tag must start the line", " p1 1\tX\n", 0, 0, ""},
      {"infinity is no value", "p1 inf 1\tI\n", 0, 0, ""},
      {"NaN after a value ends the values", "p1 1 nan 2\tI\n", 1, 1, "I"},
      {"out-of-range number ends the values", "p1 1 1e999 2\tI\n", 1, 1, "I"},
      {"two signs are no number", "p1 1 +-2\tS\n", 1, 1, "S"},
      {"hexadecimal as strtod reads it", "p1 0x10\tH\n", 1, 1, "H"},
      {"malformed lines between good ones", "junk\np1 1\tA\n\n\tp1\np1 2\tB\n", 2, 1, "A"},
      {"more than 27 values: extras are character", fullLine("F", 27, 4), 1, 27, "F"},
  };
  for (const auto& c : cases) {
    const auto list = parse(c.text);
    ASSERT_EQ(static_cast<int>(list.size()), c.presets) << c.what;
    if (c.presets == 0) continue;
    EXPECT_EQ(presentCount(list[0]), c.values) << c.what;
    EXPECT_EQ(list[0].name, c.name) << c.what;
  }
  // These two checks give numbers that the table only counts: "0x10" reads as 16 and ".5" as 0.5.
  EXPECT_EQ(parse("p1 0x10\tH\n")[0].values[0], 16.0);
  EXPECT_EQ(parse("p1 -1 +2 3e1 .5\tE\n")[0].values[3], 0.5);
}

TEST(PresetLibraryParse, CharacterValuesOnlyAfterAllTwentySevenValues) {
  // With 27 values and two extras, the extras fill character[0] and character[1]. The other two
  // slots keep their defaults, 0.0 and 1.4.
  auto list = parse(fullLine("two", 27, 2));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].character[0], 0.5);
  EXPECT_EQ(list[0].character[1], 0.5);
  EXPECT_EQ(list[0].character[2], 0.0);  // defaults kept
  EXPECT_EQ(list[0].character[3], 1.4);

  // With 26 values nothing is character, and the 27th slot stays absent.
  list = parse(fullLine("short", 26, 0));
  ASSERT_EQ(list.size(), 1u);
  // Index 26 is the 27th value slot. A line with 26 values leaves it absent, and nothing spills
  // into the character.
  EXPECT_FALSE(list[0].has[26]);
  EXPECT_EQ(list[0].character, kDefaultCharacter);

  // Forget and Engrave are never read from a line, whatever follows the 27 values.
  list = parse(fullLine("all", 27, 4));
  // The write test loops over indices below kForget and writes 27 values, so the value indices run
  // from 0 to kForget-1. Anything after them goes to the character, never to kForget or kEngrave.
  EXPECT_FALSE(list[0].has[kForget]);
  EXPECT_FALSE(list[0].has[kEngrave]);
}

// The writer prints every value below kForget, the four character values and then the name, each
// number with six decimals. Here has is all true, values[kForget] is set to 33, and that value
// must not appear in the output.
TEST(PresetLibraryWrite, WritesTheTagThirtyOneFixedNumbersTabNameLf) {
  UserPreset p;
  p.name = "Mine";
  for (int i = 0; i < kForget; ++i) {
    p.values[i] = i;
    p.has[i] = true;
  }
  p.values[kCutoff] = 2400.5;
  p.values[kLevel] = -3.25;
  p.values[kForget] = 33;  // never written
  p.character = {0.35, 0, 0, 1.4};
  std::string expected = "p1";
  for (int i = 0; i < kForget; ++i) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " %d.000000", i);
    // The integer values are expected as " i.000000". The fractional values set for kCutoff and
    // kLevel are spelled out by hand.
    expected += i == kCutoff ? std::string(" 2400.500000") : i == kLevel ? std::string(" -3.250000") : std::string(buf);
  }
  expected += " 0.350000 0.000000 0.000000 1.400000\tMine\n";
  EXPECT_EQ(formatLibraryLine(p), expected);
}

// A two-value record comes back with all 27 values present, because the writer prints every slot,
// including absent ones, which hold 0.
TEST(PresetLibraryWrite, ShortRecordComesBackWithAllValuesTheMissingOnesZero) {
  std::vector<UserPreset> list;
  parseLibraryText("p1 5 6\tShort\n", list);
  std::vector<UserPreset> again;
  parseLibraryText(formatLibraryText(list), again);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(presentCount(again[0]), 27);
  EXPECT_EQ(again[0].values[0], 5.0);
  EXPECT_EQ(again[0].values[1], 6.0);
  EXPECT_EQ(again[0].values[2], 0.0);
}

// Records are compared whole with ==, so names, has flags, values and character must all come
// back. A TAB in a name survives because the name runs to the line end.
TEST(PresetLibraryWrite, RoundTripsValuesCharacterAndAwkwardNames) {
  std::vector<UserPreset> list(3);
  const char* names[] = {"with\ttab", "Ünïcödé ✓", "x"};
  for (int k = 0; k < 3; ++k) {
    list[k].name = names[k];
    for (int i = 0; i < kForget; ++i) {
      // Values sit at k+1 eighths of each range. For example, k=1 gives min + 0.25 * (max - min).
      list[k].values[i] = kParamSpecs[i].min + (kParamSpecs[i].max - kParamSpecs[i].min) * 0.125 * (k + 1);
      list[k].has[i] = true;
    }
    list[k].character = {0.125 * k, -0.5, 0.125, 4.0};
  }
  std::vector<UserPreset> back;
  parseLibraryText(formatLibraryText(list), back);
  EXPECT_EQ(back, list);
}

// An "inf" token would drop the line, and "nan" would end the values, as LineCases shows. Writing
// 0 instead keeps all 27 values readable.
TEST(PresetLibraryWrite, NonFiniteValueIsWrittenAsZeroSoTheLineStaysReadable) {
  UserPreset p;
  p.name = "n";
  p.values[3] = std::numeric_limits<double>::quiet_NaN();
  p.has.fill(true);
  p.character[0] = std::numeric_limits<double>::infinity();
  std::vector<UserPreset> back;
  parseLibraryText(formatLibraryLine(p), back);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(presentCount(back[0]), 27);
  EXPECT_EQ(back[0].values[3], 0.0);
  EXPECT_EQ(back[0].character[0], 0.0);
}

namespace {

// Switches the process to a comma-decimal locale, as some hosts do, and back when destroyed.
// When none is installed, one is compiled into a temporary folder (needs localedef and the
// locale sources of the "locales" package).
class CommaLocale {
 public:
  // The current locale name is copied before any change, because setlocale's returned string may
  // be overwritten by later calls. The first named locale that really formats 1.5 as "1,5" is
  // kept. Otherwise one is compiled, and the test checks isComma itself and skips when it is
  // false.
  CommaLocale() : saved_(std::setlocale(LC_ALL, nullptr)) {
    for (const char* c : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
      if (std::setlocale(LC_ALL, c) && isComma()) return;
    }
    std::string dir = (std::filesystem::temp_directory_path() / "quillimore-locale-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return;
    dir_ = dir;
    // localedef writes the compiled locale into the temp folder with all output discarded. A
    // nonzero exit ends the attempt.
    const std::string cmd = "localedef -i de_DE -f UTF-8 '" + dir + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return;
    ::setenv("LOCPATH", dir.c_str(), 1);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") || !isComma()) std::setlocale(LC_ALL, saved_.c_str());
  }
  ~CommaLocale() {
    // Restores the saved locale, drops LOCPATH, and removes the compiled locale folder if one was
    // made.
    std::setlocale(LC_ALL, saved_.c_str());
    ::unsetenv("LOCPATH");
    if (!dir_.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(dir_, ec);
    }
  }
  static bool isComma() {
    char buf[16];
    // The result of formatting 1.5 with the printf family shows which decimal separator the
    // current locale uses.
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    return std::string(buf) == "1,5";
  }

 private:
  std::string saved_;
  std::string dir_;
};

}  // namespace

TEST(PresetLibraryLocale, CommaDecimalLocaleChangesNeitherWritingNorReading) {
  UserPreset p;
  p.name = "loc";
  p.values[0] = 62.5;
  p.has.fill(true);
  std::string line;
  std::vector<UserPreset> back;
  {
    // Writing and reading both happen while the locale is active. The checks run after the
    // destructor has restored it, and a skip still runs the destructor.
    CommaLocale comma;
    if (!CommaLocale::isComma()) GTEST_SKIP() << "no comma-decimal locale available";
    line = formatLibraryLine(p);
    parseLibraryText("p1 62.5 1.25\tL\n", back);
  }
  // "62.500000" with a point, not a comma, shows the writer ignores the locale. The parse of "62.5
  // 1.25" shows the same for reading.
  EXPECT_EQ(line.substr(0, 12), "p1 62.500000");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].values[0], 62.5);
  EXPECT_EQ(back[0].values[1], 1.25);
}

TEST(PresetLibraryNames, OnlyNamesThatSurviveTheFileAreStorable) {
  struct Case {
    std::string name;
    bool ok;
  };
  const Case cases[] = {{"", false},         {"a\nb", false}, {"ends in CR\r", false}, {"\r", false},
                        {"tab\tinside", true}, {" spaced ", true}, {"Ünï", true}, {"Init", true}};
  // An empty name does not survive, because a line with an empty name is dropped. An LF would
  // split the line, and a trailing CR is cut by the reader. A TAB and surrounding spaces are kept.
  for (const auto& c : cases) EXPECT_EQ(isStorablePresetName(c.name), c.ok) << c.name;
}
