// UserPresetFile: "presets.txt" read without blocking, written by crash-safe replace.
#include "plugin/UserPresetFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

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
    : path_(preparedFolder(storeDir) + "/presets.lock"), lock_(path_, kWaitMs) {}

std::string UserPresetFileLock::whyNotHeld() const {
  return lock_.held() ? std::string() : path_ + " " + lock_.whyNotHeld();
}

bool loadUserPresetFile(const std::string& path, std::vector<UserPreset>& list) {
  std::string unreadable;
  return loadUserPresetFile(path, list, unreadable);
}

bool loadUserPresetFile(const std::string& path, std::vector<UserPreset>& list, std::string& unreadable) {
  list.clear();
  unreadable.clear();
  // Read without blocking, and only a regular file: a FIFO under the name would hang the idle
  // tick for ever.
  std::string text;
  switch (platform::readRegularFile(path, text)) {
    case platform::ReadResult::Read:
      parseLibraryText(text, list);
      return true;
    case platform::ReadResult::Missing:
      return false;
    case platform::ReadResult::Refused:
      // No file of ours can be there: the refused folder was reported, once, when asked for.
      return false;
    case platform::ReadResult::NotRegular:
      unreadable = "is not a plain file (a folder, pipe or device stands under its name)";
      return false;
    case platform::ReadResult::Failed:
      // errno still tells why the open or the read failed.
      unreadable = std::string("cannot be read (") + std::strerror(errno) + ")";
      return false;
  }
  return false;
}

bool writeUserPresetFile(const std::string& path, const std::vector<UserPreset>& list) {
  const std::string folder = platform::folderOf(path);
  if (!folder.empty()) platform::createFolders(folder);
  const std::string text = formatLibraryText(list);
  return platform::replaceFile(path, text.data(), text.size());
}

}  // namespace quillimore
