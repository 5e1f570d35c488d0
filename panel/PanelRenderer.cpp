// PanelRenderer: frame skipping around drawPanel.
#include "panel/PanelRenderer.h"

#include <cmath>

#include "panel/QuillimorePanel.h"

namespace qlui {

PanelRenderer::PanelRenderer() { fonts_ = loadEmbeddedFonts(canvas_); }

bool PanelRenderer::render(const PanelState& state, float scale) {
  // A scale from outside is kept within the window sizes the editor allows (and a little more).
  if (!(scale > 0.05f)) scale = 1;
  if (scale > 8) scale = 8;
  if (last_ && lastScale_ == scale && *last_ == state) return false;
  canvas_.beginFrame(kCanvasWidth, kCanvasHeight, scale);
  drawPanel(canvas_, fonts_, state, &hits_);
  canvas_.endFrame();
  last_ = state;
  lastScale_ = scale;
  return true;
}

}  // namespace qlui
