// UserPresetFile: reading and rewriting "presets.txt" in the per-user store folder.
//
// [main-thread] (reloads) and [editor-thread] (save, rename, delete), always with the plug-in
// mutex held by the caller. The path is fixed; no user text ever becomes part of it.
#pragma once

#include <string>
#include <vector>

#include "plugin/UserPreset.h"

namespace quillimore {

// storeDir + "/presets.txt".
std::string presetsFilePath(const std::string& storeDir);

// Clears `list`, then reads the file whole (4096-byte pieces, until a read gives nothing) and
// parses it. A file that cannot be opened leaves the list empty and gives false.
bool loadUserPresetFile(const std::string& path, std::vector<UserPreset>& list);

// Writes `list` through a temporary file that is flushed to disk and renamed over the old one
// (the old file is never removed first, so every reader finds a whole file). The folder's
// missing levels are created. True when the new file is in place; on false the old file is
// untouched and no temporary is left.
bool writeUserPresetFile(const std::string& path, const std::vector<UserPreset>& list);

}  // namespace quillimore
