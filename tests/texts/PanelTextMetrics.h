// PanelTextMetrics.h - measures texts with the panel's own text routines and embedded fonts, so the
// localised tables can be checked against the room the panel gives them.
#pragma once

#include <cstdint>
#include <string_view>

#include "gfx/RecordingCanvas.h"
#include "panel/PanelFonts.h"
#include "panel/TextStyle.h"

namespace qltest {

enum class Face { Sans, Bold, Mono };

class PanelTextMetrics {
 public:
  PanelTextMetrics();  // registers the three embedded faces
  bool loaded() const { return fonts_.sans >= 0 && fonts_.bold >= 0 && fonts_.mono >= 0; }

  float width(const qlui::TypeSpec& style, std::string_view text);
  // Height of the text as the panel wraps it into lines of maxW, lineH apart; widest, when given,
  // receives the width of its widest line.
  float wrappedHeight(const qlui::TypeSpec& style, std::string_view text, float maxW, float lineH,
                      float* widest = nullptr);
  // Glyph index of a code point in a face; 0 when the face has no glyph for it.
  uint32_t glyphIndex(Face f, uint32_t codepoint) const;

 private:
  quillimore::gfx::RecordingCanvas canvas_;
  qlui::PanelFonts fonts_;
};

}  // namespace qltest
