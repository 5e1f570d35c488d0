// quillimore-host: loads a VST3 bundle as a host does; lists its classes, or renders the demo
// phrase or a Standard MIDI File through it into a WAV file.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/host/MidiTimeline.h"
#include "tools/host/vst3/Vst3Module.h"
#include "tools/host/Vst3Render.h"
#include "tools/host/WavWriter.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: quillimore-host scan <bundle.vst3>\n"
               "       quillimore-host render <bundle.vst3> --out <file.wav> [--midi <file.mid>] [--seconds S]\n"
               "                       [--rate HZ] [--block N] [--buses 1..3] [--64]\n");
  return 2;
}

int scan(const std::string& bundle) {
  std::string error;
  auto module = qhost::Vst3Module::load(bundle, error);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %s\n", bundle.c_str(), error.c_str());
    return 1;
  }
  std::printf("vendor: %s\n", module->factoryInfo().vendor);
  for (const auto& c : module->classes()) {
    std::printf("class %s\n  name: %s\n  category: %s\n  sub-categories: %s\n  version: %s\n  sdk: %s\n", c.cidHex.c_str(),
                c.name.c_str(), c.category.c_str(), c.subCategories.c_str(), c.version.c_str(), c.sdkVersion.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const std::string bundle = argv[2];
  if (command == "scan") return scan(bundle);
  if (command != "render") return usage();
  std::string out, midi;
  qhost::RenderOptions options;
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
  if (out.empty() || options.seconds < 0 || options.seconds > 3600 || options.sampleRate < 8000 ||
      options.sampleRate > 768000 || options.block < 1 || options.block > 65536 || options.buses < 1 || options.buses > 3) {
    return usage();
  }
  std::string error;
  std::vector<qhost::TimedMidi> timeline = qhost::demoTimeline();
  if (!midi.empty() && !qhost::readMidiFile(midi, timeline, error)) {
    std::fprintf(stderr, "cannot read %s: %s\n", midi.c_str(), error.c_str());
    return 1;
  }
  auto module = qhost::Vst3Module::load(bundle, error);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %s\n", bundle.c_str(), error.c_str());
    return 1;
  }
  std::vector<float> audio;
  if (!qhost::renderTimeline(*module, timeline, options, audio, error)) {
    std::fprintf(stderr, "render failed: %s\n", error.c_str());
    return 1;
  }
  if (!qhost::writeWavFloat(out, audio, 2 * options.buses, static_cast<int>(options.sampleRate))) {
    std::fprintf(stderr, "cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
