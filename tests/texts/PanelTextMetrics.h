// PanelTextMetrics.h - measures texts the way the panel's text styles draw them, with the embedded
// fonts, so the localised tables can be checked against the room the panel gives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gfx/RecordingCanvas.h"

namespace qltest {

enum class Face { Sans, Bold, Mono };

// A text style: nominal size (drawn at 1.2 x), tracking (rounded to whole units, none when <= 0),
// upper-cased first or not, and the face.
struct TextStyle {
  float size;
  float tracking;
  bool upper;
  Face face;
};

// The styles the localised texts are drawn in.
inline constexpr TextStyle kInfoText{10.5f, 0, false, Face::Sans};
inline constexpr TextStyle kKnobZone{8.5f, 1.02f, true, Face::Sans};
inline constexpr TextStyle kRailTick{8, 0, false, Face::Mono};
inline constexpr TextStyle kTourBody{11.5f, 0, false, Face::Sans};
inline constexpr TextStyle kTourTitle{12.5f, 0.55f, false, Face::Bold};
inline constexpr TextStyle kTourHead{17, 1.2f, false, Face::Bold};
inline constexpr TextStyle kSegment{11, 0.44f, true, Face::Bold};

// Byte-wise upper-casing of ASCII letters and of the two-byte Latin-1 letters à..þ (not ÷, not ÿ).
std::string upperAscii(std::string_view text);

class PanelTextMetrics {
 public:
  PanelTextMetrics();  // loads the three embedded faces
  bool loaded() const { return sans_ >= 0 && bold_ >= 0 && mono_ >= 0; }

  float width(const TextStyle& style, std::string_view text);
  // Height of the text wrapped greedily at spaces into lines of at most maxW (a single word wider
  // than maxW stays whole on its own line); lineH per line. widest gets the widest line's width.
  float wrappedHeight(const TextStyle& style, std::string_view text, float maxW, float lineH,
                      float* widest = nullptr);
  // The face a style uses, for glyph lookups.
  const quillimore::gfx::FontFace* face(Face f) const;
  // Glyph index of a code point in a face; 0 when the face has no glyph for it.
  uint32_t glyphIndex(Face f, uint32_t codepoint) const;

 private:
  int faceId(Face f) const;
  quillimore::gfx::RecordingCanvas canvas_;
  int sans_ = -1, bold_ = -1, mono_ = -1;
};

}  // namespace qltest
