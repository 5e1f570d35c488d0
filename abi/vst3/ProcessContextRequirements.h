// ProcessContextRequirements: which ProcessContext fields a processor needs the host to fill.
#pragma once

#include "abi/vst3/FUnknown.h"

namespace vst {

// [main-thread, after setupProcessing] A host fills only the fields named here; a processor
// that reads none of the context answers 0.
class IProcessContextRequirements : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x2A654303, 0xEF764E3D, 0x95B5FE83, 0x730EF6D0);

  enum Flags : uint32 {
    kNeedSystemTime = 1u << 0,
    kNeedContinousTimeSamples = 1u << 1,
    kNeedProjectTimeMusic = 1u << 2,
    kNeedBarPositionMusic = 1u << 3,
    kNeedCycleMusic = 1u << 4,
    kNeedSamplesToNextClock = 1u << 5,
    kNeedTempo = 1u << 6,
    kNeedTimeSignature = 1u << 7,
    kNeedChord = 1u << 8,
    kNeedFrameRate = 1u << 9,
    kNeedTransportState = 1u << 10,
  };

  virtual uint32 getProcessContextRequirements() = 0;
};

}  // namespace vst
