// TestSynthHost: the shared fixture of the end-to-end tests: the test instrument's bundle loaded
// once per process, and helpers to read its report back through the saved state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/vst3/plugin/TestSynth.h"
#include "tools/host/vst3/AttributeList.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/MemoryStream.h"
#include "tools/host/vst3/PlugFrame.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"

namespace e2e {

inline qhost::Vst3Module& module() {
  static std::unique_ptr<qhost::Vst3Module> m = [] {
    std::string error;
    auto loaded = qhost::Vst3Module::load(TEST_SYNTH_BUNDLE, error);
    if (!loaded) ADD_FAILURE() << "cannot load " << TEST_SYNTH_BUNDLE << ": " << error;
    return loaded;
  }();
  return *m;
}

inline std::unique_ptr<qhost::Vst3Instance> makeInstance(vst::FUnknown* context) {
  std::string error;
  auto inst = qhost::Vst3Instance::create(module(), 0, error);
  EXPECT_TRUE(inst) << error;
  if (inst) {
    EXPECT_TRUE(inst->initialize(context));
  }
  return inst;
}

struct Report {
  double params[3]{};
  TestSynthReport r{};
  int32_t bypass = -1;
};

// Parses the test instrument's saved state (plus the wrapper's bypass trailer).
inline Report report(qhost::Vst3Instance& inst) {
  Report out;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(inst.getState(bytes));
  const size_t need = 4 + 24 + 4 + sizeof(TestSynthReport) + 4;
  if (bytes.size() != need) {
    ADD_FAILURE() << "state of " << bytes.size() << " bytes, expected " << need;
    return out;
  }
  std::memcpy(out.params, bytes.data() + 4, 24);
  std::memcpy(&out.r, bytes.data() + 32, sizeof(TestSynthReport));
  std::memcpy(&out.bypass, bytes.data() + 32 + sizeof(TestSynthReport), 4);
  return out;
}

// Expected test signal on plug-in channel `channel` at absolute frame `frame`.
inline double signal(int channel, long frame) { return channel * kTestSynthModulus + static_cast<double>(frame % kTestSynthModulus); }

}  // namespace e2e
