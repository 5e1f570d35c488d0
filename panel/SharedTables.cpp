// SharedTables: adapters over the body, biography and factory-preset tables.
#include "panel/SharedTables.h"

#include <cstddef>

#include "dsp/Body.h"
#include "mem/Biography.h"
#include "plugin/FactoryPreset.h"

namespace qlui::shared {

namespace {
template <typename Table>
bool inside(const Table& t, int i) {
  // The i >= 0 test runs before the cast to size_t, so a negative index never wraps to a huge
  // value.
  return i >= 0 && static_cast<size_t>(i) < std::size(t);
}
// A null name or subtitle in a table becomes "", so callers never receive a null pointer.
const char* safe(const char* s) { return s ? s : ""; }
}  // namespace

// The table sizes are narrowed to int. The body table is read through the bodies() accessor on
// every call.
int bodyCount() { return static_cast<int>(quillimore::dsp::bodies().size()); }
const char* bodyName(int i) {
  return inside(quillimore::dsp::bodies(), i) ? safe(quillimore::dsp::bodies()[static_cast<size_t>(i)].name) : "";
}
// An index outside the body table gives a dose of 0.0.
double bodyDose(int i) {
  return inside(quillimore::dsp::bodies(), i) ? quillimore::dsp::bodies()[static_cast<size_t>(i)].dose : 0.0;
}

// The shipped memories are a plain array, so std::size gives their count.
int biographyCount() { return static_cast<int>(std::size(quillimore::kBiographies)); }
const char* biographyName(int i) {
  return inside(quillimore::kBiographies, i) ? safe(quillimore::kBiographies[i].name) : "";
}
const char* biographySubtitle(int i) {
  return inside(quillimore::kBiographies, i) ? safe(quillimore::kBiographies[i].subtitle) : "";
}

int factoryPresetCount() { return static_cast<int>(quillimore::kFactoryPresets.size()); }
const char* factoryPresetName(int i) {
  return inside(quillimore::kFactoryPresets, i) ? safe(quillimore::kFactoryPresets[static_cast<size_t>(i)].name) : "";
}
const char* factoryPresetCategory(int i) {
  return inside(quillimore::kFactoryPresets, i) ? safe(quillimore::kFactoryPresets[static_cast<size_t>(i)].category) : "";
}

}  // namespace qlui::shared
