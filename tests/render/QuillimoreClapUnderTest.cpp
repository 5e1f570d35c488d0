// The CLAP module as the render tests load it: Quillimore built with a store folder and a
// region named by the test's environment, so no test touches a real user's memory or files.
// Without both names no instance is made. This module is never installed.
#include "clap/ClapModuleInfo.h"
#include "framework/MakePlug.h"
#include "plugin/Quillimore.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace quillimore {
namespace {

class QuillimoreUnderTest final : public Quillimore {
public:
    explicit QuillimoreUnderTest(const iplug::InstanceInfo& info)
        : Quillimore(info, required("QUILLIMORE_TEST_STORE"), required("QUILLIMORE_TEST_REGION"))
    {
    }

private:
    static std::string required(const char* name)
    {
        const char* value = std::getenv(name);
        if (value == nullptr || *value == 0) throw std::runtime_error("test build without test folders");
        return value;
    }
};

} // namespace

iplug::IPlugCLAP* createClapPlug(const iplug::InstanceInfo& info)
{
    return iplug::MakePlug<QuillimoreUnderTest>(info);
}

} // namespace quillimore
