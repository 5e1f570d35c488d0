// QuillimoreVst3: the VST3 module's description of its one class and its create function.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "framework/MakePlug.h"
#include "framework/vst3/Vst3ClassInfo.h"
#include "plugin/Quillimore.h"

namespace quillimore {
namespace {

#if defined(QUILLIMORE_TEST_HOOKS)
// Only in the test build of the module, which is never installed: the tests name a temporary
// store folder and a region of their own, so no test touches a real user's memory or files.
// Without both names the instance is not made at all.
class QuillimoreUnderTest final : public Quillimore {
public:
    explicit QuillimoreUnderTest(const iplug::InstanceInfo& info)
        : Quillimore(info, required("QUILLIMORE_TEST_STORE"), required("QUILLIMORE_TEST_REGION")) {}

private:
    static std::string required(const char* name) {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == 0) throw std::runtime_error("test build without test folders");
        return value;
    }
};
using ModulePlug = QuillimoreUnderTest;
#else
using ModulePlug = Quillimore;
#endif

iplug::IPlugVST3* createInstance(const iplug::InstanceInfo& info) {
    // Constructed one at a time under the module's construction lock.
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
