// quillimore-clap-host: loads a .clap module as a host does; lists its plug-in, or renders the demo
// phrase or a Standard MIDI File through it into a WAV file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "tools/clap-host/ClapRender.h"
#include "tools/host/MidiTimeline.h"
#include "tools/host/WavWriter.h"

namespace {

using quillimore::host::ClapInstance;
using quillimore::host::ClapModuleFile;

int usage() {
  std::fprintf(stderr,
               "usage: quillimore-clap-host scan <module.clap> [--instance]\n"
               "       quillimore-clap-host render <module.clap> --out <file.wav> [--midi <file.mid>]\n"
               "              [--seconds S] [--rate HZ] [--block N] [--buses 1..3] [--64]\n");
  return 2;
}

const char* orNull(const char* s) { return s != nullptr ? s : "(null)"; }

// Without `instance` nothing is created: an instance of a real instrument opens its machine
// memory and user files, which a scan must leave alone.
int scan(ClapModuleFile& module, bool instance) {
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
    if (!instance) continue;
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
  if (command == "scan") {
    if (argc > 4 || (argc == 4 && std::strcmp(argv[3], "--instance") != 0)) return usage();
    return scan(*module, argc == 4);
  }
  if (command != "render") return usage();
  std::string out, midi;
  quillimore::host::ClapRenderOptions options;
  for (int i = 3; i < argc; ++i) {
    const std::string key = argv[i];
    const bool hasValue = i + 1 < argc;
    if (key == "--64") options.use64 = true;
    else if (key == "--out" && hasValue) out = argv[++i];
    else if (key == "--midi" && hasValue) midi = argv[++i];
    else if (key == "--seconds" && hasValue) options.seconds = std::atof(argv[++i]);
    else if (key == "--rate" && hasValue) options.sampleRate = std::atof(argv[++i]);
    else if (key == "--block" && hasValue) options.block = std::atoi(argv[++i]);
    else if (key == "--buses" && hasValue) options.buses = std::atoi(argv[++i]);
    else return usage();
  }
  if (out.empty() || !(options.seconds >= 0) || options.seconds > 3600 ||
      !(options.sampleRate >= 8000) || options.sampleRate > 768000 || options.block < 1 ||
      options.block > 65536 || options.buses < 1 || options.buses > 3)
    return usage();
  std::vector<qhost::TimedMidi> timeline = qhost::demoTimeline();
  if (!midi.empty() && !qhost::readMidiFile(midi, timeline, error)) {
    std::fprintf(stderr, "cannot read %s: %s\n", midi.c_str(), error.c_str());
    return 1;
  }
  std::vector<float> audio;
  if (!quillimore::host::renderClapTimeline(*module, timeline, options, audio, error)) {
    std::fprintf(stderr, "render failed: %s\n", error.c_str());
    return 1;
  }
  if (!qhost::writeWavFloat(out, audio, 2 * options.buses, static_cast<int>(options.sampleRate))) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
