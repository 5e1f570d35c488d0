// SharedTables: the panel's read-only access to the tables other rooms own: the body table, the
// shipped memories and the factory presets. Counts are 0 while a table is not part of the build.
#pragma once

namespace qlui::shared {

int bodyCount();
const char* bodyName(int i);  // "" outside the table
double bodyDose(int i);

int biographyCount();
const char* biographyName(int i);
const char* biographySubtitle(int i);

int factoryPresetCount();
const char* factoryPresetName(int i);
const char* factoryPresetCategory(int i);

}  // namespace qlui::shared
