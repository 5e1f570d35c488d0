// ClapRender: plays a MIDI timeline through one fresh instance of a loaded CLAP module.
#include "tools/clap-host/ClapRender.h"

#include <chrono>
#include <cmath>
#include <thread>

#include "tools/clap-host/ClapInstance.h"

namespace quillimore::host {

bool renderClapTimeline(ClapModuleFile& module, const std::vector<qhost::TimedMidi>& timeline,
                        const ClapRenderOptions& options, std::vector<float>& interleaved,
                        std::string& error) {
  const clap_plugin_factory* f = module.factory();
  // Only the factory's first descriptor is rendered; when get_factory returns null or the factory
  // lists no plug-in, the render stops here.
  const clap_plugin_descriptor* d = f != nullptr ? f->get_plugin_descriptor(f, 0) : nullptr;
  if (d == nullptr) {
    error = "no plug-in in the module (was init called?)";
    return false;
  }
  ClapHostOptions hostOptions;
  hostOptions.use64 = options.use64;
  auto inst = ClapInstance::create(f, d->id, hostOptions);
  if (!inst || !inst->init()) {
    error = "the module did not create its plug-in";
    return false;
  }
  const auto* cfg = inst->extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  // Configuration ids are buses minus one: with 3 buses config 2 is selected; with 1 bus nothing
  // is selected and the plug-in's default ports stay.
  const clap_id config = static_cast<clap_id>(options.buses - 1);
  if (config != 0 && (cfg == nullptr || !cfg->select(inst->plugin(), config))) {
    error = "the plug-in offers no configuration with that many buses";
    return false;
  }
  const auto block = static_cast<std::uint32_t>(options.block);
  // The block size is the maximum frame count and 1 the minimum, since the last block may be
  // shorter.
  if (!inst->activate(options.sampleRate, 1, block) || !inst->startProcessing()) {
    error = "activation failed";
    return false;
  }
  // Buses beyond what the plug-in offers stay silent in the result.
  const std::uint32_t ports = std::min<std::uint32_t>(inst->outputPortCount(), options.buses);
  const double seconds =
      options.seconds > 0 ? options.seconds : qhost::timelineLength(timeline) + 2.0;
  // 1.5 s at 48000 Hz gives 72000 frames; with 2 buses that is 4 channels and 288000 zeroed
  // floats.
  const long total = static_cast<long>(std::ceil(seconds * options.sampleRate));
  const int channels = 2 * options.buses;
  interleaved.assign(static_cast<std::size_t>(total) * channels, 0.f);

  ClapEventList events;
  std::size_t next = 0;
  auto lastService = std::chrono::steady_clock::now();
  for (long done = 0; done < total;) {
    const auto n = static_cast<std::uint32_t>(std::min<long>(block, total - done));
    events.clear();
    // Events are taken in timeline order and stop at the first one beyond this block: an event at
    // 0.02 s (frame 960) with 512-frame blocks waits through the first block and goes in the
    // second at offset 448.
    while (next < timeline.size()) {
      const long at = static_cast<long>(std::floor(timeline[next].seconds * options.sampleRate));
      if (at >= done + n) break;
      const qhost::TimedMidi& m = timeline[next++];
      // An event timed before the block start, a negative time for one, goes in at offset 0.
      events.midi(static_cast<std::uint32_t>(std::max(0L, at - done)), m.status, m.data1, m.data2);
    }
    if (inst->process(n, events) == CLAP_PROCESS_ERROR) {
      error = "process failed";
      return false;
    }
    // Only channels 0 and 1 of each port are copied, to column 2 * port + ch.
    for (std::uint32_t port = 0; port < ports; ++port) {
      for (std::uint32_t ch = 0; ch < 2; ++ch) {
        const std::vector<double> out = inst->output(port, ch);
        const std::size_t column = 2 * port + ch;
        for (std::uint32_t i = 0; i < n && i < out.size(); ++i)
          interleaved[(static_cast<std::size_t>(done) + i) * channels + column] =
              static_cast<float>(out[i]);
      }
    }
    done += n;
    const auto now = std::chrono::steady_clock::now();
    // Service follows wall time, not rendered time, so a fast render may run many blocks between
    // turns.
    if (now - lastService >= std::chrono::milliseconds(20)) {
      inst->fireTimers();
      inst->pumpMainThread();
      lastService = now;
    }
  }
  // A few more main-thread turns, so what was played reaches the instrument's idle work.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    inst->fireTimers();
    inst->pumpMainThread();
  }
  return true;
}

}  // namespace quillimore::host
