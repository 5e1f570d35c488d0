// ShownTexts: the texts the panel shows for values, made the same way for the editor's frames and
// for panel states made without an instance (the picture tool's named states), so a picture
// reads exactly as the editor would.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "framework/IParam.h"
#include "framework/WDL_String.h"
#include "panel/PanelState.h"
#include "plugin/ParamId.h"

namespace qlui {

// [editor-thread] The text of parameter `index`: the framework's display text with its unit ("%"
// joins the number, any other unit follows a space), except the body's decay, shown in seconds at
// middle C. `shown` is scratch space, kept by the caller so a steady frame allocates nothing.
void parameterText(const iplug::IParam& param, int index, iplug::WDL_String& shown, std::string& out);

// [editor-thread] "dose ×0.22": the dose of body row `body` (clamped to the table).
void doseText(int32_t body, std::string& out);

// Knob positions and texts of all parameters at plain values (the parameters' own units), through
// parameters defined as the plug-in defines them. Allocates: not for the editor's frames.
void parameterTexts(std::span<const double, quillimore::kParamCount> values, PanelState& state);

}  // namespace qlui
