// FactoryPreset: one row of the shipped preset table, and the table itself.
#pragma once

#include <array>
#include <string_view>

namespace quillimore {

// Values are in the parameters' own units. Parameters a row does not hold are recalled at their
// defaults; Forget and Engrave are never touched by a recall.
struct FactoryPreset {
  const char* name;      // unique in the table
  const char* subtitle;  // French, "" for the first row
  const char* category;  // one of kPresetCategories
  int body;
  int exciter;
  double bodyDecay;
  double cutoff;
  double resonance;
  double envAmt;
  double sympathy;
  double damper;
  double attack;
  double envDecay;
  double sustain;
  double release;
  double lfoRate;
  double lfoAmt;
  double character[4];  // tilt, stretch, coupling, drive
};

inline constexpr int kFactoryPresetCount = 85;

// Menu order; the editor's category filter uses these positions and 9 for the user presets.
inline constexpr int kPresetCategoryCount = 9;
inline constexpr int kUserPresetCategory = 9;
extern const std::array<const char*, kPresetCategoryCount> kPresetCategories;

// Combined preset index: 0..84 are these rows in order, 85 + i is user preset i.
extern const std::array<FactoryPreset, kFactoryPresetCount> kFactoryPresets;

// First row whose name equals `name` byte for byte; -1 for the empty name or no match.
int factoryPresetIndexByName(std::string_view name);

// The value a recall gives parameter `param` (0..26): the row's field, else the default.
double factoryPresetValue(const FactoryPreset& row, int param);

// Position of the row's category text in kPresetCategories; -1 when it names none.
int presetCategoryIndex(const FactoryPreset& row);

}  // namespace quillimore
