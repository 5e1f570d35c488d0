// quillimore-host: loads a VST3 bundle as a host does and lists its classes. It makes no
// instance, so scanning the real module never opens this machine's memory. Rendering through a
// module is quillimore-render --module.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/cli/CommandLine.h"
#include "tools/host/vst3/Vst3Module.h"

namespace {

constexpr char kProgram[] = "quillimore-host";

// One line per command; a new command adds its line, its options and a branch in main.
constexpr char kUsage[] =
    "usage: quillimore-host scan BUNDLE.vst3\n"
    "  scan    load the bundle as a host does and list its classes (no instance is made)\n"
    "  --help  print this and exit\n"
    "(to play a phrase or MIDI file through a module: quillimore-render --module BUNDLE.vst3)\n";

// A failure of the work itself: status 1.
int fail(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  return 1;
}

// A command line that cannot be run: status 2, with the usage.
int usageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  std::fputs(kUsage, stderr);
  return 2;
}

// A sentence for a path that cannot be a VST3 bundle, or empty: a bundle is a folder NAME.vst3.
std::string notABundle(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) return "cannot load " + path + ": no such file or folder";
  if (fs::path(path).extension() == ".clap" && !fs::is_directory(st))
    return path + " is a CLAP module, and this host loads VST3 bundles: scan it with quillimore-clap-host";
  if (!fs::is_directory(st)) return path + " is a file, not a VST3 bundle (a folder named NAME.vst3)";
  return {};
}

int scan(const std::string& bundle) {
  if (const std::string why = notABundle(bundle); !why.empty()) return fail(why);
  std::string error;
  auto module = qhost::Vst3Module::load(bundle, error);
  if (!module) return fail("cannot load " + bundle + ": " + error);
  std::printf("vendor: %s\n", module->factoryInfo().vendor);
  for (const auto& c : module->classes()) {
    std::printf("class %s\n  name: %s\n  category: %s\n  sub-categories: %s\n  version: %s\n  sdk: %s\n", c.cidHex.c_str(),
                c.name.c_str(), c.category.c_str(), c.subCategories.c_str(), c.version.c_str(), c.sdkVersion.c_str());
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const auto line = quillimore::cli::parseCommandLine(argc, argv, {}, error);
  if (!line) return usageError(error);
  if (line->help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const auto& words = line->words;
  if (words.empty()) return usageError("name a command");
  if (words[0] == "scan") {
    if (words.size() < 2) return usageError("scan needs a bundle");
    if (words.size() > 2) return usageError("unexpected argument " + words[2]);
    return scan(words[1]);
  }
  return usageError("unknown command " + words[0]);
}
