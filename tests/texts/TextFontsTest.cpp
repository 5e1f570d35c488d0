// TextFontsTest.cpp - every character of every localised text has a glyph in each face it is drawn in.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "gfx/FontLibrary.h"
#include "panel/texts/LocalisedTexts.h"
#include "tests/texts/PanelTextMetrics.h"
#include "tests/texts/TextEntries.h"

namespace {

using qltest::Face;

// The faces each table is drawn in: sentences in the regular face, titles and buttons in the bold
// one, the info line's value (a parameter label, a language name) in the mono one.
const std::map<std::string, std::vector<Face>>& facesByTable() {
  static const std::map<std::string, std::vector<Face>> m = {
      {"kHints", {Face::Sans}},           {"kParamStoriesL", {Face::Sans}},
      {"kParamLabels", {Face::Sans, Face::Mono}}, {"kTourTitle", {Face::Bold}},
      {"kTourBody", {Face::Sans}},        {"kTourBtn", {Face::Bold}},
      {"kWelcomeTitle", {Face::Bold}},    {"kWelcomeLine", {Face::Sans}},
      {"kLangCodes", {Face::Sans}},       {"kLangNames", {Face::Mono}},
  };
  return m;
}

TEST(TextFonts, EmbeddedFacesLoad) {
  qltest::PanelTextMetrics metrics;
  EXPECT_TRUE(metrics.loaded());
}

// A missing glyph draws as nothing (or a box) and measures wrong; the upper-cased form is checked
// too, since several styles raise the text before drawing it.
TEST(TextFonts, EveryCharacterHasAGlyphInItsFace) {
  qltest::PanelTextMetrics metrics;
  ASSERT_TRUE(metrics.loaded());
  for (const qltest::TextEntry& e : qltest::allTextEntries()) {
    if (e.text == nullptr) continue;
    const auto it = facesByTable().find(e.table);
    ASSERT_NE(it, facesByTable().end()) << "no face listed for " << e.table;
    for (const std::string& form : {std::string(e.text), qlui::upperAscii(e.text)}) {
      for (Face f : it->second) {
        std::size_t i = 0;
        uint32_t cp = 0;
        while (i < form.size()) {
          ASSERT_TRUE(quillimore::gfx::nextCodepoint(form, i, cp)) << qltest::describe(e);
          EXPECT_NE(metrics.glyphIndex(f, cp), 0u)
              << "U+" << std::hex << cp << " missing from face " << static_cast<int>(f) << " in "
              << qltest::describe(e);
        }
      }
    }
  }
}

}  // namespace
