// TestSynth: the test instrument and its module description.
#include "tests/vst3/plugin/TestSynth.h"

#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "framework/MakePlug.h"
#include "framework/vst3/Vst3ClassInfo.h"
#include "tests/support/TestInstrumentConfig.h"

namespace {

// The two four-character codes set here are the same ones vst3ClassInfo puts in the last two words
// of the class ID.
iplug::Config testConfig() {
  iplug::Config c = quillimore::test::testInstrumentConfig("QuillimoreTestSynth", 3, {400, 300, 200, 150, 800, 600});
  c.uniqueID = iplug::fourCharCode("Qtst");
  c.mfrID = iplug::fourCharCode("Qtes");
  return c;
}

}  // namespace

TestSynth::TestSynth(const iplug::InstanceInfo& info) : IPlugVST3(info, testConfig()) {
  // Lets the tests check that a failing constructor never reaches the host as an exception.
  if (std::getenv("QUILLIMORE_TEST_SYNTH_THROW")) throw std::runtime_error("constructor failure requested");
  // Parameter indices 0 to 2 match the three rows of paramChanges_ and the three doubles
  // UnserializeState reads back. OpenWindow sends Gain, index 0, the value 0.25.
  GetParam(0)->InitDouble("Gain", 0.5, 0., 1., 0.01, "", 0, "");
  GetParam(1)->InitEnum("Mode", 0, 3, "", 0, "", {"Soft", "Mid", "Hard"});
  GetParam(2)->InitDouble("Freq", 440., 20., 20000., 1., "Hz", 0, "", iplug::IParam::ShapeExp());
}

void TestSynth::OnParamChange(int idx, iplug::EParamSource source, int) {
  // Indices or sources outside 0..2 and 0..3 are dropped, so the fixed 3x4 counter array is never
  // overrun.
  if (idx >= 0 && idx < 3 && source >= 0 && source < 4) paramChanges_[static_cast<size_t>(idx)][static_cast<size_t>(source)].fetch_add(1);
}

void TestSynth::OnIdle() {
  idleTicks_.fetch_add(1);
  // Like a preset recall the editor asked for: tell the host every value, off the audio thread.
  if (dirtyRequested_.exchange(false)) DirtyParametersFromUI();
}

void TestSynth::ProcessBlock(iplug::sample**, iplug::sample** outputs, int nFrames) {
  // Every output channel is written, connected or not; the mask only records connection. For
  // example, channel 2 at absolute frame 1234 gets 2000 + 234 = 2234. Blocks of 4096, 0 and 333
  // leave position_ at 4096, 4096 and then 4429.
  if (nFrames > maxFrames_.load()) maxFrames_.store(nFrames);
  int mask = 0;
  for (int c = 0; c < MaxNChannels(iplug::kOutput); ++c) {
    if (IsChannelConnected(iplug::kOutput, c)) mask |= 1 << c;
    for (int i = 0; i < nFrames; ++i) outputs[c][i] = c * kTestSynthModulus + static_cast<double>((position_ + i) % kTestSynthModulus);
  }
  connectedMask_.store(mask);
  position_ += nFrames;
}

void TestSynth::ProcessMidiMsg(const iplug::IMidiMsg& msg) {
  // Status 0xC0 is a program change on channel 1; only program 127 raises the request.
  if (msg.mStatus == 0xC0 && msg.mData1 == 127) dirtyRequested_.store(true);
  const int32_t n = midiCount_.load(std::memory_order_relaxed);
  // Messages past kMidiLog are still counted but not logged. The release store pairs with the
  // acquire load in SerializeState, so logged entries below the count are visible there.
  if (n < kMidiLog) midi_[static_cast<size_t>(n)] = {msg.mStatus, msg.mData1, msg.mData2};
  midiCount_.store(n + 1, std::memory_order_release);
}

bool TestSynth::SerializeState(iplug::IByteChunk& chunk) const {
  chunk.Put(&kTestSynthMagic);
  if (!SerializeParams(chunk)) return false;
  TestSynthReport r{};
  r.midiCount = midiCount_.load(std::memory_order_acquire);
  for (int i = 0; i < kMidiLog && i < r.midiCount; ++i) std::memcpy(r.midi[i], midi_[static_cast<size_t>(i)].data(), 3);
  r.resets = resets_.load();
  r.maxFrames = maxFrames_.load();
  r.blockSize = GetBlockSize();
  r.sampleRate = GetSampleRate();
  r.idleTicks = idleTicks_.load();
  r.host = GetHost();
  WDL_String track;
  GetTrackName(track);
  // r was zero-initialised, and copying at most size minus one bytes leaves the last byte zero, so
  // the name is always terminated.
  std::strncpy(r.trackName, track.Get(), sizeof r.trackName - 1);
  r.connectedMask = connectedMask_.load();
  for (int p = 0; p < 3; ++p) {
    for (int s = 0; s < 4; ++s) r.paramChanges[p][s] = paramChanges_[static_cast<size_t>(p)][static_cast<size_t>(s)].load();
  }
  r.windowOpen = windowOpen_.load();
  r.editorWidth = GetEditorWidth();
  r.editorHeight = GetEditorHeight();
  // The length prefix lets UnserializeState skip the report without knowing its layout.
  const int32_t len = sizeof r;
  chunk.Put(&len);
  chunk.Put(&r);
  return true;
}

int TestSynth::UnserializeState(const iplug::IByteChunk& chunk, int startPos) {
  int32_t magic = 0;
  int pos = chunk.Get(&magic, startPos);
  if (pos < 0 || magic != kTestSynthMagic) return -1;
  double values[3];
  for (double& v : values) {
    pos = chunk.Get(&v, pos);
    if (pos < 0) return -1;
  }
  int32_t len = 0;
  pos = chunk.Get(&len, pos);
  // The widening to long long keeps pos plus len from overflowing int. The report bytes are
  // checked to fit but never read back.
  if (pos < 0 || len < 0 || static_cast<long long>(pos) + len > chunk.Size()) return -1;
  // Parameters change only after every read has succeeded, so a short or foreign chunk leaves them
  // as they were. The return value is the position just past the report.
  for (int i = 0; i < 3; ++i) GetParam(i)->Set(values[i]);
  OnParamReset(iplug::kPresetRecall);
  return pos + len;
}

void TestSynth::GetBusName(iplug::ERoute direction, int busIdx, int nBuses, WDL_String& name) const {
  static const char* const kNames[] = {"Main", "Bare", "Wear"};
  // Only output buses in a layout of more than one bus get these names; every other case goes to
  // the base class.
  if (direction == iplug::kOutput && nBuses > 1 && busIdx >= 0 && busIdx < 3) {
    name.Set(kNames[busIdx]);
    return;
  }
  IPlugVST3::GetBusName(direction, busIdx, nBuses, name);
}

void* TestSynth::OpenWindow(void* parent) {
  if (!parent) return nullptr;  // no window to open in, like an editor that cannot be made
  windowOpen_.store(1);
  // An editor would start its thread here; this one asks for a gesture and a resize at once.
  BeginInformHostOfParamChange(0);
  SendParameterValueFromUI(0, 0.25);
  EndInformHostOfParamChange(0);
  EditorResizeFromUI(500, 375, true);
  return parent;
}

bool TestSynth::ConstrainEditorResize(int& width, int& height) const {
  // Keep 4:3, like a fixed-proportion editor.
  const int w = width < 200 ? 200 : (width > 800 ? 800 : width);
  // For example, a proposed 1000x700 becomes 800x600 and the function returns false; 400x300 is
  // kept and it returns true.
  const int h = w * 3 / 4;
  const bool same = w == width && h == height;
  width = w;
  height = h;
  return same;
}

const iplug::Vst3ClassInfo& iplug::vst3ClassInfo() {
  // The lambda runs once, on first call, and every later call returns the same object.
  static const Vst3ClassInfo info = [] {
    Vst3ClassInfo c;
    c.vendor = "Quillimore Tests";
    c.classIdWords[0] = 0x51A7E570;
    c.classIdWords[1] = 0x0BADF00D;
    c.classIdWords[2] = static_cast<uint32_t>(fourCharCode("Qtes"));
    c.classIdWords[3] = static_cast<uint32_t>(fourCharCode("Qtst"));
    c.name = "QuillimoreTestSynth";
    c.subCategories = "Instrument|Synth";
    c.version = "1.0.0";
    c.sdkVersion = "VST 3.8.1";
    c.create = [](const InstanceInfo& i) -> IPlugVST3* { return MakePlug<TestSynth>(i); };
    return c;
  }();
  return info;
}
