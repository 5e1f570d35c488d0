// AudioProcessor: processing set-up, the per-block data and the processor interface.
#pragma once

#include "abi/vst3/Events.h"
#include "abi/vst3/ParameterChanges.h"

namespace vst {

// Passed to canProcessSampleSize and carried in ProcessSetup and ProcessData, this value tells
// which member of the AudioBusBuffers union holds the channel pointers.
enum SymbolicSampleSizes : int32 { kSample32 = 0, kSample64 = 1 };
enum ProcessModes : int32 { kRealtime = 0, kPrefetch = 1, kOffline = 2 };

namespace SpeakerArr {
// Arrangements are bit masks passed to setBusArrangements and getBusArrangement; kEmpty means no
// speakers.
inline constexpr SpeakerArrangement kEmpty = 0;
inline constexpr SpeakerArrangement kMono = 1ull << 19;
inline constexpr SpeakerArrangement kStereo = 3;
}  // namespace SpeakerArr

// 24 bytes: the three int32 fill 12, then padding to 16 keeps sampleRate 8-aligned.
struct ProcessSetup {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 maxSamplesPerBlock;
  double sampleRate;
};

// 24 bytes: numChannels pads to 8 before silenceFlags, which holds one bit per channel, then one
// pointer follows.
struct AudioBusBuffers {
  int32 numChannels;
  uint64 silenceFlags;
  union {
    float** channelBuffers32;
    double** channelBuffers64;
  };
};

// keyNote, rootNote and chordMask pack into 4 bytes with no padding.
struct Chord {
  uint8 keyNote;
  uint8 rootNote;
  int16 chordMask;
};

struct FrameRate {
  uint32 framesPerSecond;
  uint32 flags;
};

struct ProcessContext {
  uint32 state;
  double sampleRate;
  TSize projectTimeSamples;
  int64 systemTime;
  TSize continousTimeSamples;
  double projectTimeMusic;
  double barPositionMusic;
  double cycleStartMusic;
  double cycleEndMusic;
  double tempo;
  int32 timeSigNumerator;
  int32 timeSigDenominator;
  Chord chord;
  int32 smpteOffsetSubframes;
  FrameRate frameRate;
  int32 samplesToNextClock;
};

// 80 bytes: five int32 end at 20 and pad to 24, then seven pointers take 8 bytes each.
struct ProcessData {
  int32 processMode;
  int32 symbolicSampleSize;
  int32 numSamples;
  int32 numInputs;
  int32 numOutputs;
  AudioBusBuffers* inputs;
  AudioBusBuffers* outputs;
  IParameterChanges* inputParameterChanges;
  IParameterChanges* outputParameterChanges;
  IEventList* inputEvents;
  IEventList* outputEvents;
  ProcessContext* processContext;
};

static_assert(sizeof(ProcessSetup) == 24);
static_assert(sizeof(AudioBusBuffers) == 24);
static_assert(sizeof(ProcessContext) == 112);
static_assert(sizeof(ProcessData) == 80);

// Hosts reach these methods by vtable slot after FUnknown's three, so their order here is part of
// the ABI.
class IAudioProcessor : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D);
  virtual tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs, int32 numOuts) = 0;
  virtual tresult getBusArrangement(int32 dir, int32 index, SpeakerArrangement& arr) = 0;
  virtual tresult canProcessSampleSize(int32 symbolicSampleSize) = 0;
  virtual uint32 getLatencySamples() = 0;
  virtual tresult setupProcessing(ProcessSetup& setup) = 0;
  virtual tresult setProcessing(TBool state) = 0;
  virtual tresult process(ProcessData& data) = 0;
  virtual uint32 getTailSamples() = 0;
};

// These are return values of getTailSamples: kNoTail means no tail after input stops, and
// kInfiniteTail is the largest uint32.
inline constexpr uint32 kNoTail = 0;
inline constexpr uint32 kInfiniteTail = 0xFFFFFFFFu;

}  // namespace vst
