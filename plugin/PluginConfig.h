// PluginConfig: the configuration record the plug-in hands its framework base.
#pragma once

#include "framework/Config.h"

namespace quillimore {

// [main-thread] built before any member of the plug-in exists.
iplug::Config makePluginConfig();

}  // namespace quillimore
