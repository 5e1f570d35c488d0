// UserPreset: value lookup with the parameter defaults behind absent values.
#include "plugin/UserPreset.h"

#include "plugin/ParamSpec.h"

namespace quillimore {

double userPresetValue(const UserPreset& preset, int param) {
  if (param < 0 || param >= kParamCount) return 0.0;
  const auto i = static_cast<std::size_t>(param);
  return preset.has[i] ? preset.values[i] : paramDefault(param);
}

}  // namespace quillimore
