// Quillimore's instances for the CLAP module: built through the framework's MakePlug.
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "clap/ClapModuleInfo.h"
#include "framework/MakePlug.h"
#include "plugin/Quillimore.h"

namespace quillimore {

namespace {

#if defined(QUILLIMORE_TEST_HOOKS)
// Only in the test build of the module, which is never installed: the tests name a temporary
// store folder and a region of their own, so no test touches a real user's memory or files.
// Without both names no instance is made.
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

}  // namespace

iplug::IPlugCLAP* createClapPlug(const iplug::InstanceInfo& info) {
  // Constructed one at a time under the module's construction lock.
  return iplug::MakePlug<ModulePlug>(info);
}

}  // namespace quillimore
