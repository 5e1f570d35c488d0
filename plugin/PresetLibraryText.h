// PresetLibraryText: the line format of "presets.txt", parsed and written without the C locale.
//
// One line per preset: "p1", 27 values and 4 character values each written " %.6f"-style, a TAB,
// the name's bytes, LF. Numbers go through std::to_chars/from_chars so that a host that switched
// the process to a comma-decimal locale still reads and writes the same file as every other.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plugin/UserPreset.h"

namespace quillimore {

inline constexpr const char* kPresetsFileName = "presets.txt";

// Replaces `list` by the presets parsed from `text`; malformed lines are skipped one by one.
void parseLibraryText(std::string_view text, std::vector<UserPreset>& list);

// The whole file text for `list`, in list order.
std::string formatLibraryText(const std::vector<UserPreset>& list);

// The line of one preset, LF included.
std::string formatLibraryLine(const UserPreset& preset);

// A name survives a write and a read unchanged only when it is not empty and holds no LF or CR
// (an LF would start a forged preset line, a trailing CR is stripped when read).
bool isStorablePresetName(std::string_view name);

}  // namespace quillimore
