// UserPresetList: list edits behind saving, renaming and deleting user presets.
#include "plugin/UserPresetList.h"

#include "plugin/FactoryPreset.h"
#include "plugin/PresetLibraryText.h"

namespace quillimore {

bool isSavablePresetName(std::string_view name) {
  // A negative factory index means no factory preset has this name.
  return isStorablePresetName(name) && factoryPresetIndexByName(name) < 0;
}

int userPresetIndexByName(const std::vector<UserPreset>& list, std::string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

void storeUserPreset(std::vector<UserPreset>& list, const UserPreset& record) {
  const int at = userPresetIndexByName(list, record.name);
  // Replacing in place keeps the preset's position in the list. Later entries with the same name
  // stay untouched.
  if (at >= 0) list[static_cast<std::size_t>(at)] = record;
  else list.push_back(record);
}

bool renameUserPreset(std::vector<UserPreset>& list, std::string_view oldName, std::string_view newName) {
  if (newName.empty() || list.empty()) return false;
  // This check runs before the old name is looked up, so renaming a preset to its own name fails
  // too.
  if (userPresetIndexByName(list, newName) >= 0) return false;
  const int at = userPresetIndexByName(list, oldName);
  if (at < 0) return false;
  // assign copies the bytes out of the view, so the list never refers to the caller's buffer.
  list[static_cast<std::size_t>(at)].name.assign(newName);
  return true;
}

bool deleteUserPreset(std::vector<UserPreset>& list, std::string_view name) {
  const int at = userPresetIndexByName(list, name);
  if (at < 0) return false;
  // Erasing shifts every later preset down one index.
  list.erase(list.begin() + at);
  return true;
}

}  // namespace quillimore
