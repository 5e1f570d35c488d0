// PresetMatch: whether the sound still equals a preset, compared the way the host sees values.
//
// [editor-thread] once per frame; reads parameter values lock-free.
#pragma once

#include <cmath>

#include "framework/IParam.h"
#include "plugin/FactoryPreset.h"
#include "plugin/ParamId.h"
#include "plugin/UserPreset.h"

namespace quillimore {

// Two normalised values closer than this are the same setting.
inline constexpr double kPresetEditTolerance = 1e-6;

// `paramAt(i)` gives the framework parameter i; `presetValue(i)` what a recall would set.
// Parameters 0..26 are visited in order and the first difference ends the test; Forget, Engrave
// and `character` never count.
template <class ParamAt, class PresetValue>
bool soundDiffersFromValues(ParamAt&& paramAt, PresetValue&& presetValue) {
  for (int i = 0; i < kSoundParamCount; ++i) {
    const iplug::IParam* p = paramAt(i);
    if (!p) continue;
    const double now = p->ToNormalized(p->Value());
    const double preset = p->ToNormalized(presetValue(i));
    if (std::fabs(now - preset) > kPresetEditTolerance) return true;
  }
  return false;
}

template <class ParamAt>
bool soundDiffers(ParamAt&& paramAt, const FactoryPreset& row) {
  return soundDiffersFromValues(paramAt, [&](int i) { return factoryPresetValue(row, i); });
}

template <class ParamAt>
bool soundDiffers(ParamAt&& paramAt, const UserPreset& preset) {
  return soundDiffersFromValues(paramAt, [&](int i) { return userPresetValue(preset, i); });
}

}  // namespace quillimore
