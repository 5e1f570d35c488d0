// Quillimore's instances for the CLAP module: built through the framework's MakePlug.
#include "clap/ClapModuleInfo.h"
#include "framework/MakePlug.h"
#include "plugin/Quillimore.h"

namespace quillimore {

iplug::IPlugCLAP* createClapPlug(const iplug::InstanceInfo& info) {
  return iplug::MakePlug<Quillimore>(info);
}

}  // namespace quillimore
