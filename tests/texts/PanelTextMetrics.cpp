// PanelTextMetrics.cpp - text measurement in the panel's styles, for the layout checks.
#include "tests/texts/PanelTextMetrics.h"

#include <algorithm>

#include "gfx/EmbeddedFonts.h"

namespace qltest {

namespace gfx = quillimore::gfx;

std::string upperAscii(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b >= 'a' && b <= 'z') {
      out += static_cast<char>(b - 0x20);
    } else if (b == 0xC3 && i + 1 < text.size()) {
      const auto c = static_cast<unsigned char>(text[i + 1]);
      out += text[i];
      out += static_cast<char>(c >= 0xA0 && c <= 0xBE && c != 0xB7 ? c - 0x20 : c);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

PanelTextMetrics::PanelTextMetrics() {
  sans_ = canvas_.createFontMem("fira", gfx::kFiraSansCondensedMedium, gfx::kFiraSansCondensedMediumSize);
  bold_ = canvas_.createFontMem("fira-b", gfx::kFiraSansCondensedSemiBold,
                                gfx::kFiraSansCondensedSemiBoldSize);
  mono_ = canvas_.createFontMem("fira-m", gfx::kFiraMonoMedium, gfx::kFiraMonoMediumSize);
  canvas_.beginFrame(960, 660);
}

int PanelTextMetrics::faceId(Face f) const {
  switch (f) {
    case Face::Bold: return bold_;
    case Face::Mono: return mono_;
    default: return sans_;
  }
}

const gfx::FontFace* PanelTextMetrics::face(Face f) const { return canvas_.fonts().face(faceId(f)); }

uint32_t PanelTextMetrics::glyphIndex(Face f, uint32_t codepoint) const {
  const gfx::FontFace* ff = face(f);
  return ff ? canvas_.fonts().glyph(*ff, codepoint).index : 0;
}

float PanelTextMetrics::width(const TextStyle& style, std::string_view text) {
  if (text.empty()) return 0;
  const std::string s = style.upper ? upperAscii(text) : std::string(text);
  canvas_.fontFaceId(faceId(style.face));
  canvas_.fontSize(1.2f * style.size);
  canvas_.textLetterSpacing(style.tracking <= 0 ? 0.0f : static_cast<float>(static_cast<int>(style.tracking + 0.5f)));
  const float w = canvas_.textBounds(0, 0, s);
  canvas_.textLetterSpacing(0);
  return w;
}

float PanelTextMetrics::wrappedHeight(const TextStyle& style, std::string_view text, float maxW,
                                      float lineH, float* widest) {
  std::string rest(text);
  int lines = 0;
  float wmax = 0;
  while (!rest.empty()) {
    std::string line = rest, tail;
    float w = width(style, line);
    while (w > maxW) {
      const std::size_t sp = line.rfind(' ');
      if (sp == std::string::npos) break;
      const std::string word = line.substr(sp + 1);
      tail = tail.empty() ? word : word + " " + tail;
      line.resize(sp);
      w = width(style, line);
    }
    wmax = std::max(wmax, w);
    ++lines;
    rest = tail;
  }
  if (widest) *widest = wmax;
  return lineH * static_cast<float>(lines);
}

}  // namespace qltest
