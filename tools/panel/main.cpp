// quillimore-panel: renders named panel states to PNG files so a person can look at every screen.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/fixtures/PanelFixtures.h"
#include "panel/PanelRenderer.h"
#include "tools/cli/Tool.h"
#include "tools/cli/WriteProbe.h"

namespace {

constexpr char kUsage[] =
    "usage: quillimore-panel [--scale S] [--out DIR] (NAME... | --all)\n"
    "       quillimore-panel --list\n"
    "Renders named panel states to DIR/NAME.png and prints each file written.\n"
    "  NAME     a panel state to draw; --list shows every name\n"
    "  --all    draw every named state\n"
    "  --out    the folder to write into, made when missing (default: the current folder)\n"
    "  --scale  the panel's scale, 0.25..8 (default 1: 960 x 660 pixels)\n"
    "  --list   print the names of the panel states and write nothing\n"
    "  --help   print this and exit\n";

const quillimore::cli::Tool kTool{"quillimore-panel", kUsage};

}  // namespace

int main(int argc, char** argv) {
  // Only --scale and --out are marked true, and they are the two options read with value() below.
  static constexpr quillimore::cli::OptionSpec kOptions[] = {
      {"--scale", true}, {"--out", true}, {"--list", false}, {"--all", false}};
  int status = 0;
  const auto line = kTool.parse(argc, argv, kOptions, status);
  // A null result means parsing already ended the run, with the exit code left in status.
  if (!line) return status;
  // --list is checked first and writes nothing, even when names or --all are given too.
  if (line->has("--list")) {
    for (const std::string& n : qlui::fixtures::names()) std::printf("%s\n", n.c_str());
    return 0;
  }
  float scale = 1;
  if (const std::string* s = line->value("--scale")) {
    char* end = nullptr;
    scale = std::strtof(s->c_str(), &end);
    // The whole argument must be a number: "2x" leaves end at 'x' and fails, and NaN fails the
    // range test because every comparison with it is false.
    if (end == s->c_str() || *end != 0 || !(scale >= 0.25f && scale <= 8))
      return kTool.usageError("--scale must be a number between 0.25 and 8, not '" + *s + "'", false);
  }
  const std::string out = line->value("--out") ? *line->value("--out") : ".";
  // An explicit empty --out is refused rather than taken as the current folder.
  if (out.empty()) return kTool.usageError("--out needs a folder");
  // Without a name nothing is drawn: dozens of pictures must not land in a folder by accident.
  std::vector<std::string> wanted = line->words;
  if (line->has("--all")) {
    if (!wanted.empty()) return kTool.usageError("give names or --all, not both");
    wanted = qlui::fixtures::names();
  }
  if (wanted.empty()) return kTool.usageError("name the panel states to draw, or --all");
  // Every name is checked before anything is drawn, so one unknown name writes no files at all.
  for (const std::string& name : wanted) {
    if (!qlui::fixtures::make(name)) return kTool.usageError("unknown panel state \"" + name + "\" (see --list)", false);
  }

  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  // The is_directory test catches a path that exists as something other than a folder; the message
  // then names the file in the way instead of ec.
  if (ec || !std::filesystem::is_directory(out)) {
    return kTool.fail("cannot make the folder " + out + ": " +
                      (std::filesystem::exists(out) ? "a file of that name is in the way" : ec.message()));
  }
  qlui::PanelRenderer renderer;
  int failures = 0;
  for (const std::string& name : wanted) {
    // make is called again for each name; the check above ensures it is not null here.
    renderer.render(*qlui::fixtures::make(name), scale);
    const std::string path = (std::filesystem::path(out) / (name + ".png")).string();
    if (!renderer.canvas().writePng(path)) {
      const std::string why = quillimore::cli::whyCannotWrite(path);
      kTool.fail("cannot write " + path + ": " + (why.empty() ? "the picture could not be encoded" : why));
      ++failures;
      // A failed write is reported and counted, and the remaining states are still drawn.
      continue;
    }
    std::printf("%s\n", path.c_str());
  }
  // Exit status is 1 when any file failed, even if others were written.
  return failures == 0 ? 0 : 1;
}
