// ClapRender: plays a MIDI timeline through one fresh instance of a loaded CLAP module and
// collects its output, block by block, as a host would.
#pragma once

#include <string>
#include <vector>

#include "tools/clap-host/ClapModuleFile.h"
#include "tools/host/MidiTimeline.h"
#include "tools/host/Vst3Render.h"

namespace quillimore::host {

// Same options and result as the VST3 render (qhost::RenderOptions: rate, block, seconds,
// buses 1..3 chosen through the audio-ports configuration, 64-bit or 32-bit buffers). Messages
// go in as CLAP MIDI events at their sample offsets; the host's main-thread service (timers,
// callbacks) runs about every 20 ms of wall time and a few times after the last block.
// `interleaved` gets 2 * buses channels. False (and error) when the module refuses.
bool renderClapTimeline(ClapModuleFile& module, const std::vector<qhost::TimedMidi>& timeline,
                        const qhost::RenderOptions& options, std::vector<float>& interleaved,
                        std::string& error);

}  // namespace quillimore::host
