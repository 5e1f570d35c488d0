// PanelFonts: registering the embedded faces.
#include "panel/PanelFonts.h"

#include "gfx/Canvas.h"
#include "gfx/EmbeddedFonts.h"

namespace qlui {

namespace gfx = quillimore::gfx;

PanelFonts loadEmbeddedFonts(gfx::Canvas& vg) {
  PanelFonts f;
  f.sans = vg.createFontMem("fira", gfx::kFiraSansCondensedMedium, gfx::kFiraSansCondensedMediumSize);
  f.bold = vg.createFontMem("fira-b", gfx::kFiraSansCondensedSemiBold, gfx::kFiraSansCondensedSemiBoldSize);
  f.mono = vg.createFontMem("fira-m", gfx::kFiraMonoMedium, gfx::kFiraMonoMediumSize);
  return f;
}

}  // namespace qlui
