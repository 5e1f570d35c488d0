// What each CLAP module supplies to the shared entry: its descriptor texts and how to build
// one instance of its plug-in class.
#pragma once

#include "abi/clap/Plugin.h"
#include "framework/InstanceInfo.h"

namespace iplug {
class IPlugCLAP;
}

namespace quillimore {


// Both defined once per module, next to the plug-in class it builds.
// The module's descriptor: its texts are constants the entry's descriptor points at.
const clap_plugin_descriptor& clapPluginDescriptor();
// [main-thread] Builds one instance through the framework's MakePlug (module construction lock
// held). May throw; the entry catches.
iplug::IPlugCLAP* createClapPlug(const iplug::InstanceInfo& info);

}  // namespace quillimore
