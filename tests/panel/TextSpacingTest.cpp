// Text keeps its measured spacing at every window scale: words, and the letters of tracked
// capitals, land where the layout put them, wherever the text starts between pixels. Glyphs
// snapped to whole pixels each drift up to half a pixel, which at the smallest scale runs words
// together ("wantto keep") or splits a tracked word ("LE AD").
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "gfx/CairoCanvas.h"
#include "panel/TextStyle.h"

namespace qlui {
namespace {

namespace gfx = quillimore::gfx;

// Horizontal ink extent of a glyph in font units, unhinted.
bool inkExtent(const gfx::FontFace& face, uint32_t index, float& xMin, float& xMax) {
  if (FT_Load_Glyph(face.face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return false;
  const FT_Outline& o = face.face->glyph->outline;
  if (o.n_points == 0) return false;
  xMin = xMax = static_cast<float>(o.points[0].x);
  for (int i = 1; i < o.n_points; ++i) {
    xMin = std::min(xMin, static_cast<float>(o.points[i].x));
    xMax = std::max(xMax, static_cast<float>(o.points[i].x));
  }
  return true;
}

// A gap the layout leaves between the ink of two neighbouring glyphs, in device pixels from the
// text's pen start.
struct Gap {
  float left, right;  // ink edge of the glyph before, of the glyph after
};

std::vector<Gap> layoutGaps(const gfx::Canvas& vg, const PanelFonts& fonts, const TypeSpec& spec,
                            const std::string& text, float scale) {
  const gfx::FontFace* face = vg.fonts().face(specFace(fonts, spec));
  const float em = gfx::FontLibrary::emForSize(*face, 1.2f * spec.size);
  const float unit = em / face->unitsPerEm;
  std::vector<Gap> gaps;
  float pen = 0, lastRight = 0;
  bool haveLast = false;
  size_t i = 0;
  uint32_t cp = 0;
  while (i < text.size()) {
    if (!gfx::nextCodepoint(text, i, cp)) continue;
    const gfx::FontFace::Glyph g = vg.fonts().glyph(*face, cp);
    float x0 = 0, x1 = 0;
    if (inkExtent(*face, g.index, x0, x1)) {  // a space has no ink and widens the gap it is in
      if (haveLast) gaps.push_back({lastRight * scale, (pen + x0 * unit) * scale});
      lastRight = pen + x1 * unit;
      haveLast = true;
    }
    pen += g.advance * unit + specSpacing(spec);
  }
  return gaps;
}

// Ink per pixel column (coverage summed over the rows), white text on black. The panel draws every
// text twice over itself, v = 1 − (1 − a)², so the coverage is a = 1 − √(1 − v).
std::vector<double> columnInk(const gfx::CairoCanvas& c) {
  std::vector<double> ink(static_cast<size_t>(c.pixelWidth()), 0);
  for (int y = 0; y < c.pixelHeight(); ++y)
    for (int x = 0; x < c.pixelWidth(); ++x) {
      const double v = std::clamp(static_cast<double>(c.pixel(x, y).g), 0.0, 1.0);
      ink[static_cast<size_t>(x)] += 1 - std::sqrt(1 - v);
    }
  return ink;
}

// Ink-weighted mean x of the columns whose centres lie in [from, to), in device pixels. Coverage is
// the area of the outline over each pixel, so this is the outline's own centroid, wherever it lies
// between pixels.
double centroid(const std::vector<double>& ink, double from, double to) {
  double sum = 0, moment = 0;
  for (size_t x = 0; x < ink.size(); ++x) {
    const double centre = static_cast<double>(x) + 0.5;
    if (centre < from || centre >= to) continue;
    sum += ink[x];
    moment += ink[x] * centre;
  }
  return sum > 0 ? moment / sum : 0;
}

struct Sample {
  const char* what;
  TypeSpec spec;
  const char* text;
};

// Texts the panel shows at the smallest window, in their styles.
const Sample kSamples[] = {
    {"column note", Type::knobNote, "Lean on the notes you want to keep, brush the ones you don't."},
    {"chip name", Type::chipName, "Lead"},
    {"chip name", Type::chipName, "Piano bus"},
    {"knob label", Type::knobZone, "LFO rate"},
    {"hint line", Type::infoText, "Hold two notes - the interval is what gets carved"},
    {"preset name", Type::presetName, "Glass harmonica"},
    {"value", Type::chipValue, "1.20 s"},
};

// Each piece of text between gaps of at least 0.8 px (the words; in tracked capitals, every
// letter) is found where the layout put it, whichever fraction of a pixel the text starts at.
// Glyphs snapped to whole pixels each drift up to half a pixel: a two-letter word then moves by
// that much against its neighbours, and the space before or after it closes up.
TEST(TextSpacing, EveryWordStaysWhereTheLayoutPutItAtEveryScaleAndStart) {
  constexpr int kStarts = 8;  // text start stepped through a pixel in eighths
  for (float scale : {0.7f, 0.85f, 1.0f, 1.5f, 2.0f, 3.2f}) {
    for (const Sample& s : kSamples) {
      gfx::CairoCanvas vg;
      const PanelFonts fonts = loadEmbeddedFonts(vg);
      const std::string shown = s.spec.upper ? upperAscii(s.text) : s.text;
      const std::vector<Gap> gaps = layoutGaps(vg, fonts, s.spec, shown, scale);
      // Windows cut at the middle of every wide gap.
      std::vector<double> cuts{-1e9};
      for (const Gap& g : gaps)
        if (g.right - g.left >= 0.8f) {
          cuts.push_back(0.5 * (g.left + g.right));
        }
      cuts.push_back(1e9);
      ASSERT_GE(cuts.size(), 3u) << s.text;
      std::vector<double> first;
      for (int k = 0; k < kStarts; ++k) {
        const double start = 4 + static_cast<double>(k) / kStarts;  // device pixels
        vg.beginFrame(420, 24, scale);
        vg.clear({0, 0, 0, 1});
        specText(vg, fonts, s.spec, static_cast<float>(start / scale), 12, Colour{1, 1, 1, 1}, s.text, Align::Left);
        vg.endFrame();
        const std::vector<double> ink = columnInk(vg);
        for (size_t w = 0; w + 1 < cuts.size(); ++w) {
          const double c = centroid(ink, start + cuts[w], start + cuts[w + 1]) - start;
          if (k == 0) {
            first.push_back(c);
            continue;
          }
          // Each of the two placements may be off by an eighth of a pixel; a little more for the
          // 8-bit coverage. Snapped to whole pixels, pieces move by up to a pixel.
          EXPECT_NEAR(c, first[w], 0.3) << s.what << " \"" << shown << "\", piece " << w << " at scale " << scale
                                         << ", start +" << k << "/8 px";
        }
      }
    }
  }
}

}  // namespace
}  // namespace qlui
