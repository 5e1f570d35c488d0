// Text styles, the text routines and the colour ramp.
#include <gtest/gtest.h>

#include "PanelTestSupport.h"

namespace qlui::testing {
namespace {

// Before each test this loads the embedded fonts into a fresh recording canvas and begins a 960 ×
// 660 frame.
struct TextFixture : ::testing::Test {
  RecordingCanvas vg;
  PanelFonts fonts;
  void SetUp() override {
    fonts = loadEmbeddedFonts(vg);
    vg.beginFrame(960, 660);
  }
  std::vector<DrawRecord> textRecords() const { return testing::textRecords(vg); }
};

TEST_F(TextFixture, FontsRegisterUnderTheirNames) {
  // Each face's id equals the id found under its registered name. The checks below require every
  // id to be non-negative.
  EXPECT_EQ(fonts.sans, vg.findFont("fira"));
  EXPECT_EQ(fonts.bold, vg.findFont("fira-b"));
  EXPECT_EQ(fonts.mono, vg.findFont("fira-m"));
  EXPECT_GE(fonts.sans, 0);
  EXPECT_GE(fonts.bold, 0);
  EXPECT_GE(fonts.mono, 0);
}

// a is the advance including the spacing after the last glyph, which alignment drops. With a = 40
// and s = 1 at x = 400, Right draws at 361 and Centre at 380.5.
TEST_F(TextFixture, AlignmentUsesTheAdvanceLessTheTrailingSpacing) {
  struct Case { TypeSpec spec; Align align; };
  const Case cases[] = {
      {Type::knobZone, Align::Left}, {Type::knobZone, Align::Right}, {Type::knobZone, Align::Centre},
      {Type::chipValue, Align::Right}, {Type::wordmark, Align::Centre}, {Type::presetName, Align::Right},
  };
  for (const Case& c : cases) {
    vg.clearRecords();
    const float a = specWidth(vg, fonts, c.spec, "Memory");
    const float s = specSpacing(c.spec);
    specText(vg, fonts, c.spec, 400, 100, colInk(), "Memory", c.align);
    const auto t = textRecords();
    ASSERT_EQ(t.size(), 2u);  // drawn twice, at the same point
    const float expect = c.align == Align::Left ? 400 : c.align == Align::Right ? 400 - a + s : 400 - (a - s) / 2;
    EXPECT_NEAR(t[0].x, expect, 1e-3f);
    EXPECT_EQ(t[0].x, t[1].x);
    EXPECT_EQ(t[0].y, t[1].y);
    EXPECT_EQ(t[0].state.letterSpacing, s);
    // The font size is 1.2 times the style's size, so knobZone's 8.5 becomes 10.2.
    EXPECT_EQ(t[0].state.fontSize, 1.2f * c.spec.size);
    // Upper styles draw the uppercased string.
    EXPECT_EQ(t[0].text, c.spec.upper ? "MEMORY" : "Memory");
    EXPECT_EQ(vg.state().letterSpacing, 0);  // reset afterwards
  }
}

TEST_F(TextFixture, TrackingRoundsHalfUpAndFacesFallBack) {
  struct Case { float tracking; float spacing; };
  // Spacing is the tracking rounded half up, with negatives giving 0: 0.5 gives 1, 1.44 gives 1,
  // 2.5 gives 3 and -1 gives 0.
  const Case cases[] = {{0, 0}, {-1, 0}, {0.22f, 0}, {0.5f, 1}, {1.44f, 1}, {3.08f, 3}, {2.5f, 3}};
  for (const Case& c : cases) EXPECT_EQ(specSpacing(TypeSpec{10, c.tracking, false, false, false}), c.spacing) << c.tracking;

  // PanelFonts is listed as sans, bold, mono. A missing face falls back to another face.
  EXPECT_EQ(specFace({1, 2, 3}, Type::railTick), 3);             // mono wins
  EXPECT_EQ(specFace({1, 2, 3}, TypeSpec{1, 0, false, true, true}), 3);
  EXPECT_EQ(specFace({1, 2, 3}, Type::segment), 2);
  EXPECT_EQ(specFace({1, -1, 3}, Type::segment), 1);             // bold missing: sans
  EXPECT_EQ(specFace({-1, 2, -1}, Type::railTick), 2);           // mono and sans missing: bold
  // With every face missing the result is -1.
  EXPECT_EQ(specFace({-1, -1, -1}, Type::knobZone), -1);
}

TEST_F(TextFixture, EmptyTextDrawsNothingAndLeavesSpacingAlone) {
  // A spacing set beforehand must survive drawing empty text, whereas a non-empty draw resets it
  // to 0.
  vg.textLetterSpacing(5);
  specText(vg, fonts, Type::knobZone, 10, 10, colInk(), "", Align::Left);
  EXPECT_TRUE(textRecords().empty());
  EXPECT_EQ(vg.state().letterSpacing, 5);
  EXPECT_EQ(specWidth(vg, fonts, Type::knobZone, ""), 0);
  // With every face missing nothing is drawn or measured.
  const PanelFonts none;
  EXPECT_EQ(specWidth(vg, none, Type::knobZone, "abc"), 0);
  specText(vg, none, Type::knobZone, 10, 10, colInk(), "abc", Align::Left);
  EXPECT_TRUE(textRecords().empty());
}

// ASCII letters are raised. In the listed two-byte pairs led by C3, the second byte drops by 0x20
// (A9 becomes 89), except the pairs the comments mark as staying. Lone or unpaired bytes are left
// alone.
TEST(UpperAscii, ByteRules) {
  struct Case { std::string in, out; };
  const Case cases[] = {
      {"abc xyz 09", "ABC XYZ 09"},
      {"caf\xC3\xA9", "CAF\xC3\x89"},                 // é → É
      {"\xC3\xA0\xC3\xBE", "\xC3\x80\xC3\x9E"},       // à..þ range ends
      {"2\xC3\x97" "3", "2\xC3\x97" "3"},             // × stays
      {"\xC3\xB7\xC3\xBF", "\xC3\xB7\xC3\xBF"},       // ÷ and ÿ stay
      {"a\xE2\x80\x94" "b", "A\xE2\x80\x94" "B"},     // em dash untouched
      {"x\xC3", "X\xC3"},                             // a trailing lead byte stays
      {"\xC3" "a", "\xC3" "A"},                       // not a pair: the ASCII byte is raised
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(upperAscii(c.in), c.out) << c.in;
}

TEST_F(TextFixture, WrappingIsGreedyAtSpaces) {
  const TypeSpec spec = Type::knobNote;
  // Measured widths let maxW sit just above a line's width. The +0.01 keeps an exact fit on one
  // line.
  const float wWord = specWidth(vg, fonts, spec, "aaaa");
  const float wTwo = specWidth(vg, fonts, spec, "aaaa aaaa");
  const float wSpaced = specWidth(vg, fonts, spec, "aaaa ");
  // Where a single line centred on y = 107.5 puts its baseline: the first line's centre is the top
  // plus half a line.
  specText(vg, fonts, spec, 20, 107.5f, colInk(), "aaaa", Align::Left);
  const float firstBaseline = textRecords().at(0).y;
  struct Case { std::string text; float maxW; std::vector<std::string> lines; };
  const std::vector<Case> cases = {
      {"", 100, {}},
      {"aaaa aaaa aaaa", wTwo + 0.01f, {"aaaa aaaa", "aaaa"}},
      {"aaaa aaaa aaaa", wWord + 0.01f, {"aaaa", "aaaa", "aaaa"}},
      {"aaaaaaaaaaaaaaaaaaaa", wWord, {"aaaaaaaaaaaaaaaaaaaa"}},  // one long word overflows
      {"aaaa  aaaa", wSpaced + 0.01f, {"aaaa ", "aaaa"}},          // spaces are not trimmed
  };
  for (const Case& c : cases) {
    vg.clearRecords();
    // The call takes x 20, a top of 100 and a line height of 15. The final flag, used at 629,
    // measures without drawing.
    const float h = specTextWrapped(vg, fonts, spec, 20, 100, c.maxW, colInk(), c.text, 15, false);
    // The height is the line count times 15, so empty text gives 0.
    EXPECT_EQ(h, 15.0f * static_cast<float>(c.lines.size())) << c.text;
    const auto t = textRecords();
    ASSERT_EQ(t.size(), 2 * c.lines.size()) << c.text;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(t[2 * i].text, c.lines[i]);
      EXPECT_EQ(t[2 * i].x, 20);
      // Each line's baseline is 15 below the previous one.
      EXPECT_FLOAT_EQ(t[2 * i].y, firstBaseline + 15.0f * static_cast<float>(i)) << c.text << " line " << i;
    }
    vg.clearRecords();
    // Measuring alone must report the same height and record no text.
    EXPECT_EQ(specTextWrapped(vg, fonts, spec, 20, 100, c.maxW, colInk(), c.text, 15, true), h);
    EXPECT_TRUE(textRecords().empty());
  }
}

// The ramp runs from fresh (232, 163, 61) to old (63, 184, 160) over 1.6 × forget days: 11.2 days
// for forget 7 and 16 for forget 10. Beyond that it clamps at old, as age 999 shows. The alpha is
// passed through unchanged.
TEST(AgeColor, RampFromFreshToOld) {
  struct Case { float age, forget; int r, g, b; };
  const Case cases[] = {
      {0, 7, 232, 163, 61},
      {8, 10, 148, 174, 111},     // t = 0.5: 147.5 → 148, 173.5 → 174, 110.5 → 111 (half away from zero)
      {11.2f, 7, 63, 184, 160},   // t = 1: teal
      {999, 7, 63, 184, 160},
      {0.008f, 0, 148, 174, 111}, // Forget 0: span 0.016 days
      {0.02f, 0, 63, 184, 160},
  };
  for (const Case& c : cases) {
    const Colour col = ageColor(c.age, 0.25f, c.forget);
    EXPECT_EQ(col, Colour::rgba8(c.r, c.g, c.b).withAlpha(0.25f)) << c.age << " / " << c.forget;
  }
}

TEST(Palette, NamedColours) {
  struct Case { const char* name; Colour colour; int r, g, b; };
  const Case cases[] = {
      {"ink", colInk(), 221, 214, 199},   {"dim", colDim(), 139, 138, 128},     {"old", colOld(), 63, 184, 160},
      {"fresh", colFresh(), 232, 163, 61}, {"line", colLine(), 36, 44, 52},     {"faint", colFaint(), 95, 102, 96},
      {"danger", colDanger(), 201, 80, 63},
  };
  // Every named colour is opaque. tint leaves (1, 2, 3, 4) unchanged.
  for (const Case& c : cases) EXPECT_EQ(c.colour, Colour::rgba8(c.r, c.g, c.b)) << c.name;  // opaque
  EXPECT_EQ(tint(Colour::rgba8(1, 2, 3, 4)), Colour::rgba8(1, 2, 3, 4));
}

// The named styles: what each draws with (every other test takes its expectations from them).
TEST(TextStyles, NamedStylesTable) {
  // Arbitrary distinct face ids, so specFace's result shows which slot it picked.
  enum Face { Sans = 1, Bold = 2, Mono = 3 };
  struct Case { const char* name; TypeSpec spec; float size, tracking, spacing; bool upper; Face face; };
  const Case cases[] = {
      {"presetName", Type::presetName, 11, 0.22f, 0, false, Bold},
      {"byline", Type::byline, 9, 1.44f, 1, true, Sans},
      {"nameSrc", Type::nameSrc, 9.5f, 0.29f, 0, false, Sans},
      {"segment", Type::segment, 11, 0.44f, 0, true, Bold},
      {"charDesc", Type::charDesc, 11, 0, 0, false, Sans},
      {"chipName", Type::chipName, 10.5f, 0.63f, 1, true, Bold},
      {"infoText", Type::infoText, 10.5f, 0, 0, false, Sans},
      {"knobNote", Type::knobNote, 9.5f, 0.38f, 0, false, Sans},
      {"knobZone", Type::knobZone, 8.5f, 1.02f, 1, true, Sans},
      {"railTick", Type::railTick, 8, 0, 0, false, Mono},
      {"tourBody", Type::tourBody, 11.5f, 0, 0, false, Sans},
      {"tourHead", Type::tourHead, 17, 1.2f, 1, false, Bold},
      {"wordmark", Type::wordmark, 22, 3.08f, 3, false, Bold},
      {"chipValue", Type::chipValue, 9.5f, 0, 0, false, Mono},
      {"tourTitle", Type::tourTitle, 12.5f, 0.55f, 1, false, Bold},
      {"trackName", Type::trackName, 12, 0.36f, 0, false, Bold},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.spec.size, c.size) << c.name;
    EXPECT_EQ(c.spec.tracking, c.tracking) << c.name;
    // The spacing column restates the rounding rule tested above for each style's tracking.
    EXPECT_EQ(specSpacing(c.spec), c.spacing) << c.name;
    EXPECT_EQ(c.spec.upper, c.upper) << c.name;
    EXPECT_EQ(specFace(PanelFonts{Sans, Bold, Mono}, c.spec), c.face) << c.name;
  }
}

}  // namespace
}  // namespace qlui::testing
