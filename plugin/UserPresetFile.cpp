// UserPresetFile: "presets.txt" read without blocking, written by crash-safe replace.
#include "plugin/UserPresetFile.h"

#include <cstdio>

#include "platform/FileReplace.h"
#include "platform/Folders.h"
#include "platform/RegularFile.h"
#include "plugin/PresetLibraryText.h"

namespace quillimore {

std::string presetsFilePath(const std::string& storeDir) { return storeDir + "/" + kPresetsFileName; }

const std::string& UserPresetFileLock::preparedFolder(const std::string& storeDir) {
  platform::createFolders(storeDir);
  return storeDir;
}

UserPresetFileLock::UserPresetFileLock(const std::string& storeDir)
    : lock_(preparedFolder(storeDir) + "/presets.lock", kWaitMs) {}

bool loadUserPresetFile(const std::string& path, std::vector<UserPreset>& list) {
  list.clear();
  // Read without blocking, and only a regular file: a FIFO under the name would hang the idle
  // tick for ever.
  std::string text;
  if (platform::readRegularFile(path, text) != platform::ReadResult::Read) return false;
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
