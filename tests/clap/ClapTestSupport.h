// Shared pieces of the CLAP end-to-end tests: the test module, a ready instance and the probe
// block its saved state carries.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"

namespace quillimore::test {

inline constexpr char kTestPlugId[] = "org.quillimore.tests.clap-test-plug";
inline constexpr int kTestParams = 4;

inline std::unique_ptr<host::ClapModuleFile> loadTestModule() {
  std::string error;
  auto module = host::ClapModuleFile::load(QUILLIMORE_CLAP_TEST_PLUG, &error);
  EXPECT_NE(module, nullptr) << error;
  return module;
}

// What the test plug-in's saved state tells about it.
struct Probe {
  std::uint32_t magic = 0;
  double params[kTestParams] = {};
  std::uint32_t idleTicks = 0, idleOffMain = 0, resets = 0, midiCount = 0, lastMidi = 0,
                changes = 0, opens = 0, closes = 0, editorOpen = 0,
                constructionOverlaps = 0, openEditorsInModule = 0;
  int changesFrom(int source) const { return (changes >> (8 * source)) & 0xff; }
};

inline Probe readProbe(const host::ClapInstance& inst) {
  Probe p;
  auto bytes = inst.saveState();
  EXPECT_TRUE(bytes.has_value());
  if (!bytes || bytes->size() < 4 + 8 * kTestParams + 11 * 4) return p;
  const std::uint8_t* b = bytes->data();
  std::memcpy(&p.magic, b, 4);
  std::memcpy(p.params, b + 4, 8 * kTestParams);
  std::uint32_t words[11];
  std::memcpy(words, b + 4 + 8 * kTestParams, sizeof(words));
  p.idleTicks = words[0];
  p.idleOffMain = words[1];
  p.resets = words[2];
  p.midiCount = words[3];
  p.lastMidi = words[4];
  p.changes = words[5];
  p.opens = words[6];
  p.closes = words[7];
  p.editorOpen = words[8];
  p.constructionOverlaps = words[9];
  p.openEditorsInModule = words[10];
  return p;
}

// A loaded module (init done) and one instance, initialised; tests activate as they need.
class ClapInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = loadTestModule();
    ASSERT_NE(module_, nullptr);
    ASSERT_TRUE(module_->init());
    inst_ = makeInstance();
    ASSERT_NE(inst_, nullptr);
  }
  void TearDown() override {
    inst_.reset();
    module_.reset();
  }
  std::unique_ptr<host::ClapInstance> makeInstance(host::ClapHostOptions options = {}) {
    auto inst = host::ClapInstance::create(module_->factory(), kTestPlugId, options);
    if (inst && !inst->init()) return nullptr;
    return inst;
  }
  // Activates at rate with block frames and starts processing.
  void start(double rate = 48000., std::uint32_t block = 512) {
    ASSERT_TRUE(inst_->activate(rate, 1, block));
    ASSERT_TRUE(inst_->startProcessing());
  }
  bool selectConfig(clap_id id) {
    const auto* cfg =
        inst_->extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    return cfg != nullptr && cfg->select(inst_->plugin(), id);
  }

  std::unique_ptr<host::ClapModuleFile> module_;
  std::unique_ptr<host::ClapInstance> inst_;
};

}  // namespace quillimore::test
