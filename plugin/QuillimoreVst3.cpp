// QuillimoreVst3: the VST3 module's description of its one class and its create function.
#include "editor/EditorInstall.h"
#include "framework/MakePlug.h"
#include "framework/vst3/Vst3ClassInfo.h"
#include "plugin/QuillimoreUnderTest.h"

namespace quillimore {
namespace {

iplug::IPlugVST3* createInstance(const iplug::InstanceInfo& info) {
    // Constructed one at a time under the module's construction lock.
    installEditorHooks();
    return iplug::MakePlug<ModulePlug>(info);
}

}  // namespace
}  // namespace quillimore

const iplug::Vst3ClassInfo& iplug::vst3ClassInfo() {
    static const Vst3ClassInfo info = [] {
        Vst3ClassInfo i;
        i.vendor = "VemoAudio";
        i.url = "";
        i.email = "";
        i.classIdWords[0] = 0xF2AEE70Du;
        i.classIdWords[1] = 0x00DE4F4Eu;
        i.classIdWords[2] = static_cast<uint32_t>(fourCharCode("Vemo"));
        i.classIdWords[3] = static_cast<uint32_t>(fourCharCode("Veqm"));
        i.name = "Quillimore";
        i.category = "Audio Module Class";
        i.subCategories = "Instrument|Synth";
        i.classVendor = "";
        i.version = "1.0.0";
        i.sdkVersion = "VST 3.8.1";
        i.cardinality = 0x7FFFFFFF;
        i.classFlags = 2;  // component and controller are one object
        i.create = &quillimore::createInstance;
        return i;
    }();
    return info;
}
