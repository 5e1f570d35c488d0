// ParamId: the 29 host-automatable parameters; the value is both the index and the host's id.
#pragma once

namespace quillimore {

enum ParamId : int {
  kImprint = 0,
  kBare,
  kCarve,
  kSource,
  kBody,
  kExciter,
  kBodyDecay,  // the body's decay, shown as "Decay"
  kDamper,
  kInharm,
  kSympathy,
  kAttack,
  kEnvDecay,  // the exciter envelope's decay, also shown as "Decay"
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
  kForget,   // machine-wide: presets never change it
  kEngrave,  // machine-wide: presets never change it
  kParamCount
};

static_assert(kParamCount == 29);

// Parameters 0..26 belong to a sound; Forget and Engrave belong to the shared memory.
inline constexpr int kSoundParamCount = kForget;

}  // namespace quillimore
