// A small instrument on the CLAP wrapper, built as ClapTestPlug.clap.
#include "tests/clap/ClapTestPlug.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "abi/clap/Host.h"

#include "clap/ClapModuleInfo.h"
#include "framework/MakePlug.h"
#include "tests/support/TestInstrumentConfig.h"

namespace quillimore::test {

namespace {

iplug::Config testConfig() { return testInstrumentConfig("Clap Test", kTestParamCount); }

// Source counts packed into one word: kReset in bits 0..7, kHost 8..15, kPresetRecall 16..23.
constexpr int kSourceShift[] = {0, 8, 16, 24};

const char* const kFeatures[] = {"instrument", "synthesizer", nullptr};

// Module-wide: constructors running right now, and how often one started while another ran.
std::atomic<int> gConstructing{0};
std::atomic<std::uint32_t> gConstructionOverlaps{0};
// Module-wide: editor windows open right now in any instance, so a test can see that destroying
// an instance closed its editor after the instance itself is gone.
std::atomic<std::uint32_t> gOpenEditors{0};

bool hostNamed(const iplug::InstanceInfo& info, const char* name) {
  const auto* host = static_cast<const clap_host*>(info.host);
  return host != nullptr && host->name != nullptr && std::strcmp(host->name, name) == 0;
}

// Counts this constructor as running for its lifetime; a "Slow Host" makes it linger, so
// constructors that are not serialised would be caught overlapping.
struct ConstructionWitness {
  explicit ConstructionWitness(const iplug::InstanceInfo& info) {
    if (gConstructing.fetch_add(1) > 0) gConstructionOverlaps.fetch_add(1);
    if (hostNamed(info, "Slow Host")) std::this_thread::sleep_for(std::chrono::milliseconds(3));
  }
  ~ConstructionWitness() { gConstructing.fetch_sub(1); }
};

}  // namespace

ClapTestPlug::ClapTestPlug(const iplug::InstanceInfo& info)
    : IPlugCLAP(info, testConfig()), mainThread_(std::this_thread::get_id()) {
  const ConstructionWitness witness(info);
  if (hostNamed(info, "Throwing Host")) throw std::runtime_error("construction refused");
  GetParam(kGain)->InitDouble("Gain", 50., 0., 100., 0.1, "%");
  GetParam(kVoices)->InitInt("Voices", 8, 1, 16);
  GetParam(kMode)->InitEnum("Mode", 0, 3, "", 0, "", {"Soft", "Hard", "Wild"});
  GetParam(kCutoff)->InitDouble("Cutoff", 2400., 80., 18000., 1., "Hz", 0, "",
                                iplug::IParam::ShapeExp());
}

void ClapTestPlug::editorEdits() {
  BeginInformHostOfParamChange(kGain);
  SendParameterValueFromUI(kGain, 0.25);
  EndInformHostOfParamChange(kGain);
  EditorResizeFromUI(1200, 825, true);
}

void ClapTestPlug::OnParamChange(int, iplug::EParamSource source, int) {
  if (source >= iplug::kReset && source <= iplug::kUI)
    hostChanges_.fetch_add(1u << kSourceShift[source]);
}

void ClapTestPlug::OnReset() {
  resets_.fetch_add(1);
  std::fill(std::begin(velocity_), std::end(velocity_), 0);
}

void ClapTestPlug::OnIdle() {
  idleTicks_.fetch_add(1);
  if (std::this_thread::get_id() != mainThread_) idleOffMain_.fetch_add(1);
}

void ClapTestPlug::ProcessMidiMsg(const iplug::IMidiMsg& msg) {
  midiCount_.fetch_add(1);
  lastMidi_.store(std::uint32_t{msg.mStatus} << 16 | std::uint32_t{msg.mData1} << 8 | msg.mData2);
  const int status = msg.StatusMsg();
  if (status == iplug::IMidiMsg::kNoteOn && msg.mData2 > 0) {
    velocity_[msg.mData1 & 127] = msg.mData2;
  } else if (status == iplug::IMidiMsg::kNoteOff || status == iplug::IMidiMsg::kNoteOn) {
    velocity_[msg.mData1 & 127] = 0;
  } else if (status == iplug::IMidiMsg::kControlChange && msg.mData1 == 123) {
    std::fill(std::begin(velocity_), std::end(velocity_), 0);
  }
}

void ClapTestPlug::ProcessBlock(iplug::sample**, iplug::sample** outputs, int nFrames) {
  double level = 0.;
  for (std::uint8_t v : velocity_) level += v / 127.;
  level *= GetParam(kGain)->Value() / 100.;
  const bool bare = IsChannelConnected(iplug::kOutput, 2) && IsChannelConnected(iplug::kOutput, 3);
  const bool wear = IsChannelConnected(iplug::kOutput, 4) && IsChannelConnected(iplug::kOutput, 5);
  for (int i = 0; i < nFrames; ++i) {
    outputs[0][i] = level;
    outputs[1][i] = level;
    if (bare) outputs[2][i] = outputs[3][i] = level * 0.5;
    if (wear) outputs[4][i] = outputs[5][i] = level - level * 0.5;
  }
}

bool ClapTestPlug::SerializeState(iplug::IByteChunk& chunk) const {
  const std::uint32_t magic = kMagic;
  chunk.Put(&magic);
  if (!SerializeParams(chunk)) return false;
  const std::uint32_t probe[] = {idleTicks_.load(), idleOffMain_.load(), resets_.load(),
                                 midiCount_.load(), lastMidi_.load(),    hostChanges_.load(),
                                 opens_.load(),     closes_.load(),      editorOpen_.load(),
                                 gConstructionOverlaps.load(), gOpenEditors.load()};
  for (std::uint32_t v : probe) chunk.Put(&v);
  return true;
}

int ClapTestPlug::UnserializeState(const iplug::IByteChunk& chunk, int startPos) {
  std::uint32_t magic = 0;
  const int pos = chunk.Get(&magic, startPos);
  if (pos < 0 || magic != kMagic) return -1;
  const int end = UnserializeParams(chunk, pos);
  // The probe block is not state; skip it when present.
  return end < 0 ? -1 : std::min(chunk.Size(), end + kProbeWords * 4);
}

void ClapTestPlug::GetBusName(iplug::ERoute direction, int busIdx, int nBuses,
                              WDL_String& name) const {
  static const char* const kNames[] = {"Main", "Bare", "Wear"};
  if (direction == iplug::kOutput && nBuses > 1 && busIdx >= 0 && busIdx < 3) {
    name.Set(kNames[busIdx]);
    return;
  }
  IPlugCLAP::GetBusName(direction, busIdx, nBuses, name);
}

void* ClapTestPlug::OpenWindow(void* parent) {
  opens_.fetch_add(1);
  if (editorOpen_.exchange(1) == 0) gOpenEditors.fetch_add(1);
  // The edits come from a thread of their own, as an editor's would; joined at once so the
  // tests know they are queued when the host's call returns.
  std::thread editor([this] { editorEdits(); });
  editor.join();
  return parent;
}

void ClapTestPlug::CloseWindow() {
  if (editorOpen_.exchange(0) != 0) {
    closes_.fetch_add(1);
    gOpenEditors.fetch_sub(1);
  }
}

// The instrument's own rule: width 672..3072, height follows at 960:660.
bool ClapTestPlug::ConstrainEditorResize(int& width, int& height) const {
  const int w = std::clamp(width, 672, 3072);
  const int h = static_cast<int>(static_cast<float>(w) * 660.f / 960.f + 0.5f);
  const bool unchanged = w == width && h == height;
  width = w;
  height = h;
  return unchanged;
}

}  // namespace quillimore::test

namespace quillimore {

const clap_plugin_descriptor& clapPluginDescriptor() {
  static const clap_plugin_descriptor descriptor{
      CLAP_VERSION_DECLARED,
      "org.quillimore.tests.clap-test-plug",
      "Clap Test",
      "Quillimore Tests",
      "",
      "",
      "",
      "1.0.0",
      "An instrument that shows what reaches it",
      test::kFeatures,
  };
  return descriptor;
}

iplug::IPlugCLAP* createClapPlug(const iplug::InstanceInfo& info) {
  return iplug::MakePlug<test::ClapTestPlug>(info);
}

}  // namespace quillimore
