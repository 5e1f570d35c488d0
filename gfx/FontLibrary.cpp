// FontLibrary: FreeType faces from memory and their unhinted advances.
#include "gfx/FontLibrary.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

namespace quillimore::gfx {

FontLibrary::FontLibrary() {
  // If FreeType fails to start, lib_ stays null, so every later add returns -1 and no face is ever
  // made.
  if (FT_Init_FreeType(&lib_) != 0) lib_ = nullptr;
}

FontLibrary::~FontLibrary() {
  // Each face is released before the library it was created from; the bytes it read from are freed
  // with it.
  for (auto& f : faces_)
    if (f->face) FT_Done_Face(f->face);
  if (lib_) FT_Done_FreeType(lib_);
}

int FontLibrary::add(std::string_view name, const uint8_t* data, size_t size) {
  if (!lib_ || !data || size == 0) return -1;
  auto f = std::make_unique<FontFace>();
  f->name = std::string(name);
  f->bytes.assign(data, data + size);
  // The face reads from f->bytes, which the FontFace owns. If FreeType refuses the data, f is
  // discarded and no id is used up.
  if (FT_New_Memory_Face(lib_, f->bytes.data(), static_cast<FT_Long>(f->bytes.size()), 0, &f->face) != 0) return -1;
  // emForSize and middleToBaseline divide by ascender − descender and scale by unitsPerEm, so a
  // face where either would be zero or negative is refused here.
  if (f->face->units_per_EM == 0 || f->face->ascender <= f->face->descender) {
    FT_Done_Face(f->face);
    return -1;
  }
  f->unitsPerEm = f->face->units_per_EM;
  f->ascender = f->face->ascender;
  f->descender = f->face->descender;
  f->cache.resize(FontFace::kCachedRange);
  f->cached.assign(FontFace::kCachedRange, false);
  faces_.push_back(std::move(f));
  // Ids are indices in order of registration. Faces are never removed, so an id stays valid for
  // the library's life.
  return static_cast<int>(faces_.size()) - 1;
}

int FontLibrary::find(std::string_view name) const {
  // With duplicate names, the face registered first is found.
  for (size_t i = 0; i < faces_.size(); ++i)
    if (faces_[i]->name == name) return static_cast<int>(i);
  return -1;
}

const FontFace* FontLibrary::face(int id) const {
  if (id < 0 || static_cast<size_t>(id) >= faces_.size()) return nullptr;
  return faces_[static_cast<size_t>(id)].get();
}

FontFace::Glyph FontLibrary::glyph(const FontFace& f, uint32_t cp) const {
  // A cache hit returns at once; code points at or above kCachedRange are looked up on every call.
  if (cp < FontFace::kCachedRange && f.cached[cp]) return f.cache[cp];
  FontFace::Glyph g;
  g.index = FT_Get_Char_Index(f.face, cp);
  FT_Fixed adv = 0;
  // Unscaled and unhinted: the advance does not depend on the size or the window scale.
  if (FT_Get_Advance(f.face, g.index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING, &adv) == 0)
    g.advance = static_cast<float>(adv);
  // A failed advance lookup leaves advance at 0, and that zero is cached like any other result.
  if (cp < FontFace::kCachedRange) {
    f.cache[cp] = g;
    f.cached[cp] = true;
  }
  return g;
}

float FontLibrary::emForSize(const FontFace& f, float size) {
  // For example, size 20, unitsPerEm 1000, ascender 935 and descender −265 give 20 · 1000 / 1200 ≈
  // 16.67.
  return size * f.unitsPerEm / (f.ascender - f.descender);
}

float FontLibrary::middleToBaseline(const FontFace& f, float size) {
  // With the same numbers: 20 · 670 / 2400 ≈ 5.58.
  return size * (f.ascender + f.descender) / (2.0f * (f.ascender - f.descender));
}

bool nextCodepoint(std::string_view s, size_t& i, uint32_t& cp) {
  // The caller must ensure i < s.size(), since s[i] is read unchecked.
  const auto b0 = static_cast<unsigned char>(s[i]);
  int len = 0;
  if (b0 < 0x80) {
    cp = b0;
    ++i;
    return true;
  }
  if ((b0 & 0xE0) == 0xC0) { len = 2; cp = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { len = 3; cp = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { len = 4; cp = b0 & 0x07; }
  else { ++i; return false; }
  // A sequence cut off by the end of s skips only its lead byte.
  if (i + static_cast<size_t>(len) > s.size()) { ++i; return false; }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) { ++i; return false; }
    cp = (cp << 6) | (b & 0x3F);
  }
  static constexpr uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Overlong forms, values above 0x10FFFF and surrogates are rejected. For example, C0 80 decodes
  // to 0, which is below kMin[2] = 0x80, so i moves on by one byte.
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { ++i; return false; }
  i += static_cast<size_t>(len);
  return true;
}

}  // namespace quillimore::gfx
