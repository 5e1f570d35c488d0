// TextStyle: applying a style, drawing, measuring and wrapping text.
#include "panel/TextStyle.h"

namespace qlui {

namespace gfx = quillimore::gfx;

// Tracking is rounded half up to whole units. For example, 0.22 gives 0, 0.63 gives 1, 1.44 gives
// 1 and 3.08 gives 3. Zero or negative tracking gives no spacing.
float specSpacing(const TypeSpec& spec) {
  return spec.tracking <= 0 ? 0.0f : static_cast<float>(static_cast<int>(spec.tracking + 0.5f));
}

// The first choice is mono, else bold, else sans. A negative id falls back to sans and then bold,
// and is returned negative if both are missing.
int specFace(const PanelFonts& fonts, const TypeSpec& spec) {
  int id = spec.mono ? fonts.mono : spec.bold ? fonts.bold : fonts.sans;
  if (id < 0) id = fonts.sans;
  if (id < 0) id = fonts.bold;
  return id;
}

namespace {

// Sets face, size and spacing of a style; returns the text it applies to.
std::string applyStyle(Canvas& vg, const PanelFonts& fonts, const TypeSpec& spec, std::string_view text) {
  vg.fontFaceId(specFace(fonts, spec));
  vg.fontSize(1.2f * spec.size);
  vg.textLetterSpacing(specSpacing(spec));
  return spec.upper ? upperAscii(text) : std::string(text);
}

}  // namespace

void specText(Canvas& vg, const PanelFonts& fonts, const TypeSpec& spec, float x, float y, Colour colour,
              std::string_view text, Align align) {
  if (text.empty()) return;
  // Upper-casing can change the text, so the emptiness check is repeated on the styled string.
  const std::string t = applyStyle(vg, fonts, spec, text);
  if (t.empty()) return;
  const float s = specSpacing(spec);
  vg.fillColor(colour);
  // The bounds call is used for its returned advance, measured at the origin.
  const float a = vg.textBounds(0, 0, t);
  // The advance counts a spacing after the last glyph too; right and centre leave it out.
  const float px = align == Align::Left ? x : align == Align::Right ? x - a + s : x - (a - s) / 2;
  vg.textAlign(gfx::kAlignLeft | gfx::kAlignMiddle);
  vg.text(px, y, t);
  vg.text(px, y, t);
  // Letter spacing is reset to 0 so later canvas text is not tracked with this style.
  vg.textLetterSpacing(0);
}

float specWidth(Canvas& vg, const PanelFonts& fonts, const TypeSpec& spec, std::string_view text) {
  if (text.empty()) return 0;
  const std::string t = applyStyle(vg, fonts, spec, text);
  // specWidth also leaves spacing at 0 afterwards and returns the advance including the trailing
  // spacing.
  const float a = t.empty() ? 0.0f : vg.textBounds(0, 0, t);
  vg.textLetterSpacing(0);
  return a;
}

// Words are peeled off the end of the remaining text until the line fits, collecting them in order
// in tail. For example, if "the quick fox" is too wide but "the quick" fits, the line is "the
// quick" and the next pass starts at "fox". Each line is drawn centred half a line below its top,
// and empty text gives height 0.
float specTextWrapped(Canvas& vg, const PanelFonts& fonts, const TypeSpec& spec, float x, float y, float maxW,
                      Colour colour, std::string_view text, float lineH, bool measureOnly) {
  std::string rest(text);
  int lines = 0;
  float centre = y + lineH / 2;
  while (!rest.empty()) {
    std::string line = rest, tail;
    while (specWidth(vg, fonts, spec, line) > maxW) {
      const size_t sp = line.rfind(' ');
      if (sp == std::string::npos) break;  // one word wider than the line stands alone
      const std::string word = line.substr(sp + 1);
      tail = tail.empty() ? word : word + " " + tail;
      line.resize(sp);
    }
    if (!measureOnly) specText(vg, fonts, spec, x, centre, colour, line, Align::Left);
    ++lines;
    rest = tail;
    centre += lineH;
  }
  return lineH * static_cast<float>(lines);
}

// Bytes 0xC3 0xA0..0xBE are the UTF-8 letters U+00E0..U+00FE. Subtracting 0x20 from the second
// byte gives U+00C0..U+00DE. 0xB7 is skipped, and 0xBF is left as it is.
std::string upperAscii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out.push_back(b >= 'a' && b <= 'z' ? static_cast<char>(b - 0x20) : static_cast<char>(b));
    } else if (b == 0xC3 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0xA0 &&
               static_cast<unsigned char>(text[i + 1]) <= 0xBE && static_cast<unsigned char>(text[i + 1]) != 0xB7) {
      out.push_back(static_cast<char>(b));
      out.push_back(static_cast<char>(static_cast<unsigned char>(text[i + 1]) - 0x20));
      ++i;
    } else {
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

}  // namespace qlui
