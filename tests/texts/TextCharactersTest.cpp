// TextCharactersTest.cpp - every text is well-formed UTF-8 and uses only characters the panel's
// Latin font subsets draw.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "panel/texts/LocalisedTexts.h"
#include "tests/texts/TextEntries.h"

namespace {

// Strict decoder: rejects overlong forms, surrogates, truncated and stray continuation bytes.
std::optional<std::vector<char32_t>> decodeUtf8(const char* text) {
  std::vector<char32_t> out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    const unsigned char b = *p++;
    if (b < 0x80) {
      out.push_back(b);
      continue;
    }
    int extra = 0;
    char32_t cp = 0, min = 0;
    if ((b & 0xE0) == 0xC0) extra = 1, cp = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) extra = 2, cp = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) extra = 3, cp = b & 0x07, min = 0x10000;
    else return std::nullopt;
    for (int i = 0; i < extra; ++i) {
      if ((*p & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (*p++ & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
    out.push_back(cp);
  }
  return out;
}

// Printable ASCII and the Latin-1 Supplement (no-break space to ÿ), the French ligatures, and the
// typographic punctuation the translations may use. Nothing else is promised by the fonts.
bool drawable(char32_t c) {
  if (c >= 0x20 && c <= 0x7E) return true;
  if (c >= 0xA0 && c <= 0xFF) return true;
  switch (c) {
    case 0x152: case 0x153:                      // Œ œ
    case 0x2013: case 0x2014:                    // en and em dash
    case 0x2018: case 0x2019: case 0x201C:       // ‘ ’ “
    case 0x201D: case 0x201E:                    // ” „
    case 0x2026: case 0x2022:                    // … •
      return true;
    default:
      return false;
  }
}

TEST(TextCharacters, EveryTextIsWellFormedUtf8InTheFontsRange) {
  for (const qltest::TextEntry& e : qltest::allTextEntries()) {
    if (e.text == nullptr) continue;
    const auto cps = decodeUtf8(e.text);
    ASSERT_TRUE(cps.has_value()) << "malformed UTF-8 in " << qltest::describe(e);
    for (char32_t c : *cps)
      EXPECT_TRUE(drawable(c)) << "U+" << std::hex << static_cast<uint32_t>(c) << " in "
                               << qltest::describe(e);
  }
}

// The caption is drawn upper-cased by a byte rule that raises a-z and à-þ only; a letter it cannot
// raise (ß, ÿ, œ) would stand out in lower case in the middle of the capitals.
TEST(TextCharacters, KeyCaptionUpperCasesCompletely) {
  for (int32_t l = 0; l < qlui::kLanguageCount; ++l) {
    for (int32_t k = 0; k < qlui::kKeyCaptionPieces; ++k) {
      const std::string piece = qlui::hintText(l, qlui::kKeyCaptionFirst + k);
      for (const char* bad : {"ß", "ÿ", "œ"})
        EXPECT_EQ(piece.find(bad), std::string::npos) << bad << " in language " << l << ": " << piece;
    }
  }
}

// Stray whitespace shows as a ragged start or a wrap to an empty line; only the caption pieces
// carry deliberate spaces at their ends.
TEST(TextCharacters, NoStrayWhitespace) {
  for (const qltest::TextEntry& e : qltest::allTextEntries()) {
    if (e.text == nullptr || e.text[0] == '\0') continue;
    const std::string s = e.text;
    EXPECT_EQ(s.find("  "), std::string::npos) << "double space in " << qltest::describe(e);
    const bool captionPiece = std::string(e.table) == "kHints" && e.id >= qlui::kKeyCaptionFirst &&
                              e.id < qlui::kKeyCaptionFirst + qlui::kKeyCaptionPieces;
    if (captionPiece) continue;
    EXPECT_NE(s.front(), ' ') << qltest::describe(e);
    EXPECT_NE(s.back(), ' ') << qltest::describe(e);
  }
}

}  // namespace
