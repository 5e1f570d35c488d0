// PluginBase: the framework base the plug-in class derives from in the module being built.
#pragma once

// The same plug-in sources are compiled once per module; the module's target defines which.
#if defined(QUILLIMORE_VST3)
#include "framework/IPlugVST3.h"
namespace quillimore {
using PluginBase = iplug::IPlugVST3;
}
#elif defined(QUILLIMORE_CLAP)
#include "framework/IPlugCLAP.h"
namespace quillimore {
using PluginBase = iplug::IPlugCLAP;
}
#else
#error "define QUILLIMORE_VST3 or QUILLIMORE_CLAP for the module being built"
#endif
