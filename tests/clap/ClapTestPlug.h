// A small instrument on the CLAP wrapper, built as ClapTestPlug.clap to prove the wrapper and
// the entry through a host: its output and saved state show what reached it.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "framework/clap/IPlugCLAP.h"

namespace quillimore::test {

enum TestParam { kGain = 0, kVoices, kMode, kCutoff, kTestParamCount };

// Audio: each held note adds velocity / 127 to Main (both channels), times Gain / 100.
// "Bare" channels carry half of Main, "Wear" the difference; this mirrors how the real
// instrument fills its three buses and makes every channel checkable.
// State: a magic, the four parameter values, then a probe block that only saving writes
// (counters the tests read back). A host named "Throwing Host" makes construction throw, one
// named "Slow Host" makes it linger; the module counts constructors that overlapped.
// Opening the editor runs a thread that behaves like the editor: one gesture on Gain
// (to 25 %) and a resize request to 1200 x 825.
class ClapTestPlug final : public iplug::IPlugCLAP {
 public:
  explicit ClapTestPlug(const iplug::InstanceInfo& info);

  void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override;
  void OnReset() override;
  void OnIdle() override;
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
  void ProcessMidiMsg(const iplug::IMidiMsg& msg) override;
  bool SerializeState(iplug::IByteChunk& chunk) const override;
  int UnserializeState(const iplug::IByteChunk& chunk, int startPos) override;
  void GetBusName(iplug::ERoute direction, int busIdx, int nBuses, WDL_String& name) const override;
  void* OpenWindow(void* parent) override;
  void CloseWindow() override;
  bool ConstrainEditorResize(int& width, int& height) const override;

  static constexpr std::uint32_t kMagic = 0x51545354;  // "QTST"
  static constexpr int kProbeWords = 11;  // 32-bit counters after the parameters

 private:
  void editorEdits();

  std::thread::id mainThread_;
  std::uint8_t velocity_[128] = {};  // [audio-thread] held notes
  std::atomic<std::uint32_t> idleTicks_{0};
  std::atomic<std::uint32_t> idleOffMain_{0};
  std::atomic<std::uint32_t> resets_{0};
  std::atomic<std::uint32_t> midiCount_{0};
  std::atomic<std::uint32_t> lastMidi_{0};  // status << 16 | data1 << 8 | data2
  std::atomic<std::uint32_t> hostChanges_{0};
  std::atomic<std::uint32_t> opens_{0};
  std::atomic<std::uint32_t> closes_{0};
  std::atomic<std::uint32_t> editorOpen_{0};
};

}  // namespace quillimore::test
