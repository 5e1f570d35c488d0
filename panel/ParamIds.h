// ParamIds: the panel's names for the 29 parameter indexes (the plug-in's parameter order).
#pragma once

namespace qlui {

enum ParamId : int {
  kImprint = 0,
  kBare,
  kCarve,
  kSource,
  kBody,
  kExciter,
  kBodyDecay,
  kDamper,
  kInharm,
  kSympathy,
  kAttack,
  kEnvDecay,
  kSustain,
  kRelease,
  kCutoff,
  kResonance,
  kEnvAmt,
  kLfoRate,
  kLfoAmt,
  kGlide,
  kVoices,
  kDelay,
  kDelayMix,
  kVerbSize,
  kVerbMix,
  kLevel,
  kQuality,
  kForget,
  kEngrave,
  kParamCount
};
static_assert(kParamCount == 29);

}  // namespace qlui
