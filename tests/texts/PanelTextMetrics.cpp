// PanelTextMetrics.cpp - text measurement through the panel's text routines, for the layout checks.
#include "tests/texts/PanelTextMetrics.h"

#include <algorithm>

namespace qltest {

namespace gfx = quillimore::gfx;

PanelTextMetrics::PanelTextMetrics() {
  fonts_ = qlui::loadEmbeddedFonts(canvas_);
  canvas_.beginFrame(960, 660);
}

uint32_t PanelTextMetrics::glyphIndex(Face f, uint32_t codepoint) const {
  const int32_t id = f == Face::Bold ? fonts_.bold : f == Face::Mono ? fonts_.mono : fonts_.sans;
  const gfx::FontFace* face = canvas_.fonts().face(id);
  return face ? canvas_.fonts().glyph(*face, codepoint).index : 0;
}

float PanelTextMetrics::width(const qlui::TypeSpec& style, std::string_view text) {
  return qlui::specWidth(canvas_, fonts_, style, text);
}

float PanelTextMetrics::wrappedHeight(const qlui::TypeSpec& style, std::string_view text, float maxW,
                                      float lineH, float* widest) {
  // Drawn for real into the recording canvas: each line it draws is one text record (twice over,
  // as every panel text is), so the lines are the panel's own.
  canvas_.clearRecords();
  const float h = qlui::specTextWrapped(canvas_, fonts_, style, 0, 0, maxW, qlui::colInk(), text, lineH, false);
  if (widest) {
    *widest = 0;
    for (const gfx::DrawRecord& r : canvas_.records())
      if (r.kind == gfx::DrawRecord::Kind::Text) *widest = std::max(*widest, width(style, r.text));
  }
  canvas_.clearRecords();
  return h;
}

}  // namespace qltest
