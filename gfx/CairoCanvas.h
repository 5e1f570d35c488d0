// CairoCanvas: the Canvas drawn by Cairo into a BGRA pixel buffer (premultiplied ARGB32 words,
// which are B, G, R, A bytes in memory on little-endian machines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/Canvas.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_font_options cairo_font_options_t;

namespace quillimore::gfx {

class CairoCanvas final : public Canvas {
 public:
  CairoCanvas();
  ~CairoCanvas() override;

  // Starts a frame of width × height canvas units drawn at pixelRatio pixels per unit. The pixel
  // buffer follows that size (rounded up); its content is kept unless the size changes.
  void beginFrame(float width, float height, float pixelRatio = 1) override;
  void endFrame() override;

  // Paints every pixel with one colour, ignoring transform and clip.
  void clear(Color c);

  int pixelWidth() const { return width_; }
  int pixelHeight() const { return height_; }
  int stride() const;                // bytes per row
  const uint8_t* pixels() const;     // valid after endFrame, until the next beginFrame
  // Straight-alpha RGBA of one pixel (for probes in tests); zero outside the buffer.
  Color pixel(int x, int y) const;
  bool writePng(const std::string& path) const;

 protected:
  void renderFill(const DevicePath& path, const CanvasState& st) override;
  void renderStroke(const DevicePath& path, const CanvasState& st) override;
  void renderText(const GlyphRun& run, const CanvasState& st, float x, float y, std::string_view s) override;

 private:
  void ensureSurface(int w, int h);
  bool usable(const DevicePath* path, const CanvasState& st, const Paint& p);
  void replay(const DevicePath& path);
  void setSource(const Paint& p);
  void beginClip(const CanvasState& st);
  void endClip(const CanvasState& st);
  cairo_font_face_t* cairoFace(const FontFace* face);

  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int width_ = 0, height_ = 0;
  cairo_font_options_t* fontOptions_ = nullptr;
  std::vector<std::pair<const FontFace*, cairo_font_face_t*>> faces_;
  std::vector<uint8_t> glyphScratch_;
};

}  // namespace quillimore::gfx
