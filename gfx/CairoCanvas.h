// CairoCanvas: the Canvas drawn by Cairo into a BGRA pixel buffer (premultiplied ARGB32 words,
// which are B, G, R, A bytes in memory on little-endian machines).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gfx/BandRegion.h"
#include "gfx/Canvas.h"
#include "gfx/DrawList.h"
#include "gfx/Footprint.h"
#include "gfx/GlyphCache.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace quillimore::gfx {

class CairoCanvas final : public Canvas {
 public:
  CairoCanvas();
  ~CairoCanvas() override;

  // Starts a frame of width × height canvas units drawn at pixelRatio pixels per unit. The pixel
  // buffer follows that size (rounded up); its content is kept unless the size changes.
  // Drawing is collected during the frame and reaches the buffer in endFrame. When a frame and the
  // one before it both start by painting every pixel opaquely (a clear, or a rectangle over the
  // whole buffer), only the places where their drawing differs are painted again. Drawing marked
  // still (Canvas::stillDrawing) goes to a layer of the buffer's size, painted again only where
  // it changes and copied under the live drawing, when the still drawing starts opaque over the
  // whole buffer; the pixels are those of the frame drawn in order.
  void beginFrame(float width, float height, float pixelRatio = 1) override;
  void endFrame() override;
  // Forgets the frame in the buffer, so the next one is painted in full.
  void invalidate() { prevValid_ = false; }
  // Where the last frame was painted: the whole buffer, a few boxes, or nowhere when it was drawn
  // exactly as the one before.
  const std::vector<PixelBox>& repainted() const { return repainted_; }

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
  // Paints the collected frame into the buffer.
  void flush();
  // The boxes where now's pixels may differ from before's, held by a surface; false when all may.
  bool diffFrames(const DrawList& now, const DrawList& before, bool beforeValid, std::vector<PixelBox>& damage) const;
  // Grows the boxes until every drawing they touch lies inside one (drawings marked in fromLayer
  // are copied, not drawn, and need not); false when a full repaint is cheaper.
  bool growDamage(const DrawList& now, const std::vector<uint8_t>* fromLayer, std::vector<PixelBox>& damage) const;
  // Paints the list into the boxes (all of the surface when null); with fromLayer, the layer is
  // copied first and only the other drawings are drawn.
  void paint(const DrawList& list, const std::vector<PixelBox>* boxes, const std::vector<uint8_t>* fromLayer);
  // Decides which drawings of the frame the layer holds; false when the frame uses no layer.
  bool splitLayer();
  void updateLayer();
  void copyLayer();
  void copyStaleLayer();
  void markStale(bool layered, bool partial);
  void drawOp(const DrawList& list, size_t i);
  void replay(const DevicePath::Op* ops, size_t count, const float* pts);
  static void replayOn(cairo_t* cr, const DevicePath::Op* ops, size_t count, const float* pts);
  // Paints a gradient fill through a coverage mask of its own; false when it must be filled directly.
  bool fillThroughMask(const DrawList& list, const DrawOp& op);
  void setSource(const Paint& p);
  void beginClip(const DrawOp& op);
  void endClip(const DrawOp& op);
  // Radial gradients that several fills of the frame share are painted once into an image kept
  // across frames, and the fills copy from it: a radial ramp costs a square root per pixel.
  void findSharedGradients();
  bool setSharedSource(const Paint& p);

  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  int width_ = 0, height_ = 0;
  GlyphCache glyphs_;
  RunMask runMask_;  // of the glyphs at the points below, in that face and size
  const FontFace* runFace_ = nullptr;
  float runEm_ = 0;
  std::vector<uint32_t> runGlyphs_;
  std::vector<float> runPoints_;
  DrawList frame_, prev_;    // the frame being collected, the frame in the buffer
  bool pending_ = false;     // frame_ not painted yet
  bool prevValid_ = false;   // the buffer holds exactly prev_
  std::vector<PixelBox> damage_, layerDamage_, parts_, repainted_;
  // The cached layer: the frame's still drawing, painted apart and copied under the live drawing.
  cairo_surface_t* layer_ = nullptr;
  cairo_t* layerCr_ = nullptr;
  DrawList layerFrame_, layerPrev_;  // the layer's drawing this frame, and what the layer holds
  bool layerValid_ = false;          // the layer holds exactly layerPrev_
  // Where the buffer's pixels may differ from the layer's: a full repaint copies the layer only
  // there. Kept whether or not the buffer holds a known frame (invalidate forgets the frame, not
  // which pixels were painted since the last copy).
  BandRegion stale_;
  std::vector<uint8_t> layered_;     // per op of frame_: held by the layer
  std::vector<uint32_t> layerIndex_; // the ops of frame_ the layer holds, in order
  // Scratch of splitLayer: the live drawing so far, with footprints made when first needed.
  struct LiveOp {
    uint32_t index = 0;
    size_t seen = 0;  // 1 + the last still op that looked at it
  };
  std::vector<LiveOp> liveOps_;
  size_t liveCount_ = 0;
  struct TileNode {
    int live, next;
  };
  std::vector<int> tileHead_;
  std::vector<TileNode> tileNodes_;
  std::vector<int> hits_;
  // Footprints of this frame's ops (index into frame_) and of the last frame's (into prev_).
  struct CachedFootprint {
    uint64_t hash = 0;
    uint32_t index = 0;
    uint64_t id = 0;  // names this drawing for as long as it comes back unchanged
    bool known = false;
    Footprint foot;
    std::vector<std::pair<uint64_t, bool>> verdicts;  // (id of a live drawing, whether they meet)
  };
  std::vector<CachedFootprint> footNow_, footPrev_;
  uint64_t footprintIds_ = 0;
  // The entry of footNow_ for op i of frame_, made or taken over from the last frame.
  size_t footprintOf(size_t i);
  struct GradientImage {
    Paint paint;
    int x = 0, y = 0;  // device position of the image's top left pixel
    cairo_surface_t* image = nullptr;
    bool shared = false;  // used by more than one fill of the frame being painted
  };
  std::vector<GradientImage> gradients_;
  std::vector<uint8_t> fillMask_;  // scratch of fillThroughMask
};

}  // namespace quillimore::gfx
