// ParamDefinition: the 29 parameters' framework definitions.
#include "plugin/ParamDefinition.h"

#include "dsp/Body.h"
#include "plugin/ParamSpec.h"

namespace quillimore {

void defineParam(iplug::IParam& param, int index) {
  if (index < 0 || index >= kParamCount) return;
  const ParamSpec& s = kParamSpecs[static_cast<std::size_t>(index)];
  switch (index) {
    // Reads rows 0..10 of dsp::bodies(), so that table must hold at least 11 rows to match the
    // spec's count of 11.
    case kBody: {
      // The value is the row of the body table; its English names are the texts.
      const auto& b = dsp::bodies();
      param.InitEnum(s.name, static_cast<int>(s.defaultValue), s.enumCount, s.label, 0, "",
                     {b[0].name, b[1].name, b[2].name, b[3].name, b[4].name, b[5].name, b[6].name,
                      b[7].name, b[8].name, b[9].name, b[10].name});
      return;
    }
    case kExciter:
      // These six texts are written here rather than taken from the spec, so their order and
      // number must stay in step with the spec's count of 6.
      param.InitEnum(s.name, static_cast<int>(s.defaultValue), s.enumCount, s.label, 0, "",
                     {"Breath", "Mallet", "Bow", "Grain", "Saw", "Square"});
      return;
    case kQuality:
      param.InitEnum(s.name, static_cast<int>(s.defaultValue), s.enumCount, s.label, 0, "", {"x1", "x4", "x8"});
      return;
    case kVoices:
      // Voices becomes an integer even though its spec shape is linear; the double limits cast to
      // 1..16 with default 8.
      param.InitInt(s.name, static_cast<int>(s.defaultValue), static_cast<int>(s.min), static_cast<int>(s.max), s.label);
      return;
    default:
      break;
  }
  // Only Body, Exciter and Quality carry kEnum and all return above, so rows reaching here are
  // linear or exponential, such as Cutoff 80..18000 on ShapeExp.
  if (s.shape == ParamShape::kExponential) {
    param.InitDouble(s.name, s.defaultValue, s.min, s.max, s.step, s.label, 0, "", iplug::IParam::ShapeExp());
  } else {
    param.InitDouble(s.name, s.defaultValue, s.min, s.max, s.step, s.label);
  }
}

}  // namespace quillimore
