// GlyphCache: glyph coverage masks rendered by FreeType at quarter-pixel horizontal positions, and
// the coverage of a whole glyph run built from them. [editor-thread]
//
// Glyphs placed on whole pixels drift up to half a pixel each from the layout; at small window
// scales that eats most of a word space ("wantto keep") or opens one inside a tracked word
// ("LE AD"). Four horizontal phases keep every glyph within an eighth of a pixel of where the
// unhinted layout put it. Baselines stay on whole pixels, so a line of text stays crisp.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "gfx/FontLibrary.h"

namespace quillimore::gfx {

// One glyph's coverage, 8 bits a pixel, rows top down. (left, top) is the offset of its top left
// pixel from the pixel holding the glyph origin, y down.
struct GlyphMask {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width × height
};

// The coverage of one run: pixel (x0 + i, y0 + j) is coverage[j * stride + i].
struct RunMask {
  int x0 = 0, y0 = 0, width = 0, height = 0, stride = 0;
  std::vector<uint8_t> coverage;
};

class GlyphCache {
 public:
  static constexpr int kPhases = 4;  // horizontal positions per pixel

  // The mask of glyph index at em pixels, shifted right by phase / kPhases of a pixel; empty (0 × 0)
  // for a glyph without outline (a space) or one FreeType cannot render.
  const GlyphMask& glyph(const FontFace& face, float em, uint32_t index, int phase);

  // Builds the coverage of glyphs[i] at origins (xy[2i], xy[2i + 1]) in device pixels; overlapping
  // glyphs add up, saturating. False when nothing would be painted. The result depends on the
  // positions alone, never on a clip, so a run painted whole or in pieces gives the same pixels.
  bool buildRun(const FontFace& face, float em, const uint32_t* glyphs, const float* xy, size_t count, RunMask& out);
  // The pixels buildRun would cover, [x0, x1) × [y0, y1); false when it would cover none.
  bool runBounds(const FontFace& face, float em, const uint32_t* glyphs, const float* xy, size_t count, int& x0,
                 int& y0, int& x1, int& y1);

  size_t bytes() const { return bytes_; }

 private:
  struct Key {
    const FontFace* face;
    uint32_t emBits;
    uint32_t index;
    int phase;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  // Sizes change while a window is resized; past this the cache starts over.
  static constexpr size_t kMaxBytes = 16u << 20;

  std::unordered_map<Key, GlyphMask, KeyHash> masks_;
  size_t bytes_ = 0;
  struct Placed {
    const GlyphMask* mask;
    int x, y;  // top left pixel
  };
  // Places the glyphs into placed_ and finds their bounds; false when none has ink.
  bool place(const FontFace& face, float em, const uint32_t* glyphs, const float* xy, size_t count, int& x0, int& y0,
             int& x1, int& y1);
  std::vector<Placed> placed_;
};

}  // namespace quillimore::gfx
