// Decor: the card frame of the tour and welcome cards and the maker mark in the header.
#pragma once

#include "gfx/Canvas.h"
#include "panel/Layout960.h"

namespace qlui {

// Shadow, body and edge of a card.
void card(quillimore::gfx::Canvas& vg, const Layout960::Rect& r);
// The maker tile (12, 7, 30, 30) with its emblem.
void drawVemoX(quillimore::gfx::Canvas& vg);

}  // namespace qlui
