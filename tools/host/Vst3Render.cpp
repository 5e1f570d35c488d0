// Vst3Render: the block loop.
#include "tools/host/Vst3Render.h"

#include <algorithm>
#include <cmath>

#include "abi/vst3/MidiMapping.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/Vst3Instance.h"

namespace qhost {

namespace {

// One MIDI message into the block's events or parameter changes.
void deliver(Vst3Instance& inst, vst::IMidiMapping* mapping, const TimedMidi& m, int offset) {
  // The high nibble of the status picks the message kind and the low nibble the channel; for
  // example, 0x93 is a note-on on channel 3.
  const int hi = m.status >> 4;
  const int ch = m.status & 0x0F;
  int controller = -1;
  double value = 0;
  switch (hi) {
    // A note-on with velocity 0 falls through to note-off, the usual MIDI way to end a note; other
    // velocities scale by 1/127, so 127 gives 1.0.
    case 0x9:
      if (m.data2 > 0) {
        inst.events().noteOn(offset, ch, m.data1, m.data2 / 127.f);
        return;
      }
      [[fallthrough]];
    case 0x8:
      inst.events().noteOff(offset, ch, m.data1);
      return;
    case 0xA:
      inst.events().polyPressure(offset, ch, m.data1, m.data2 / 127.f);
      return;
    case 0xB:
      controller = m.data1, value = m.data2 / 127.;
      break;
    case 0xC:
      // Program change and channel pressure carry their value in data1, not data2, and go to the
      // controller numbers VST3 reserves for them.
      controller = vst::kCtrlProgramChange, value = m.data1 / 127.;
      break;
    case 0xD:
      controller = vst::kAfterTouch, value = m.data1 / 127.;
      break;
    case 0xE:
      // Pitch bend joins data2 (high seven bits) and data1 (low seven) into 0..16383; the centre,
      // data2 64 and data1 0, gives 8192/16383, about 0.50003.
      controller = vst::kPitchBend, value = ((m.data2 << 7) | m.data1) / 16383.;
      break;
    default:
      return;
  }
  // A controller-type message becomes a parameter change only when the plug-in maps that
  // controller on bus 0 for this channel; with no mapping or no match it is dropped.
  vst::ParamID id = 0;
  if (mapping && mapping->getMidiControllerAssignment(0, static_cast<vst::int16>(ch), static_cast<vst::int16>(controller), id) ==
                     vst::kResultTrue) {
    inst.parameterChanges().add(id, offset, value);
  }
}

}  // namespace

bool renderTimeline(Vst3Module& module, const std::vector<TimedMidi>& timeline, const RenderOptions& options,
                    std::vector<float>& interleaved, std::string& error) {
  interleaved.clear();
  if (module.classes().empty()) {
    error = "the module offers no class";
    return false;
  }
  // Block size and bus count are held to working ranges before any call reaches the plug-in.
  const int block = std::clamp(options.block, 1, 65536);
  const int buses = std::clamp(options.buses, 1, Vst3Instance::kMaxBuses);
  HostApplication app("quillimore-host");
  auto inst = Vst3Instance::create(module, 0, error);
  if (!inst || !inst->initialize(&app)) {
    if (error.empty()) error = "initialize failed";
    return false;
  }
  if (!inst->useOutputBuses(buses)) {
    error = "the plug-in refuses " + std::to_string(buses) + " output buses";
    return false;
  }
  // Frames for one full block are reserved before setup and start; no process call below asks for
  // more than block frames.
  inst->reserveFrames(block);
  if (!inst->setup(options.sampleRate, block, options.use64) || !inst->start()) {
    error = "the plug-in refuses the processing set-up";
    return false;
  }
  void* obj = nullptr;
  vst::IMidiMapping* mapping = nullptr;
  // The MIDI mapping is optional. A successful query adds a reference, which both exits of the
  // block loop below release.
  if (inst->controller()->queryInterface(vst::IMidiMapping::iid.bytes, &obj) == vst::kResultOk) {
    mapping = static_cast<vst::IMidiMapping*>(obj);
  }
  // With no length given, the render covers the timeline plus two seconds of tail. For example,
  // 1.5 s in total at 44100 Hz gives 66150 frames: 129 blocks of 512 and a last block of 102.
  const double seconds = options.seconds > 0 ? options.seconds : timelineLength(timeline) + 2.0;
  const long total = static_cast<long>(std::ceil(seconds * options.sampleRate));
  const int channels = 2 * buses;
  interleaved.reserve(static_cast<size_t>(total) * channels);
  size_t next = 0;
  for (long pos = 0; pos < total; pos += block) {
    const int n = static_cast<int>(std::min<long>(block, total - pos));
    // Each event goes into the block that holds its frame, at offset frame minus block start. The
    // loop stops at the first event past the block, so the timeline must be in time order. An
    // event timed before the current block lands at offset 0.
    while (next < timeline.size()) {
      const long at = static_cast<long>(std::floor(timeline[next].seconds * options.sampleRate));
      if (at >= pos + n) break;
      deliver(*inst, mapping, timeline[next], static_cast<int>(std::max<long>(0, at - pos)));
      ++next;
    }
    if (inst->process(n) != vst::kResultOk) {
      error = "process failed";
      if (mapping) mapping->release();
      return false;
    }
    // Output is interleaved frame by frame. Channel c reads bus c / 2, side c % 2, so c = 3 is bus
    // 1, side 1.
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) interleaved.push_back(static_cast<float>(inst->out(c / 2, c % 2, i)));
  }
  if (mapping) mapping->release();
  inst->stop();
  return true;
}

}  // namespace qhost
