// Palette: the panel's named colours, the colour filter tint and the age ramp ageColor.
#pragma once

#include "gfx/Color.h"

namespace qlui {

using Colour = quillimore::gfx::Color;

// The one filter every panel colour passes through before use; it changes nothing.
inline Colour tint(Colour c) { return c; }
// (r, g, b[, a]) in 8-bit components, passed through tint: the panel's colour notation.
inline Colour rgb(int r, int g, int b) { return tint(Colour::rgba8(r, g, b)); }
inline Colour rgba(int r, int g, int b, int a) { return tint(Colour::rgba8(r, g, b, a)); }

inline Colour colInk() { return rgb(221, 214, 199); }
inline Colour colDim() { return rgb(139, 138, 128); }
inline Colour colOld() { return rgb(63, 184, 160); }     // teal: carved, selected, current
inline Colour colFresh() { return rgb(232, 163, 61); }   // amber: fresh, attention, tour
inline Colour colLine() { return rgb(36, 44, 52); }
inline Colour colFaint() { return rgb(95, 102, 96); }
inline Colour colDanger() { return rgb(201, 80, 63); }

// Amber when just engraved, ramping to teal over 1.6 × the Forget time; alpha is a fraction.
Colour ageColor(float ageDays, float alpha, float forgetDays);

}  // namespace qlui
