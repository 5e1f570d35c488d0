// UserPresetList: the save, rename and delete rules over the in-memory user preset list.
//
// [main-thread] / [editor-thread], always with the plug-in mutex held by the caller: the list is
// the instance's `userPresets`. The caller reloads the file before and rewrites it after.
#pragma once

#include <string_view>
#include <vector>

#include "plugin/UserPreset.h"

namespace quillimore {

// A name a preset may be saved or renamed to: storable in the file and not a factory name
// (compared byte for byte, so "init" is allowed).
bool isSavablePresetName(std::string_view name);

// Index of the first preset named `name`, -1 when none.
int userPresetIndexByName(const std::vector<UserPreset>& list, std::string_view name);

// Replaces the first preset of the record's name in place, else appends the record.
void storeUserPreset(std::vector<UserPreset>& list, const UserPreset& record);

// Renames the first preset called `oldName`. False, list unchanged, when the new name is empty,
// already taken (its own name included), or no preset carries the old name.
bool renameUserPreset(std::vector<UserPreset>& list, std::string_view oldName, std::string_view newName);

// Removes the first preset called `name`; false when there is none.
bool deleteUserPreset(std::vector<UserPreset>& list, std::string_view name);

}  // namespace quillimore
