// quillimore-panel: renders named panel states to PNG files so a person can look at every screen.
//   quillimore-panel [--scale S] [--out DIR] [--list] [NAME...]   (no NAME: every fixture)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "panel/PanelRenderer.h"
#include "panel/fixtures/PanelFixtures.h"

int main(int argc, char** argv) {
  float scale = 1;
  std::string out = ".";
  std::vector<std::string> wanted;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--scale" && i + 1 < argc) {
      scale = std::strtof(argv[++i], nullptr);
      if (!(scale >= 0.25f && scale <= 8)) {
        std::fprintf(stderr, "quillimore-panel: --scale must be between 0.25 and 8\n");
        return 2;
      }
    } else if (a == "--out" && i + 1 < argc) {
      out = argv[++i];
    } else if (a == "--list") {
      for (const std::string& n : qlui::fixtures::names()) std::printf("%s\n", n.c_str());
      return 0;
    } else if (a == "--help" || a == "-h") {
      std::printf("usage: quillimore-panel [--scale S] [--out DIR] [--list] [NAME...]\n");
      return 0;
    } else {
      wanted.push_back(a);
    }
  }
  if (wanted.empty()) wanted = qlui::fixtures::names();

  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  qlui::PanelRenderer renderer;
  int failures = 0;
  for (const std::string& name : wanted) {
    const auto state = qlui::fixtures::make(name);
    if (!state) {
      std::fprintf(stderr, "quillimore-panel: unknown fixture \"%s\" (see --list)\n", name.c_str());
      ++failures;
      continue;
    }
    renderer.render(*state, scale);
    const std::string path = (std::filesystem::path(out) / (name + ".png")).string();
    if (!renderer.canvas().writePng(path)) {
      std::fprintf(stderr, "quillimore-panel: cannot write %s\n", path.c_str());
      ++failures;
      continue;
    }
    std::printf("%s\n", path.c_str());
  }
  return failures == 0 ? 0 : 1;
}
