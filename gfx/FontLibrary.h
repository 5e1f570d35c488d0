// FontLibrary: the faces a canvas knows, loaded by FreeType from memory, and their unhinted metrics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

typedef struct FT_LibraryRec_* FT_Library;
typedef struct FT_FaceRec_* FT_Face;

namespace quillimore::gfx {

// One loaded face. Metrics are in font units; callers scale them by em / unitsPerEm.
struct FontFace {
  std::string name;
  std::vector<uint8_t> bytes;  // FreeType reads the face from here for the face's whole life
  FT_Face face = nullptr;
  float unitsPerEm = 1000;
  float ascender = 0;   // hhea ascender, > 0
  float descender = 0;  // hhea descender, < 0

  struct Glyph {
    uint32_t index = 0;
    float advance = 0;  // unhinted, font units
  };
  // Cache for the code points up to kCachedRange (Latin, general punctuation); others are looked up.
  static constexpr uint32_t kCachedRange = 0x2100;
  mutable std::vector<Glyph> cache;
  mutable std::vector<bool> cached;
};

class FontLibrary {
 public:
  FontLibrary();
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // Registers a face from a TrueType, OpenType or WOFF image. The bytes are copied, so the caller's
  // buffer need not outlive the call. Returns the face id, or -1 when FreeType refuses the data.
  int add(std::string_view name, const uint8_t* data, size_t size);
  // Id of the face registered under name, or -1.
  int find(std::string_view name) const;

  // The face with this id, or nullptr for -1 and unknown ids.
  const FontFace* face(int id) const;
  FontFace::Glyph glyph(const FontFace& face, uint32_t codepoint) const;

  // Font size as the panel gives it (the height from descender to ascender) to the em size.
  static float emForSize(const FontFace& face, float size);
  // Offset from a text's vertical centre to its baseline, for a MIDDLE alignment.
  static float middleToBaseline(const FontFace& face, float size);

 private:
  FT_Library lib_ = nullptr;
  std::vector<std::unique_ptr<FontFace>> faces_;
};

// Decodes one UTF-8 code point at s[i] and advances i. Malformed bytes are skipped one at a time
// and yield no code point (returns false).
bool nextCodepoint(std::string_view s, size_t& i, uint32_t& cp);

}  // namespace quillimore::gfx
