// ModuleRender: a sequence played through a plug-in module loaded the way a host loads it, a
// VST3 bundle or a CLAP file, chosen by the path's ending.
#pragma once

#include "tools/render-common/MidiSequence.h"
#include "tools/render/RenderJob.h"

#include <string>

namespace quillimore::render {

enum class ModuleFormat { kUnknown, kVst3, kClap };

// ".vst3" (a trailing slash allowed, as shells complete folders) or ".clap", in any case.
ModuleFormat moduleFormatOf(const std::string& path);

// Loads the module, makes one instance of its first instrument with one stereo output, plays
// `sequence` into it and hands the first output to `sink`. Every message kind reaches the
// instrument: VST3 notes and poly pressure as events, controllers, program changes, channel
// pressure and pitch bend through the module's MIDI mapping (dropped when it maps none); CLAP
// as MIDI events. The module's idle tick runs on this thread between calls, about every 20 ms.
// [main-thread] The calling thread acts as the host's main and audio thread in turn.
RenderResult renderThroughModule(const std::string& path, const MidiSequence& sequence, const RenderSpec& spec,
                                 AudioSink& sink);

// The two formats' paths; renderThroughModule picks one.
RenderResult renderThroughVst3(const std::string& bundlePath, const MidiSequence& sequence, const RenderSpec& spec,
                               AudioSink& sink);
RenderResult renderThroughClap(const std::string& modulePath, const MidiSequence& sequence, const RenderSpec& spec,
                               AudioSink& sink);

} // namespace quillimore::render
