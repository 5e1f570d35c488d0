// PanelRenderer: draws panel frames into a BGRA pixel buffer and skips a frame whose state and
// scale equal the last drawn one, so an idle 60 Hz loop costs one comparison. A frame that does
// change is repainted by the canvas only where its drawing differs from the last. [editor-thread]
#pragma once

#include <optional>

#include "gfx/CairoCanvas.h"
#include "panel/HitMap.h"
#include "panel/PanelFonts.h"
#include "panel/PanelState.h"

namespace qlui {

class PanelRenderer {
 public:
  PanelRenderer();

  // Draws the canvas at scale pixels per canvas unit (960·scale × 660·scale pixels). Returns true
  // when a new frame was drawn; false when nothing changed and the buffer still holds the frame.
  bool render(const PanelState& state, float scale);
  // Forgets the last frame, so the next render draws whatever it is given, in full.
  void invalidate() {
    last_.reset();
    canvas_.invalidate();
  }

  const HitMap& hits() const { return hits_; }
  const PanelFonts& fonts() const { return fonts_; }
  const quillimore::gfx::CairoCanvas& canvas() const { return canvas_; }

 private:
  quillimore::gfx::CairoCanvas canvas_;
  PanelFonts fonts_;
  HitMap hits_;
  std::optional<PanelState> last_;
  float lastScale_ = 0;
};

}  // namespace qlui
