// Constants: enumerations and fixed numbers shared by the framework base and its wrappers.
#pragma once

#include <cstdint>

namespace iplug {

// Where a parameter change came from; the plug-in uses it to decide whether a change is a user act.
enum EParamSource {
  kReset = 0,
  kHost = 1,
  kPresetRecall = 2,
  kUI = 3,
  kDelegate = 4,
  kRecompile = 5,
  kUnknown = 6,
};

enum ERoute {
  kInput = 0,
  kOutput = 1,
};

// Host codes from the host's name (LookUpHost). Only kHostCubase and kHostNuendo carry meaning
// for the plug-in; the rest only keep names apart.
enum EHost {
  kHostUninit = -1,
  kHostUnknown = 0,
  kHostReaper = 1,
  kHostProTools = 2,
  kHostCubase = 3,
  kHostNuendo = 4,
  kHostArdour = 5,
  kHostMixbus = 6,
  kHostBitwig = 7,
  kHostRenoise = 8,
  kHostWaveform = 9,
  kHostQtractor = 10,
  kHostCarla = 11,
  kHostLmms = 12,
  kHostZrythm = 13,
  kHostStudioOne = 14,
};

// Plug-in types in Config::plugType.
enum EPlugType {
  kEffect = 0,
  kInstrument = 1,
  kMIDIEffect = 2,
};

// Period of the idle tick, in milliseconds.
inline constexpr int IDLE_TIMER_RATE = 20;
// Block size and sample rate an instance assumes before the host sets them up.
inline constexpr int DEFAULT_BLOCK_SIZE = 1024;
inline constexpr double DEFAULT_SAMPLE_RATE = 44100.;

// Host-visible parameter ids beyond the plug-in's own (whose id is their index).
inline constexpr uint32_t kBypassParam = 65536;
inline constexpr uint32_t kPresetParam = 65537;
inline constexpr uint32_t kMIDICCParamStartIdx = 65538;

// Most channels and buses a configuration string may describe.
inline constexpr int kMaxChannels = 16;
inline constexpr int kMaxBuses = 8;

using sample = double;

// Four-character code as an int32, first character in the top byte.
constexpr int32_t fourCharCode(const char (&code)[5]) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint8_t>(code[0])) << 24) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(code[1])) << 16) |
                              (static_cast<uint32_t>(static_cast<uint8_t>(code[2])) << 8) |
                              static_cast<uint32_t>(static_cast<uint8_t>(code[3])));
}

}  // namespace iplug
