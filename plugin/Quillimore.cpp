// Quillimore: construction, parameters, parameter-change flags, bus names and destruction.
#include "plugin/Quillimore.h"

#include <ctime>
#include <utility>

#include "mem/MemoryFile.h"

#include "plugin/ParamId.h"
#include "plugin/ParamDefinition.h"
#include "plugin/PluginConfig.h"

namespace quillimore {

Quillimore::Quillimore(const iplug::InstanceInfo& info)
    : Quillimore(info, mem::defaultStoreDir(), mem::defaultRegionPath()) {}

Quillimore::Quillimore(const iplug::InstanceInfo& info, std::string storeDir, std::string regionName)
    : QuillimoreBase(info, makePluginConfig()),
      machine(std::move(storeDir), std::move(regionName)) {
    SetEditorSize(editorWidth.load(), editorHeight.load());
    defineParameters();
    // Opened last, with every member in place: a failed open is no error, the idle tick retries
    // and the instrument plays with the sealed copy alone meanwhile.
    machine.open(static_cast<uint64_t>(std::time(nullptr)));
    copyMemoryForAudio();
    captureStateBeside(stateBesideSeen);
}

Quillimore::~Quillimore() {
    closeEditor();  // the editor's thread ends before the memory is written and released
    releaseMachine(static_cast<uint64_t>(std::time(nullptr)));
}

void Quillimore::releaseMachine(uint64_t now) {
    if (!machine.isOpen()) return;  // never opened: neither the region nor memory.bin is touched
    machine.flush(now, true);
    machine.releaseSlot();
}

std::string Quillimore::memoriesFolder() const { return machine.storeDir() + "/memories"; }

void Quillimore::defineParameters() {
    for (int i = 0; i < kParamCount; ++i) defineParam(*GetParam(i), i);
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
    QuillimoreBase::GetBusName(direction, busIdx, nBuses, name);
}

}  // namespace quillimore
