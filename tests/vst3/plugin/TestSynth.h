// TestSynth: a tiny instrument on our framework that writes what it receives where a host can
// read it back: a counting signal per output channel, and a report in its saved state.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "framework/vst3/IPlugVST3.h"

// The signal: channel c, absolute frame f -> c * 1000 + f % 1000 (exact in 32-bit floats), so a
// host sees routing, block splitting and continuity at once.
inline constexpr int kTestSynthModulus = 1000;

// Saved state: "TSYN", the parameter values (doubles), then a length-prefixed report.
inline constexpr int32_t kTestSynthMagic = iplug::fourCharCode("TSYN");

// Report layout (all int32 unless noted), in this order.
struct TestSynthReport {
  int32_t midiCount;  // messages received so far (the first kMidiLog are logged)
  uint8_t midi[256][3];
  int32_t resets;
  int32_t maxFrames;   // largest nFrames ProcessBlock was given
  int32_t blockSize;   // GetBlockSize() at the last block
  double sampleRate;   // GetSampleRate() at the last block
  int32_t idleTicks;
  int32_t host;        // GetHost()
  char trackName[64];
  int32_t connectedMask;  // IsChannelConnected(kOutput, c) bit c, at the last block
  int32_t paramChanges[3][4];  // per parameter, per source (reset, host, preset recall, ui)
  int32_t windowOpen;
  int32_t editorWidth;
  int32_t editorHeight;
};

class TestSynth final : public iplug::IPlugVST3 {
 public:
  static constexpr int kMidiLog = 256;
  explicit TestSynth(const iplug::InstanceInfo& info);

  void OnParamChange(int idx, iplug::EParamSource source, int) override;
  void OnReset() override { resets_.fetch_add(1); }
  void OnIdle() override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void ProcessMidiMsg(const iplug::IMidiMsg& msg) override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
  void GetBusName(iplug::ERoute direction, int busIdx, int nBuses, WDL_String& name) const override;
  void* OpenWindow(void* parent) override;
  void CloseWindow() override { windowOpen_.store(0); }
  bool ConstrainEditorResize(int& width, int& height) const override;

 private:
  int64_t position_ = 0;  // [audio-thread]
  std::array<std::array<uint8_t, 3>, kMidiLog> midi_{};
  std::atomic<int32_t> midiCount_{0};
  std::atomic<int32_t> resets_{0};
  std::atomic<int32_t> maxFrames_{0};
  std::atomic<int32_t> idleTicks_{0};
  std::atomic<int32_t> connectedMask_{0};
  std::atomic<int32_t> windowOpen_{0};
  std::atomic<bool> dirtyRequested_{false};  // program change 127 on channel 1 asks for it
  std::array<std::array<std::atomic<int32_t>, 4>, 3> paramChanges_{};
};
