// QuillimorePanel: draws one complete frame of the editor panel from a PanelState and fills the
// hit map with every interactive element. [editor-thread]
#pragma once

#include "gfx/Canvas.h"
#include "panel/HitMap.h"
#include "panel/Layout960.h"
#include "panel/PanelFonts.h"
#include "panel/PanelState.h"

namespace qlui {

// Draws the 960 × 660 canvas into vg, which the caller has already scaled and placed. The map is
// cleared and refilled; a null map is allowed (the hits are then discarded).
void drawPanel(quillimore::gfx::Canvas& vg, const PanelFonts& fonts, const PanelState& state, HitMap* map);

// The control a tour step points at.
struct TourStep {
  PanelState::Ctrl ctrl;
  int index;  // -1: every element of that kind
};
inline constexpr int kTourStepCount = 18;
extern const TourStep kTourSteps[kTourStepCount];

// Smallest rectangle around this frame's hits of the step's control; {0,0,0,0} when none.
Layout960::Rect tourTarget(const HitMap& map, int step);

}  // namespace qlui
