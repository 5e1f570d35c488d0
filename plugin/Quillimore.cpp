// Quillimore: construction, parameters, parameter-change flags, bus names and destruction.
#include "plugin/Quillimore.h"

#include <ctime>

#include "plugin/ParamId.h"
#include "plugin/ParamSpec.h"
#include "plugin/PluginConfig.h"

namespace quillimore {

Quillimore::Quillimore(const iplug::InstanceInfo& info)
    : PluginBase(info, makePluginConfig()),
      machine(mem::defaultStoreDir()) {
    SetEditorSize(editorWidth.load(), editorHeight.load());
    defineParameters();
    // Opened last, with every member in place: a failed open is no error, the idle tick retries
    // and the instrument plays with the sealed copy alone meanwhile.
    machine.open(static_cast<uint64_t>(std::time(nullptr)));
}

Quillimore::~Quillimore() {
    SetEditorSize(editorWidth.load(), editorHeight.load());
    releaseMachine(static_cast<uint64_t>(std::time(nullptr)));
}

void Quillimore::defineParameters() {
    for (int i = 0; i < kParamCount; ++i) {
        const ParamSpec& s = kParamSpecs[i];
        iplug::IParam* p = GetParam(i);
        if (i == kVoices) {
            p->InitInt(s.name, static_cast<int>(s.defaultValue), static_cast<int>(s.min),
                       static_cast<int>(s.max), s.label);
        } else if (s.shape == ParamShape::kEnum) {
            p->InitEnum(s.name, static_cast<int>(s.defaultValue), paramEnumTexts(i), s.label);
        } else if (s.shape == ParamShape::kExponential) {
            p->InitDouble(s.name, s.defaultValue, s.min, s.max, s.step, s.label, 0, "",
                          iplug::IParam::ShapeExp());
        } else {
            p->InitDouble(s.name, s.defaultValue, s.min, s.max, s.step, s.label);
        }
    }
}

double Quillimore::paramValue(int idx) const noexcept { return GetParam(idx)->Value(); }

void Quillimore::OnParamChange(int paramIdx, iplug::EParamSource source, int) {
    const bool fromUser = source == iplug::kHost || source == iplug::kUI;
    if ((paramIdx == kForget || paramIdx == kEngrave) && fromUser) {
        memSettingsDirty.exchange(true);
    } else if (paramIdx == kSource) {
        // Even steps only: an odd generation means a sealed-copy write is under way.
        generation.fetch_add(2);
    }
}

void Quillimore::GetBusName(iplug::ERoute direction, int busIdx, int nBuses, WDL_String& name) const {
    static constexpr const char* kNames[] = {"Main", "Bare", "Wear"};
    if (direction == iplug::kOutput && nBuses > 1 && busIdx >= 0 && busIdx < 3) {
        name.Set(kNames[busIdx]);
        return;
    }
    PluginBase::GetBusName(direction, busIdx, nBuses, name);
}

}  // namespace quillimore
