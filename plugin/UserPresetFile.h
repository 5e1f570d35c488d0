// UserPresetFile: reading and rewriting "presets.txt" in the per-user store folder.
//
// [main-thread] (reloads) and [editor-thread] (save, rename, delete), always with the plug-in
// mutex held by the caller. The path is fixed; no user text ever becomes part of it.
#pragma once

#include <string>
#include <vector>

#include "platform/FileLock.h"
#include "plugin/UserPreset.h"

namespace quillimore {

// storeDir + "/presets.txt".
std::string presetsFilePath(const std::string& storeDir);

// The lock every instance of every process holds around its read-modify-write of the file
// (reload, change, rewrite), in "presets.lock" beside it, so that no save undoes another's.
// Readers take no lock: each rewrite is one atomic rename. Waits at most kWaitMs; held() says
// whether it was obtained. Creates the store folder's missing levels. Taken before the
// plug-in mutex and never on the audio thread. [editor-thread]
class UserPresetFileLock {
 public:
  static constexpr int kWaitMs = 3000;
  explicit UserPresetFileLock(const std::string& storeDir);
  bool held() const noexcept { return lock_.held(); }
  // "<lock path> <reason>" when not held, "" when held.
  std::string whyNotHeld() const;

 private:
  static const std::string& preparedFolder(const std::string& storeDir);
  std::string path_;
  platform::FileLock lock_;
};

// Clears `list`, then reads the file whole (4096-byte pieces, until a read gives nothing) and
// parses it. A file that cannot be opened leaves the list empty and gives false.
bool loadUserPresetFile(const std::string& path, std::vector<UserPreset>& list);

// The same, saying why a file that is there could not be read: `unreadable` is "" when the file
// was read, nothing is under the name or the name lies in a folder of another user's (which is
// not used, and says so itself), else the reason (no permission, a folder or a pipe in
// its place, an I/O error). A library that is there but unreadable must never be replaced by
// one made without it.
bool loadUserPresetFile(const std::string& path, std::vector<UserPreset>& list, std::string& unreadable);

// Writes `list` through a temporary file that is flushed to disk and renamed over the old one
// (the old file is never removed first, so every reader finds a whole file). The folder's
// missing levels are created. True when the new file is in place; on false the old file is
// untouched and no temporary is left.
bool writeUserPresetFile(const std::string& path, const std::vector<UserPreset>& list);

}  // namespace quillimore
