// What each CLAP module supplies to the shared entry: its descriptor texts and how to build
// one instance of its plug-in class.
#pragma once

#include "framework/InstanceInfo.h"

namespace iplug {
class IPlugCLAP;
}

namespace quillimore {

// Constants of the module; the descriptor points at them and never copies.
struct ClapPluginTexts {
  const char* id;  // reverse-domain text
  const char* name;
  const char* vendor;
  const char* url;
  const char* manualUrl;
  const char* supportUrl;
  const char* version;
  const char* description;
  const char* const* features;  // null-terminated
};

// Both defined once per module, next to the plug-in class it builds.
const ClapPluginTexts& clapPluginTexts();
// [main-thread] Builds one instance through the framework's MakePlug (module construction lock
// held). May throw; the entry catches.
iplug::IPlugCLAP* createClapPlug(const iplug::InstanceInfo& info);

}  // namespace quillimore
