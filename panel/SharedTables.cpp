// SharedTables: adapters over the body, biography and factory-preset tables.
#include "panel/SharedTables.h"

#if __has_include("dsp/Body.h")
#include "dsp/Body.h"
#define QLUI_HAVE_BODIES 1
#endif

namespace qlui::shared {

#ifdef QLUI_HAVE_BODIES
int bodyCount() { return static_cast<int>(quillimore::dsp::bodies().size()); }
const char* bodyName(int i) { return i >= 0 && i < bodyCount() ? quillimore::dsp::bodies()[static_cast<size_t>(i)].name : ""; }
double bodyDose(int i) { return i >= 0 && i < bodyCount() ? quillimore::dsp::bodies()[static_cast<size_t>(i)].dose : 0.0; }
#else
int bodyCount() { return 0; }
const char* bodyName(int) { return ""; }
double bodyDose(int) { return 0; }
#endif

int biographyCount() { return 0; }
const char* biographyName(int) { return ""; }
const char* biographySubtitle(int) { return ""; }

int factoryPresetCount() { return 0; }
const char* factoryPresetName(int) { return ""; }
const char* factoryPresetCategory(int) { return ""; }

}  // namespace qlui::shared
