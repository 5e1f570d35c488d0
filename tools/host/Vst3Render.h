// Vst3Render: plays a MIDI timeline through one fresh instance of a loaded VST3 module and
// collects its output, block by block, as a host would.
#pragma once

#include <string>
#include <vector>

#include "tools/host/MidiTimeline.h"
#include "tools/host/RenderOptions.h"
#include "tools/host/vst3/Vst3Module.h"

namespace qhost {

// Notes and poly pressure become note events; controllers, channel pressure, program changes
// and pitch bend go through the plug-in's MIDI mapping (dropped when it maps none).
// `interleaved` gets 2 * buses channels. False (and error) when the module refuses.
bool renderTimeline(Vst3Module& module, const std::vector<TimedMidi>& timeline, const RenderOptions& options,
                    std::vector<float>& interleaved, std::string& error);

}  // namespace qhost
