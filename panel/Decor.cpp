// Decor: card frame and maker mark.
#include "panel/Decor.h"

#include "panel/PanelDraw.h"

namespace qlui {

using quillimore::gfx::Canvas;

void card(Canvas& vg, const Layout960::Rect& r) {
  vg.beginPath();
  vg.rect(r.x - 8, r.y - 4, r.w + 16, r.h + 16);
  vg.fillColor(Colour::rgba8(0, 0, 0, 90));  // the shadow is plain black, never tinted
  vg.fill();
  draw::fillStrokeRound(vg, r.x, r.y, r.w, r.h, 6, rgb(22, 28, 34), rgb(51, 61, 71));
}

void drawVemoX(Canvas& vg) {
  vg.beginPath();
  vg.roundedRect(12, 7, 30, 30, 6);
  vg.fillColor(rgb(249, 115, 22));
  vg.fill();

  // The emblem inside (16, 9)..(38, 31): a quill nib cut into a V. Every shape is one subpath.
  // A soft light behind the nib; its circle (17..37, 10..30) stays inside the emblem's square.
  vg.beginPath();
  vg.circle(27, 20, 10);
  vg.fillPaint(Canvas::radialGradient(27, 20, 2, 10, rgba(255, 236, 214, 150), rgba(255, 236, 214, 0)));
  vg.fill();
  // The two blades, mirror images about x = 27, each shaded top to bottom: the left one light,
  // the right one darker (the nib's other half).
  auto blade = [&vg](float side, Colour top, Colour bottom) {
    vg.beginPath();
    vg.moveTo(27 + side * 10, 11);
    vg.lineTo(27 + side * 4.5f, 11);
    vg.lineTo(27, 25);
    vg.lineTo(27 + side * 1.8f, 30);
    vg.closePath();
    vg.fillPaint(Canvas::linearGradient(0, 11, 0, 30, top, bottom));
    vg.fill();
  };
  blade(-1, rgb(255, 248, 238), rgb(253, 214, 176));
  blade(1, rgb(122, 45, 10), rgb(160, 62, 14));
  // The slit's vent hole.
  vg.beginPath();
  vg.circle(27, 17.5f, 1.6f);
  vg.fillColor(rgb(122, 45, 10));
  vg.fill();
}

}  // namespace qlui
