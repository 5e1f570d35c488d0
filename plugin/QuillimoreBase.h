// QuillimoreBase: the framework base the plug-in class derives from in the target being built.
#pragma once

// The same plug-in sources are compiled once per module; the target defines which base applies.
// The format-neutral base serves the unit tests and the benchmarks, which drive the class
// directly without a host.
#if defined(QUILLIMORE_VST3)
#include "framework/vst3/IPlugVST3.h"
namespace quillimore {
using QuillimoreBase = iplug::IPlugVST3;
}
#elif defined(QUILLIMORE_CLAP)
#include "framework/clap/IPlugCLAP.h"
namespace quillimore {
using QuillimoreBase = iplug::IPlugCLAP;
}
#elif defined(QUILLIMORE_NEUTRAL_BASE)
#include "framework/PluginBase.h"
namespace quillimore {
using QuillimoreBase = iplug::PluginBase;
}
#else
#error "define QUILLIMORE_VST3, QUILLIMORE_CLAP or QUILLIMORE_NEUTRAL_BASE for this target"
#endif
