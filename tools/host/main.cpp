// quillimore-host: loads a VST3 bundle as a host does and lists its classes (scan makes no
// instance, so scanning the real module never opens this machine's memory), or opens its editor
// in a window of a private X server and writes what the window shows. Rendering through a module
// is quillimore-render --module.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "abi/vst3/PlugView.h"
#include "tools/cli/Tool.h"
#include "tools/editor-shot/HostWindow.h"
#include "tools/editor-shot/PrivateXServer.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"

namespace {

// One line per command; a new command adds its line, its options and a branch in main.
constexpr char kUsage[] =
    "usage: quillimore-host scan BUNDLE.vst3\n"
    "       quillimore-host editor BUNDLE.vst3 --png FILE [--size WxH]\n"
    "  scan    load the bundle as a host does and list its classes (no instance is made)\n"
    "  editor  open the first class's editor in a window of WxH (default 960x660) on a private\n"
    "          X server (Xvfb) and write what the window shows to FILE (an instance of\n"
    "          Quillimore opens this machine's memory)\n"
    "  --help  print this and exit\n"
    "(to play a phrase or MIDI file through a module: quillimore-render --module BUNDLE.vst3)\n";

const quillimore::cli::Tool kTool{"quillimore-host", kUsage};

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
  if (const std::string why = notABundle(bundle); !why.empty()) return kTool.fail(why);
  std::string error;
  auto module = qhost::Vst3Module::load(bundle, error);
  if (!module) return kTool.fail("cannot load " + bundle + ": " + error);
  std::printf("vendor: %s\n", module->factoryInfo().vendor);
  for (const auto& c : module->classes()) {
    std::printf("class %s\n  name: %s\n  category: %s\n  sub-categories: %s\n  version: %s\n  sdk: %s\n", c.cidHex.c_str(),
                c.name.c_str(), c.category.c_str(), c.subCategories.c_str(), c.version.c_str(), c.sdkVersion.c_str());
  }
  return 0;
}

int editorPicture(const std::string& bundle, const std::string& png, int width, int height) {
  if (const std::string why = notABundle(bundle); !why.empty()) return kTool.fail(why);
  std::string error;
  quillimore::tools::PrivateXServer server;
  if (!server.start(std::max(width, 640), std::max(height, 480), error)) return kTool.fail(error);
  auto module = qhost::Vst3Module::load(bundle, error);
  if (!module) return kTool.fail("cannot load " + bundle + ": " + error);
  qhost::HostApplication app;
  auto inst = qhost::Vst3Instance::create(*module, 0, error);
  if (!inst) return kTool.fail("cannot make an instance: " + error);
  if (!inst->initialize(&app)) return kTool.fail("the instance did not initialise");
  quillimore::tools::HostWindow window;
  if (!window.open(width, height, error)) return kTool.fail(error);
  vst::IPlugView* view = inst->controller()->createView(vst::kEditorViewName);
  if (view == nullptr) return kTool.fail(bundle + " offers no editor");
  vst::ViewRect rect{0, 0, width, height};
  view->onSize(&rect);
  int status = 0;
  if (view->attached(reinterpret_cast<void*>(window.id()), vst::kPlatformTypeX11EmbedWindowID) != vst::kResultOk) {
    status = kTool.fail("the editor could not open");
  } else {
    if (!window.writePng(png, 5, error)) status = kTool.fail(error);
    view->removed();
  }
  view->release();
  inst->terminate();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr quillimore::cli::OptionSpec kOptions[] = {{"--png", true}, {"--size", true}};
  int status = 0;
  const auto line = kTool.parse(argc, argv, kOptions, status);
  if (!line) return status;
  const auto& words = line->words;
  if (words.empty()) return kTool.usageError("name a command");
  if (words[0] == "scan") {
    const std::string* file = kTool.commandFile(*line, "a bundle", status);
    if (file == nullptr) return status;
    return scan(*file);
  }
  if (words[0] == "editor") {
    const auto picture = quillimore::tools::pictureRequest(kTool, *line, "a bundle", status);
    if (!picture) return status;
    return editorPicture(picture->module, picture->png, picture->width, picture->height);
  }
  return kTool.usageError("unknown command " + words[0]);
}
