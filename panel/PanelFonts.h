// PanelFonts: the ids of the panel's three faces in one drawing context; -1 = failed to register.
#pragma once

#include <cstdint>

namespace quillimore::gfx {
class Canvas;
}

namespace qlui {

struct PanelFonts {
  int32_t sans = -1;  // "fira", Fira Sans Condensed Medium
  int32_t bold = -1;  // "fira-b", Fira Sans Condensed SemiBold
  int32_t mono = -1;  // "fira-m", Fira Mono Medium
};

// Registers the three embedded faces with the context. [editor-thread], once per context.
PanelFonts loadEmbeddedFonts(quillimore::gfx::Canvas& vg);

}  // namespace qlui
