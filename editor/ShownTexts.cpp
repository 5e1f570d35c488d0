// ShownTexts: parameter and dose texts.
#include "editor/ShownTexts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "dsp/Body.h"
#include "plugin/ParamDefinition.h"

namespace qlui {

void parameterText(const iplug::IParam& param, int index, iplug::WDL_String& shown, std::string& out) {
    if (index == quillimore::kBodyDecay) {
        char buffer[24];
        // Decay's plain value times 2.2 over 261.63 gives seconds, so a value of 261.63 reads "2.2
        // s".
        const int n = std::snprintf(buffer, sizeof buffer, "%.1f s", param.Value() * 2.2 / 261.63);
        // snprintf returns the untruncated length, so n is capped at what the buffer holds; a
        // negative return leaves the text empty.
        out.assign(buffer, n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof buffer - 1));
        return;
    }
    param.GetDisplay(shown);
    out.assign(shown.Get());
    const char* label = param.GetLabel();
    // A "%" unit joins the number with no space, as in "50%"; any other non-empty unit follows a
    // space.
    if (std::strcmp(label, "%") == 0) {
        out.append(label);
    } else if (*label != 0) {
        out.push_back(' ');
        out.append(label);
    }
}

void doseText(int32_t body, std::string& out) {
    const auto& bodies = quillimore::dsp::bodies();
    // An out-of-range body reads the nearest table row.
    const auto row = static_cast<size_t>(std::clamp(body, 0, quillimore::dsp::kBodyCount - 1));
    char buffer[24];
    const int n = std::snprintf(buffer, sizeof buffer, "dose \xC3\x97%.2f", bodies[row].dose);
    out.assign(buffer, n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

void parameterTexts(std::span<const double, quillimore::kParamCount> values, PanelState& state) {
    iplug::WDL_String shown;
    for (int i = 0; i < quillimore::kParamCount; ++i) {
        // Each index gets a new parameter, defined as the plug-in defines it and set to its plain
        // value before its position and text are read.
        iplug::IParam param;
        quillimore::defineParam(param, i);
        param.Set(values[static_cast<size_t>(i)]);
        state.paramNorm[static_cast<size_t>(i)] = static_cast<float>(std::clamp(param.GetNormalized(), 0.0, 1.0));
        parameterText(param, i, shown, state.paramText[static_cast<size_t>(i)]);
    }
}

}  // namespace qlui
