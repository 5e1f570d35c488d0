// TextStyle: the panel's named text styles and the routines that draw and measure text in them.
#pragma once

#include <string>
#include <string_view>

#include "gfx/Canvas.h"
#include "panel/Palette.h"
#include "panel/PanelFonts.h"

namespace qlui {

using Canvas = quillimore::gfx::Canvas;

struct TypeSpec {
  float size;      // nominal size; the font size drawn is 1.2 × size (em = size)
  float tracking;  // letter spacing; ≤ 0 none, positive rounded to whole units (half up)
  bool upper;      // upper-cased with upperAscii first
  bool bold;
  bool mono;       // wins over bold
};

namespace Type {
inline constexpr TypeSpec presetName{11, 0.22f, false, true, false};
inline constexpr TypeSpec byline{9, 1.44f, true, false, false};
inline constexpr TypeSpec nameSrc{9.5f, 0.29f, false, false, false};
inline constexpr TypeSpec segment{11, 0.44f, true, true, false};
inline constexpr TypeSpec charDesc{11, 0, false, false, false};
inline constexpr TypeSpec chipName{10.5f, 0.63f, true, true, false};
inline constexpr TypeSpec infoText{10.5f, 0, false, false, false};
inline constexpr TypeSpec knobNote{9.5f, 0.38f, false, false, false};
inline constexpr TypeSpec knobZone{8.5f, 1.02f, true, false, false};
inline constexpr TypeSpec railTick{8, 0, false, false, true};
inline constexpr TypeSpec tourBody{11.5f, 0, false, false, false};
inline constexpr TypeSpec tourHead{17, 1.2f, false, true, false};
inline constexpr TypeSpec wordmark{22, 3.08f, false, true, false};
inline constexpr TypeSpec chipValue{9.5f, 0, false, false, true};
inline constexpr TypeSpec tourTitle{12.5f, 0.55f, false, true, false};
inline constexpr TypeSpec trackName{12, 0.36f, false, true, false};
}  // namespace Type

enum class Align { Left, Right, Centre };

// Whole-unit letter spacing a style applies.
float specSpacing(const TypeSpec& spec);
// The face id a style draws with, after the fallbacks (sans, then bold).
int specFace(const PanelFonts& fonts, const TypeSpec& spec);

// Draws text in a style, vertically centred on y; left starts at x, right ends at x, centre is
// centred on x. Drawn twice at the same place (the panel's look). Empty text draws nothing.
void specText(Canvas& vg, const PanelFonts& fonts, const TypeSpec& spec, float x, float y, Colour colour,
              std::string_view text, Align align);
// Advance width of the text in the style (0 when empty).
float specWidth(Canvas& vg, const PanelFonts& fonts, const TypeSpec& spec, std::string_view text);
// Greedy word wrap at spaces into lines lineH apart from the top y; returns the total height.
float specTextWrapped(Canvas& vg, const PanelFonts& fonts, const TypeSpec& spec, float x, float y, float maxW,
                      Colour colour, std::string_view text, float lineH, bool measureOnly);
// Upper-cases ASCII letters and the two-byte Latin-1 letters à..þ (except ÷); other bytes stay.
std::string upperAscii(std::string_view text);

}  // namespace qlui
