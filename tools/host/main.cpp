// quillimore-host: loads a VST3 bundle as a host does and lists its classes. It makes no
// instance, so scanning the real module never opens this machine's memory. Rendering through a
// module is quillimore-render --module.
#include <cstdio>
#include <string>

#include "tools/host/vst3/Vst3Module.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: quillimore-host scan <bundle.vst3>\n"
               "(to play a phrase or MIDI file through a module: quillimore-render --module <bundle.vst3>)\n");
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
  if (argc != 3 || std::string(argv[1]) != "scan") return usage();
  return scan(argv[2]);
}
