// ClapRender: plays a MIDI timeline through one fresh instance of a loaded CLAP module and
// collects its output, block by block, as a host would.
#pragma once

#include <string>
#include <vector>

#include "tools/clap-host/ClapModuleFile.h"
#include "tools/host/MidiTimeline.h"

namespace quillimore::host {

struct ClapRenderOptions {
  double sampleRate = 48000;
  int block = 512;
  double seconds = 0;  // 0: the timeline's length plus two seconds of tail
  int buses = 1;       // 1..3 stereo output buses, chosen through the port configuration
  bool use64 = false;
};

// The same options and result as the VST3 host's render, so both modules render alike. Messages
// go in as CLAP MIDI events at their sample offsets; the host's main-thread service (timers,
// callbacks) runs about every 20 ms of wall time and a few times after the last block.
// `interleaved` gets 2 * buses channels. False (and error) when the module refuses.
bool renderClapTimeline(ClapModuleFile& module, const std::vector<qhost::TimedMidi>& timeline,
                        const ClapRenderOptions& options, std::vector<float>& interleaved,
                        std::string& error);

}  // namespace quillimore::host
