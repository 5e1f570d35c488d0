// Quillimore: construction, parameters, parameter-change flags, bus names and destruction.
#include "plugin/Quillimore.h"

#include <ctime>
#include <utility>

#include "mem/MemoryFile.h"

#include "plugin/ParamId.h"
#include "plugin/ParamSpec.h"
#include "plugin/PluginConfig.h"

namespace quillimore {

Quillimore::Quillimore(const iplug::InstanceInfo& info)
    : Quillimore(info, mem::defaultStoreDir(), mem::defaultRegionName()) {}

Quillimore::Quillimore(const iplug::InstanceInfo& info, std::string storeDir, std::string regionName)
    : PluginBase(info, makePluginConfig()),
      machine(std::move(storeDir), std::move(regionName)) {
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

void Quillimore::releaseMachine(uint64_t now) {
    if (!machine.isOpen()) return;  // never opened: neither the region nor memory.bin is touched
    machine.flush(now, true);
    machine.releaseSlot();
}

std::string Quillimore::memoriesFolder() const { return machine.storeDir() + "/memories"; }

void Quillimore::defineParameters() {
    for (int i = 0; i < kParamCount; ++i) {
        const ParamSpec& s = kParamSpecs[i];
        iplug::IParam* p = GetParam(i);
        const int def = static_cast<int>(s.defaultValue);
        switch (i) {
            case kBody:
                // The rows of the body table, in order: the value indexes the table.
                p->InitEnum(s.name, def, s.enumCount, s.label, 0, "",
                            {"String", "Drumhead", "Bell", "Upright high", "Mid piano", "Open pipe",
                             "Stopped pipe", "Low piano", "Bar", "Plate", "Tine"});
                continue;
            case kExciter:
                p->InitEnum(s.name, def, s.enumCount, s.label, 0, "",
                            {"Breath", "Mallet", "Bow", "Grain", "Saw", "Square"});
                continue;
            case kQuality:
                p->InitEnum(s.name, def, s.enumCount, s.label, 0, "", {"x1", "x4", "x8"});
                continue;
            case kVoices:
                p->InitInt(s.name, def, static_cast<int>(s.min), static_cast<int>(s.max), s.label);
                continue;
            default:
                break;
        }
        if (s.shape == ParamShape::kExponential) {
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
