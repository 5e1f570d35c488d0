// ParamSpec: name, range, default, step, label and shape of each parameter, in ParamId order.
#pragma once

#include <array>

#include "plugin/ParamId.h"

namespace quillimore {

// kEnum marks the three enumerated rows, Body, Exciter and Quality; Voices holds whole numbers but
// stays kLinear.
enum class ParamShape { kLinear, kExponential, kEnum };

// One row per parameter; its position in kParamSpecs is the ParamId, so the two lists must keep
// the same order.
struct ParamSpec {
  const char* name;
  // For enumerated rows min is 0 and max is the count minus one, as with Body at 0..10 and 11
  // texts.
  double min;
  double max;
  double defaultValue;
  // Smallest change in the parameter's units: 0.1 for percentages, 1 for ms and Hz rows and for
  // every enumeration, 0.01 for the octave and LFO rate rows.
  double step;
  const char* label;
  // kExponential is used for wide ranges such as Release at 20..8000 ms, so that small values get
  // more of the normalised travel.
  ParamShape shape;
  int enumCount;  // value texts of an enumerated parameter; 0 otherwise
};

// Values are in the parameters' own units; the host's normalised 0..1 maps through `shape`.
inline constexpr std::array<ParamSpec, kParamCount> kParamSpecs{{
    {"Imprint", 0, 100, 62, 0.1, "%", ParamShape::kLinear, 0},
    {"Bare", 0, 100, 0, 0.1, "%", ParamShape::kLinear, 0},
    {"Carve", 0, 100, 55, 0.1, "%", ParamShape::kLinear, 0},
    {"Source", 0, 100, 0, 0.1, "%", ParamShape::kLinear, 0},
    {"Body", 0, 10, 0, 1, "", ParamShape::kEnum, 11},
    {"Exciter", 0, 5, 2, 1, "", ParamShape::kEnum, 6},
    {"Decay", 15, 3000, 143, 1, "", ParamShape::kExponential, 0},
    {"Damper", 0, 100, 30, 0.1, "%", ParamShape::kLinear, 0},
    {"Inharm", 0, 100, 12, 0.1, "%", ParamShape::kLinear, 0},
    {"Sympathy", 0, 100, 25, 0.1, "%", ParamShape::kLinear, 0},
    {"Attack", 0, 2000, 12, 1, "ms", ParamShape::kLinear, 0},
    {"Decay", 5, 6000, 400, 1, "ms", ParamShape::kExponential, 0},
    {"Sustain", 0, 100, 70, 0.1, "%", ParamShape::kLinear, 0},
    {"Release", 20, 8000, 900, 1, "ms", ParamShape::kExponential, 0},
    {"Cutoff", 80, 18000, 2400, 1, "Hz", ParamShape::kExponential, 0},
    {"Resonance", 0, 150, 68, 0.1, "", ParamShape::kLinear, 0},
    {"Env amt", 0, 6, 2.8, 0.01, "oct", ParamShape::kLinear, 0},
    {"LFO rate", 0, 12, 0, 0.01, "Hz", ParamShape::kLinear, 0},
    {"LFO amt", 0, 5, 0, 0.01, "oct", ParamShape::kLinear, 0},
    {"Glide", 0, 800, 0, 1, "ms", ParamShape::kLinear, 0},
    {"Voices", 1, 16, 8, 1, "", ParamShape::kLinear, 0},  // integer parameter
    {"Delay", 20, 1500, 340, 1, "ms", ParamShape::kExponential, 0},
    {"Dly mix", 0, 100, 18, 0.1, "%", ParamShape::kLinear, 0},
    {"Verb size", 0, 100, 50, 0.1, "%", ParamShape::kLinear, 0},
    {"Verb mix", 0, 100, 24, 0.1, "%", ParamShape::kLinear, 0},
    {"Level", -24, 12, 0, 0.1, "dB", ParamShape::kLinear, 0},
    {"Quality", 0, 2, 0, 1, "", ParamShape::kEnum, 3},
    {"Forget", 1, 90, 7, 0.1, "d", ParamShape::kExponential, 0},
    {"Engrave", 0, 200, 120, 1, "%", ParamShape::kLinear, 0},
}};

// The index must be 0..28; for example paramDefault(kCutoff) is 2400 and paramDefault(kExciter) is
// 2.
inline constexpr double paramDefault(int index) { return kParamSpecs[static_cast<unsigned>(index)].defaultValue; }

}  // namespace quillimore
