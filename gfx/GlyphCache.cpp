// GlyphCache: FreeType outlines scaled and shifted by us, rasterised with its smooth renderer.
#include "gfx/GlyphCache.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace quillimore::gfx {

size_t GlyphCache::KeyHash::operator()(const Key& k) const {
  uint64_t h = reinterpret_cast<uintptr_t>(k.face);
  h = (h ^ k.emBits) * 0x9E3779B97F4A7C15ull;
  h = (h ^ k.index) * 0x9E3779B97F4A7C15ull;
  h = (h ^ static_cast<uint32_t>(k.phase)) * 0x9E3779B97F4A7C15ull;
  return static_cast<size_t>(h ^ (h >> 31));
}

namespace {

// The outline is loaded in font units and scaled here rather than through the face's size, so
// the face's size and transform (which the advances and any other user rely on) stay untouched.
void render(const FontFace& face, float em, uint32_t index, int phase, GlyphMask& out) {
  FT_Face ft = face.face;
  if (!ft || !(em > 0) || !(em < 4096) || face.unitsPerEm <= 0) return;
  if (FT_Load_Glyph(ft, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
  FT_GlyphSlot slot = ft->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE || slot->outline.n_points == 0) return;
  FT_Outline& outline = slot->outline;
  // Font units to 26.6 pixels: a 16.16 factor of 64 · em / unitsPerEm.
  const double factor = 64.0 * em / face.unitsPerEm;
  const FT_Matrix m{static_cast<FT_Fixed>(std::lround(factor * 65536.0)), 0, 0,
                    static_cast<FT_Fixed>(std::lround(factor * 65536.0))};
  FT_Outline_Transform(&outline, &m);
  FT_Outline_Translate(&outline, phase * 64 / GlyphCache::kPhases, 0);
  FT_BBox box;
  FT_Outline_Get_CBox(&outline, &box);
  const FT_Pos x0 = box.xMin >> 6, y0 = box.yMin >> 6;       // floor
  const FT_Pos x1 = (box.xMax + 63) >> 6, y1 = (box.yMax + 63) >> 6;  // ceil
  const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
  if (w <= 0 || h <= 0 || w > 8192 || h > 8192) return;
  FT_Outline_Translate(&outline, -x0 * 64, -y0 * 64);
  out.coverage.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  FT_Bitmap bitmap;
  std::memset(&bitmap, 0, sizeof bitmap);
  bitmap.width = static_cast<unsigned>(w);
  bitmap.rows = static_cast<unsigned>(h);
  bitmap.pitch = w;  // positive: the first row is the top one
  bitmap.buffer = out.coverage.data();
  bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
  bitmap.num_grays = 256;
  if (FT_Outline_Get_Bitmap(slot->library, &outline, &bitmap) != 0) {
    out.coverage.clear();
    return;
  }
  out.left = static_cast<int>(x0);
  out.top = -static_cast<int>(y1);
  out.width = w;
  out.height = h;
}

}  // namespace

const GlyphMask& GlyphCache::glyph(const FontFace& face, float em, uint32_t index, int phase) {
  uint32_t emBits;
  std::memcpy(&emBits, &em, sizeof emBits);
  const Key key{&face, emBits, index, phase};
  auto it = masks_.find(key);
  if (it != masks_.end()) return it->second;
  GlyphMask& mask = masks_[key];
  render(face, em, index, phase, mask);
  bytes_ += mask.coverage.size() + sizeof(GlyphMask) + sizeof(Key);
  return mask;
}

bool GlyphCache::place(const FontFace& face, float em, const uint32_t* glyphs, const float* xy, size_t count, int& x0,
                       int& y0, int& x1, int& y1) {
  // Masks are pointed at while a run is placed, so the cache may start over only in between.
  if (bytes_ > kMaxBytes) {
    masks_.clear();
    bytes_ = 0;
  }
  placed_.clear();
  x0 = y0 = x1 = y1 = 0;
  for (size_t i = 0; i < count; ++i) {
    const float x = xy[2 * i], y = xy[2 * i + 1];
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 1e6f || std::fabs(y) > 1e6f) continue;
    // Nearest quarter pixel across, nearest pixel down.
    const auto quarter = static_cast<long>(std::floor(x * kPhases + 0.5f));
    const int phase = static_cast<int>(((quarter % kPhases) + kPhases) % kPhases);
    const int px = static_cast<int>((quarter - phase) / kPhases);
    const int py = static_cast<int>(std::floor(y + 0.5f));
    const GlyphMask& m = glyph(face, em, glyphs[i], phase);
    if (m.width == 0) continue;
    const Placed p{&m, px + m.left, py + m.top};
    if (placed_.empty()) {
      x0 = p.x, y0 = p.y, x1 = p.x + m.width, y1 = p.y + m.height;
    } else {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
      x1 = std::max(x1, p.x + m.width), y1 = std::max(y1, p.y + m.height);
    }
    placed_.push_back(p);
  }
  return !placed_.empty();
}

bool GlyphCache::runBounds(const FontFace& face, float em, const uint32_t* glyphs, const float* xy, size_t count,
                           int& x0, int& y0, int& x1, int& y1) {
  return place(face, em, glyphs, xy, count, x0, y0, x1, y1);
}

bool GlyphCache::buildRun(const FontFace& face, float em, const uint32_t* glyphs, const float* xy, size_t count,
                          RunMask& out) {
  int x0, y0, x1, y1;
  if (!place(face, em, glyphs, xy, count, x0, y0, x1, y1)) return false;
  out.x0 = x0;
  out.y0 = y0;
  out.width = x1 - x0;
  out.height = y1 - y0;
  out.stride = (out.width + 3) & ~3;  // the row alignment Cairo asks of an 8-bit image
  out.coverage.assign(static_cast<size_t>(out.stride) * static_cast<size_t>(out.height), 0);
  for (const Placed& p : placed_) {
    const GlyphMask& m = *p.mask;
    for (int r = 0; r < m.height; ++r) {
      uint8_t* dst = out.coverage.data() + static_cast<size_t>(p.y - y0 + r) * static_cast<size_t>(out.stride) +
                     static_cast<size_t>(p.x - x0);
      const uint8_t* src = m.coverage.data() + static_cast<size_t>(r) * static_cast<size_t>(m.width);
      for (int c = 0; c < m.width; ++c) dst[c] = static_cast<uint8_t>(std::min(255, dst[c] + src[c]));
    }
  }
  return true;
}

}  // namespace quillimore::gfx
