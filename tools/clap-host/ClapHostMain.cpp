// quillimore-clap-host: scans a .clap module, or renders a short phrase through it to a WAV file.
#include <sndfile.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"

namespace {

using quillimore::host::ClapEventList;
using quillimore::host::ClapInstance;
using quillimore::host::ClapModuleFile;

int usage() {
  std::fprintf(stderr,
               "usage: quillimore-clap-host scan <module.clap>\n"
               "       quillimore-clap-host render <module.clap> --out <file.wav>\n"
               "              [--seconds N] [--rate HZ] [--block FRAMES] [--config 0|1|2]\n");
  return 2;
}

const char* orNull(const char* s) { return s != nullptr ? s : "(null)"; }

int scan(ClapModuleFile& module) {
  const clap_plugin_factory* f = module.factory();
  if (f == nullptr) {
    std::fprintf(stderr, "no plug-in factory\n");
    return 1;
  }
  const clap_version v = module.entry().clap_version;
  std::printf("module %s (CLAP %u.%u.%u)\n", module.path().c_str(), v.major, v.minor, v.revision);
  const std::uint32_t count = f->get_plugin_count(f);
  for (std::uint32_t i = 0; i < count; ++i) {
    const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, i);
    if (d == nullptr) continue;
    std::printf("plug-in %u\n  id: %s\n  name: %s\n  vendor: %s\n  version: %s\n"
                "  description: %s\n  features:",
                i, orNull(d->id), orNull(d->name), orNull(d->vendor), orNull(d->version),
                orNull(d->description));
    for (const char* const* ft = d->features; ft != nullptr && *ft != nullptr; ++ft)
      std::printf(" %s", *ft);
    std::printf("\n");
    auto inst = ClapInstance::create(f, d->id);
    if (!inst || !inst->init()) {
      std::printf("  (could not create an instance)\n");
      continue;
    }
    for (std::uint32_t p = 0; p < inst->paramCount(); ++p) {
      const auto info = inst->paramInfo(p);
      if (!info) continue;
      const auto text = inst->valueToText(info->id, info->default_value);
      std::printf("  param %u %-12s %g .. %g, default %g (%s), flags 0x%x\n", info->id, info->name,
                  info->min_value, info->max_value, info->default_value,
                  text ? text->c_str() : "?", info->flags);
    }
    const auto* cfg = inst->extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    for (std::uint32_t c = 0; cfg != nullptr && c < cfg->count(inst->plugin()); ++c) {
      clap_audio_ports_config pc{};
      if (cfg->get(inst->plugin(), c, &pc))
        std::printf("  port configuration %u: %s (%u outputs)\n", pc.id, pc.name,
                    pc.output_port_count);
    }
  }
  return 0;
}

// A short phrase: an arpeggio rising over two octaves, then a held chord.
struct Note {
  double start, length;
  int key;
  double velocity;
};

std::vector<Note> demoPhrase(double seconds) {
  std::vector<Note> notes;
  const int keys[] = {48, 55, 60, 64, 67, 72, 76, 79};
  double t = 0.1;
  for (int round = 0; t < seconds * 0.6; ++round) {
    for (int k : keys) {
      notes.push_back({t, 0.35, k + (round % 2) * 2, 0.55 + 0.05 * (k % 5)});
      t += 0.25;
    }
  }
  for (int k : {48, 60, 64, 67}) notes.push_back({t, seconds - t - 0.8, k, 0.7});
  return notes;
}

int render(ClapModuleFile& module, const std::string& out, double seconds, double rate,
           std::uint32_t block, std::uint32_t config) {
  const clap_plugin_factory* f = module.factory();
  const clap_plugin_descriptor* d = f != nullptr ? f->get_plugin_descriptor(f, 0) : nullptr;
  if (d == nullptr) {
    std::fprintf(stderr, "no plug-in in the module\n");
    return 1;
  }
  auto inst = ClapInstance::create(f, d->id);
  if (!inst || !inst->init()) {
    std::fprintf(stderr, "could not create %s\n", orNull(d->id));
    return 1;
  }
  const auto* cfg = inst->extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  if (config != 0 && (cfg == nullptr || !cfg->select(inst->plugin(), config))) {
    std::fprintf(stderr, "port configuration %u not available\n", config);
    return 1;
  }
  if (!inst->activate(rate, 1, block) || !inst->startProcessing()) {
    std::fprintf(stderr, "activation failed\n");
    return 1;
  }
  const std::uint64_t total = static_cast<std::uint64_t>(seconds * rate);
  SF_INFO info{};
  info.samplerate = static_cast<int>(rate);
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
  SNDFILE* file = sf_open(out.c_str(), SFM_WRITE, &info);
  if (file == nullptr) {
    std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), sf_strerror(nullptr));
    return 1;
  }
  const std::vector<Note> notes = demoPhrase(seconds);
  std::vector<double> interleaved;
  ClapEventList events;
  auto lastTick = std::chrono::steady_clock::now();
  for (std::uint64_t done = 0; done < total;) {
    const std::uint32_t n = static_cast<std::uint32_t>(std::min<std::uint64_t>(block, total - done));
    const double t0 = done / rate, t1 = (done + n) / rate;
    events.clear();
    for (const Note& note : notes) {
      if (note.start >= t0 && note.start < t1)
        events.noteOn(static_cast<std::uint32_t>((note.start - t0) * rate), note.key, note.velocity);
    }
    for (const Note& note : notes) {
      const double end = note.start + note.length;
      if (end >= t0 && end < t1)
        events.noteOff(static_cast<std::uint32_t>((end - t0) * rate), note.key);
    }
    inst->process(n, events);
    const std::vector<double> left = inst->output(0, 0), right = inst->output(0, 1);
    interleaved.resize(2 * static_cast<std::size_t>(n));
    for (std::uint32_t i = 0; i < n; ++i) {
      interleaved[2 * i] = left[i];
      interleaved[2 * i + 1] = right[i];
    }
    sf_writef_double(file, interleaved.data(), n);
    done += n;
    // The host's main-thread service: timers about every 20 ms of wall time.
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTick >= std::chrono::milliseconds(20)) {
      inst->fireTimers();
      inst->pumpMainThread();
      lastTick = now;
    }
  }
  sf_close(file);
  // A few more ticks, so what was played reaches the instrument's idle work.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    inst->fireTimers();
    inst->pumpMainThread();
  }
  std::printf("rendered %.1f s through %s to %s\n", seconds, orNull(d->name), out.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  std::string error;
  auto module = ClapModuleFile::load(argv[2], &error);
  if (!module) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  if (!module->init()) {
    std::fprintf(stderr, "the module's init failed\n");
    return 1;
  }
  if (command == "scan") return scan(*module);
  if (command != "render") return usage();
  std::string out;
  double seconds = 8.0, rate = 48000.0;
  std::uint32_t block = 512, config = 0;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    const char* value = argv[i + 1];
    if (key == "--out") out = value;
    else if (key == "--seconds") seconds = std::atof(value);
    else if (key == "--rate") rate = std::atof(value);
    else if (key == "--block") block = static_cast<std::uint32_t>(std::atoi(value));
    else if (key == "--config") config = static_cast<std::uint32_t>(std::atoi(value));
    else return usage();
  }
  if (out.empty() || !(seconds > 0.0) || seconds > 3600.0 || !(rate >= 8000.0) ||
      rate > 768000.0 || block == 0 || block > 65536)
    return usage();
  return render(*module, out, seconds, rate, block, config);
}
