// UserPresetFile: "presets.txt" read through the framework's open, written by crash-safe replace.
#include "plugin/UserPresetFile.h"

#include <cstdio>

#include "framework/fopenUTF8.h"
#include "platform/FileReplace.h"
#include "platform/Folders.h"
#include "plugin/PresetLibraryText.h"

namespace quillimore {

std::string presetsFilePath(const std::string& storeDir) { return storeDir + "/" + kPresetsFileName; }

bool loadUserPresetFile(const std::string& path, std::vector<UserPreset>& list) {
  list.clear();
  std::FILE* f = fopenUTF8(path.c_str(), "rb");
  if (!f) return false;
  std::string text;
  char piece[4096];
  for (;;) {
    const std::size_t n = std::fread(piece, 1, sizeof piece, f);
    if (n == 0) break;
    text.append(piece, n);
  }
  std::fclose(f);
  parseLibraryText(text, list);
  return true;
}

bool writeUserPresetFile(const std::string& path, const std::vector<UserPreset>& list) {
  const std::string folder = platform::folderOf(path);
  if (!folder.empty()) platform::createFolders(folder);
  const std::string text = formatLibraryText(list);
  return platform::replaceFile(path, text.data(), text.size());
}

}  // namespace quillimore
