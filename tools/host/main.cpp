// quillimore-host: loads a VST3 bundle as a host does; lists its classes or renders the demo
// phrase through it into a WAV file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "tools/host/DemoPhrase.h"
#include "tools/host/Vst3Instance.h"
#include "tools/host/Vst3Module.h"
#include "tools/host/WavWriter.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: quillimore-host scan <bundle.vst3>\n"
               "       quillimore-host render <bundle.vst3> --out <file.wav> [--seconds S] [--rate HZ] [--block N]\n");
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

int render(const std::string& bundle, const std::string& out, double seconds, int rate, int block) {
  std::string error;
  auto module = qhost::Vst3Module::load(bundle, error);
  if (!module || module->classes().empty()) {
    std::fprintf(stderr, "cannot load %s: %s\n", bundle.c_str(), error.c_str());
    return 1;
  }
  qhost::HostApplication app("quillimore-host");
  int result = 1;
  {
    auto inst = qhost::Vst3Instance::create(*module, 0, error);
    if (!inst || !inst->initialize(&app)) {
      std::fprintf(stderr, "cannot create an instance: %s\n", error.c_str());
      return 1;
    }
    inst->useOutputBuses(1);
    inst->reserveFrames(block);
    if (!inst->setup(rate, block, false) || !inst->start()) {
      std::fprintf(stderr, "set-up refused\n");
      return 1;
    }
    const auto phrase = qhost::demoPhrase();
    const long total = static_cast<long>(seconds * rate);
    std::vector<float> wav;
    wav.reserve(static_cast<size_t>(total) * 2);
    for (long pos = 0; pos < total; pos += block) {
      const int n = static_cast<int>(std::min<long>(block, total - pos));
      for (const auto& note : phrase) {
        const long on = static_cast<long>(note.start * rate);
        const long off = static_cast<long>((note.start + note.duration) * rate);
        if (on >= pos && on < pos + n) inst->events().noteOn(static_cast<int>(on - pos), 0, note.pitch, note.velocity);
        if (off >= pos && off < pos + n) inst->events().noteOff(static_cast<int>(off - pos), 0, note.pitch);
      }
      inst->process(n);
      for (int i = 0; i < n; ++i) {
        wav.push_back(static_cast<float>(inst->out(0, 0, i)));
        wav.push_back(static_cast<float>(inst->out(0, 1, i)));
      }
    }
    inst->stop();
    result = qhost::writeWavFloat(out, wav, 2, rate) ? 0 : 1;
    if (result) std::fprintf(stderr, "cannot write %s\n", out.c_str());
  }
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return usage();
  const std::string command = argv[1];
  const std::string bundle = argv[2];
  if (command == "scan") return scan(bundle);
  if (command != "render") return usage();
  std::string out;
  double seconds = 8;
  int rate = 48000, block = 512;
  for (int i = 3; i + 1 < argc; i += 2) {
    const std::string key = argv[i];
    if (key == "--out") out = argv[i + 1];
    else if (key == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (key == "--rate") rate = std::atoi(argv[i + 1]);
    else if (key == "--block") block = std::atoi(argv[i + 1]);
    else return usage();
  }
  if (out.empty() || seconds <= 0 || seconds > 3600 || rate < 8000 || rate > 768000 || block < 1 || block > 65536) return usage();
  return render(bundle, out, seconds, rate, block);
}
