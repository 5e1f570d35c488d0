// QuillimoreUI: the panel state of one frame, built from the plug-in and the editor's own state.
//
// For now a frame shows the plug-in's current parameter values and preset name over the panel
// record's defaults; the memory view, the hint language and the info line come later.
#include <cstring>

#include "editor/QuillimoreUI.h"
#include "plugin/ParamId.h"
#include "plugin/Quillimore.h"

namespace quillimore {

void QuillimoreUI::buildState(qlui::PanelState& state) {
    if (plugin == nullptr) return;
    Quillimore& p = *plugin;
    for (int i = 0; i < kParamCount; ++i) {
        const iplug::IParam* param = p.GetParam(i);
        if (param == nullptr) continue;
        state.paramNorm[static_cast<size_t>(i)] = static_cast<float>(param->GetNormalized());
        WDL_String text;
        param->GetDisplay(text);
        std::string shown = text.Get();
        const char* label = param->GetLabel();
        if (std::strcmp(label, "%") == 0) {
            shown += label;
        } else if (*label != 0) {
            shown += ' ';
            shown += label;
        }
        state.paramText[static_cast<size_t>(i)] = std::move(shown);
    }
    if (const iplug::IParam* body = p.GetParam(kBody)) {
        int b = static_cast<int>(body->Value());
        state.body = b < 0 ? 0 : (b > 10 ? 10 : b);
    }
    if (const iplug::IParam* exciter = p.GetParam(kExciter)) state.exciter = static_cast<int32_t>(exciter->Value());
    if (const iplug::IParam* quality = p.GetParam(kQuality)) state.quality = static_cast<int32_t>(quality->Value());
    state.hearBare = p.hearBare.load();
    state.pressureSource = p.pressureSource.load();
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        state.presetName = p.presetName;
    }
    state.hoverCtrl = hoverCtrl;
    state.hoverIndex = hoverIndex;
}

}  // namespace quillimore
