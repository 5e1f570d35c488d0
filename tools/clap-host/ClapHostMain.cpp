// quillimore-clap-host: loads a .clap module as a host does and lists its plug-ins; with
// --instance also their parameters and port configurations. Rendering through a module is
// quillimore-render --module.
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"

namespace {

using quillimore::host::ClapInstance;
using quillimore::host::ClapModuleFile;

int usage() {
  std::fprintf(stderr,
               "usage: quillimore-clap-host scan <module.clap> [--instance]\n"
               "  --instance  also make an instance of each plug-in to list its parameters and port\n"
               "              configurations (an instance of Quillimore opens this machine's memory)\n"
               "(to play a phrase or MIDI file through a module: quillimore-render --module <module.clap>)\n");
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
  if (argc < 3 || argc > 4 || std::strcmp(argv[1], "scan") != 0) return usage();
  if (argc == 4 && std::strcmp(argv[3], "--instance") != 0) return usage();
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
  return scan(*module, argc == 4);
}
