// quillimore-clap-host: loads a .clap module as a host does and lists its plug-ins; with
// --instance also their parameters, port configurations and ports. Every text the module hands
// over is read as hosts read it: a null where a text belongs is reported and fails the scan.
// The editor command opens a plug-in's editor in a window of a private X server and writes what
// the window shows. Rendering through a module is quillimore-render --module.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "abi/clap/ext/Gui.h"
#include "tools/cli/Tool.h"
#include "tools/editor-shot/HostWindow.h"
#include "tools/editor-shot/PrivateXServer.h"

namespace {

using quillimore::host::ClapInstance;
using quillimore::host::ClapModuleFile;

// One line per command; a new command adds its line, its options and a branch in main.
constexpr char kUsage[] =
    "usage: quillimore-clap-host scan MODULE.clap [--instance]\n"
    "       quillimore-clap-host editor MODULE.clap --png FILE [--size WxH]\n"
    "  scan        load the module as a host does and list its plug-ins\n"
    "  editor      open the first plug-in's editor in a window of WxH (default 960x660) on a\n"
    "              private X server (Xvfb) and write what the window shows to FILE (an\n"
    "              instance of Quillimore opens this machine's memory)\n"
    "  --instance  also make an instance of each plug-in to list its parameters and port\n"
    "              configurations (an instance of Quillimore opens this machine's memory)\n"
    "  --help      print this and exit\n"
    "(to play a phrase or MIDI file through a module: quillimore-render --module MODULE.clap)\n";

// The second field is true for the options the usage shows followed by a value (--png FILE, --size
// WxH).
constexpr quillimore::cli::OptionSpec kOptions[] = {{"--instance", false}, {"--png", true}, {"--size", true}};

// `program` is the name that prefixes this tool's messages, including the null-text reports.
const quillimore::cli::Tool kTool{"quillimore-clap-host", kUsage};

// A sentence for a path that cannot be a CLAP module, or empty.
std::string notAModule(const std::string& path) {
  namespace fs = std::filesystem;
  // The error_code form never throws. Any failure to stat the path leaves a status that fails
  // `exists`, so it is reported as no such file.
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (!fs::exists(st)) return "cannot load " + path + ": no such file";
  if (fs::is_directory(st)) {
    // A path inside a bundle counts too: for X.vst3/Contents the parent path X.vst3 has the .vst3
    // extension.
    return fs::path(path).extension() == ".vst3" || fs::path(path).parent_path().extension() == ".vst3"
               ? path + " is a VST3 bundle, and this host loads CLAP modules: scan it with quillimore-host"
               : path + " is a folder, not a CLAP module (a file named NAME.clap)";
  }
  // Any existing non-folder passes, whatever its extension; the loader then decides whether it is
  // a module.
  return {};
}

// Hosts print and compare the texts a plug-in hands them without testing for null.
class TextReader {
 public:
  // The "(null)" placeholder keeps printf from ever receiving a null for %s, while the flag makes
  // the scan fail at its end.
  const char* operator()(const char* text, const std::string& what) {
    if (text != nullptr) return text;
    std::fprintf(stderr, "%s: %s is null, not a text\n", kTool.program, what.c_str());
    nulls_ = true;
    return "(null)";
  }
  bool sawNull() const { return nulls_; }

 private:
  bool nulls_ = false;
};

// A parameter whose info cannot be read is skipped, and one whose default has no text shows "?".
// Names held in fixed arrays are printed directly; only pointer fields go through `text`.
void listInstance(ClapInstance& inst, TextReader& text) {
  for (std::uint32_t p = 0; p < inst.paramCount(); ++p) {
    const auto info = inst.paramInfo(p);
    if (!info) continue;
    const auto value = inst.valueToText(info->id, info->default_value);
    std::printf("  param %u %-12s %g .. %g, default %g (%s), flags 0x%x\n", info->id, info->name, info->min_value,
                info->max_value, info->default_value, value ? value->c_str() : "?", info->flags);
  }
  const auto* cfg = inst.extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  const auto* ports = inst.extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  // A missing extension ends the loop at once. The count is asked again on every pass.
  for (std::uint32_t c = 0; cfg != nullptr && c < cfg->count(inst.plugin()); ++c) {
    clap_audio_ports_config pc{};
    if (!cfg->get(inst.plugin(), c, &pc)) continue;
    const std::string where = "port configuration " + std::to_string(pc.id);
    std::printf("  port configuration %u: %s (%u outputs; main input type '%s', main output type '%s')\n", pc.id,
                pc.name, pc.output_port_count, text(pc.main_input_port_type, where + " main input type"),
                text(pc.main_output_port_type, where + " main output type"));
  }
  // Input ports are listed before output ports.
  for (bool input : {true, false}) {
    for (std::uint32_t i = 0; ports != nullptr && i < ports->count(inst.plugin(), input); ++i) {
      clap_audio_port_info info{};
      if (!ports->get(inst.plugin(), i, input, &info)) continue;
      const std::string where = std::string(input ? "input" : "output") + " port " + std::to_string(i);
      std::printf("  %s: %s, %u channels, type '%s'\n", where.c_str(), info.name, info.channel_count,
                  text(info.port_type, where + " type"));
    }
  }
}

// Without `instance` nothing is created: an instance of a real instrument opens its machine
// memory and user files, which a scan must leave alone.
int scan(const std::string& path, bool instance) {
  // Folders and missing paths are caught here, before the loader, so the message can name what the
  // path is.
  if (const std::string why = notAModule(path); !why.empty()) return kTool.fail(why);
  std::string error;
  auto module = ClapModuleFile::load(path, &error);
  if (!module) return kTool.fail("cannot load " + path + ": " + error);
  // The module's init must succeed before its factory is asked for.
  if (!module->init()) return kTool.fail(path + ": the module's init failed");
  const clap_plugin_factory* f = module->factory();
  if (f == nullptr) return kTool.fail(path + " has no plug-in factory");
  const clap_version v = module->entry().clap_version;
  std::printf("module %s (CLAP %u.%u.%u)\n", module->path().c_str(), v.major, v.minor, v.revision);
  TextReader text;
  const std::uint32_t count = f->get_plugin_count(f);
  for (std::uint32_t i = 0; i < count; ++i) {
    const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, i);
    if (d == nullptr) continue;
    std::printf("plug-in %u\n  id: %s\n  name: %s\n  vendor: %s\n  version: %s\n  description: %s\n  features:", i,
                text(d->id, "id"), text(d->name, "name"), text(d->vendor, "vendor"), text(d->version, "version"),
                text(d->description, "description"));
    // The URLs are not printed; they are read only so that a null among them fails the scan as
    // well.
    text(d->url, "url");
    text(d->manual_url, "manual url");
    text(d->support_url, "support url");
    // Features form a null-terminated array; a null array lists nothing.
    for (const char* const* ft = d->features; ft != nullptr && *ft != nullptr; ++ft) std::printf(" %s", *ft);
    std::printf("\n");
    // An instance is created from the id, so a plug-in with a null id is listed but never
    // instantiated.
    if (!instance || d->id == nullptr) continue;
    auto inst = ClapInstance::create(f, d->id);
    // A plug-in that cannot be instantiated is reported but does not change the exit status, which
    // depends only on null texts.
    if (!inst || !inst->init()) {
      std::printf("  (could not create an instance)\n");
      continue;
    }
    listInstance(*inst, text);
  }
  // Status 1 means the module loaded but handed over at least one null text; load failures have
  // already returned through `fail`.
  return text.sawNull() ? 1 : 0;
}

int editorPicture(const std::string& path, const std::string& png, int width, int height) {
  if (const std::string why = notAModule(path); !why.empty()) return kTool.fail(why);
  std::string error;
  quillimore::tools::PrivateXServer server;
  // The server's screen is at least 640x480 whatever size is asked: --size 300x200 still gets a
  // 640x480 screen, holding a 300x200 window.
  if (!server.start(std::max(width, 640), std::max(height, 480), error)) return kTool.fail(error);
  auto module = ClapModuleFile::load(path, &error);
  if (!module) return kTool.fail("cannot load " + path + ": " + error);
  if (!module->init()) return kTool.fail(path + ": the module's init failed");
  const clap_plugin_factory* f = module->factory();
  if (f == nullptr || f->get_plugin_count(f) == 0) return kTool.fail(path + " has no plug-in");
  const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, 0);
  if (d == nullptr || d->id == nullptr) return kTool.fail(path + " describes no plug-in");
  auto inst = ClapInstance::create(f, d->id);
  if (!inst || !inst->init()) return kTool.fail("cannot make an instance");
  const auto* gui = inst->extension<clap_plugin_gui>(CLAP_EXT_GUI);
  // The false argument asks for an embedded editor, not a floating one, so it can be given the
  // host window as parent.
  if (gui == nullptr || !gui->create(inst->plugin(), CLAP_WINDOW_API_X11, false)) return kTool.fail(path + " offers no editor");
  quillimore::tools::HostWindow window;
  if (!window.open(width, height, error)) return kTool.fail(error);
  auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
  // If the plug-in accepts an adjusted size, that size is set; otherwise the editor keeps whatever
  // size it chose itself.
  if (gui->adjust_size(inst->plugin(), &w, &h)) gui->set_size(inst->plugin(), w, h);
  clap_window parent{};
  parent.api = CLAP_WINDOW_API_X11;
  parent.x11 = window.id();
  int status = 0;
  // The picture is taken only after both parenting and showing succeed; `status` keeps the first
  // failure.
  if (!gui->set_parent(inst->plugin(), &parent) || !gui->show(inst->plugin())) {
    status = kTool.fail("the editor could not open");
  } else if (!window.writePng(png, 5, error)) {
    status = kTool.fail(error);
  }
  // Once `create` has succeeded the editor is destroyed on every path here, before the instance
  // and module are released on return.
  gui->destroy(inst->plugin());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  int status = 0;
  // An empty result means parsing already finished, for --help or an error, and `status` holds the
  // exit code.
  const auto line = kTool.parse(argc, argv, kOptions, status);
  if (!line) return status;
  const auto& words = line->words;
  if (words.empty()) return kTool.usageError("name a command");
  if (words[0] == "scan") {
    const std::string* file = kTool.commandFile(*line, "a module", status);
    if (file == nullptr) return status;
    return scan(*file, line->has("--instance"));
  }
  if (words[0] == "editor") {
    // The request carries the module path, the PNG path and the window size, 960x660 unless --size
    // says otherwise.
    const auto picture = quillimore::tools::pictureRequest(kTool, *line, "a module", status);
    if (!picture) return status;
    return editorPicture(picture->module, picture->png, picture->width, picture->height);
  }
  return kTool.usageError("unknown command " + words[0]);
}
