// Quillimore's instances for the CLAP module: built through the framework's MakePlug.
#include "clap/ClapModuleInfo.h"
#include "editor/EditorInstall.h"
#include "framework/MakePlug.h"
#include "plugin/QuillimoreUnderTest.h"

namespace quillimore {

iplug::IPlugCLAP* createClapPlug(const iplug::InstanceInfo& info) {
  // Constructed one at a time under the module's construction lock.
  installEditorHooks();
  return iplug::MakePlug<ModulePlug>(info);
}

}  // namespace quillimore
