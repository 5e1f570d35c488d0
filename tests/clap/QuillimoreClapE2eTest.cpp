// Quillimore.clap end to end, through our CLAP test host: the test build of the module
// (QuillimoreTest.clap, told a temporary store folder and region by the environment) playing
// on every port configuration, its state, and its meeting with the VST3 module in one process:
// the same state chunk and one shared memory; and across processes: intervals played by a
// second host process (CLAP or VST3) reach both modules here, and a user preset saved by one
// instance reaches both modules through the shared preset file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "mem/MachineRegion.h"
#include "plugin/ParamId.h"
#include "plugin/Quillimore.h"
#include "plugin/StateChunk.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/ModuleTestFixture.h"
#include "tests/support/TestModules.h"
#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "abi/vst3/MidiMapping.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/RunLoop.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"

namespace quillimore::test {
namespace {

constexpr char kQuillimoreId[] = "com.vemoaudio.quillimore";

host::ClapModuleFile& clapModule() { return clapTestModule(); }
qhost::Vst3Module& vst3Module() { return vst3TestModule(); }

// One CLAP instance on a port configuration, its outputs kept per channel.
struct ClapPlayer {
  ClapPlayer(clap_id config, bool use64 = true, std::uint32_t block = 512, double rate = 48000.) {
    host::ClapHostOptions options;
    options.use64 = use64;
    inst = host::ClapInstance::create(clapModule().factory(), kQuillimoreId, options);
    if (!inst || !inst->init()) {
      ADD_FAILURE() << "no instance";
      inst.reset();
      return;
    }
    const auto* cfg = inst->extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
    EXPECT_TRUE(cfg != nullptr && cfg->select(inst->plugin(), config));
    EXPECT_TRUE(inst->activate(rate, 1, block));
    EXPECT_TRUE(inst->startProcessing());
  }
  void render(long frames, std::uint32_t block, host::ClapEventList* first = nullptr) {
    host::ClapEventList none;
    for (long done = 0; done < frames; done += block) {
      const auto n = static_cast<std::uint32_t>(std::min<long>(block, frames - done));
      ASSERT_EQ(inst->process(n, first != nullptr ? *first : none), CLAP_PROCESS_CONTINUE);
      first = nullptr;
      for (std::uint32_t port = 0; port < inst->outputPortCount(); ++port)
        for (std::uint32_t c = 0; c < 2; ++c) {
          const std::vector<double> o = inst->output(port, c);
          out[2 * port + c].insert(out[2 * port + c].end(), o.begin(), o.end());
        }
    }
  }
  double energy(int channel) const {
    double e = 0.0;
    for (double v : out[channel]) e += v * v;
    return e;
  }
  bool finite() const {
    for (const auto& ch : out)
      for (double v : ch)
        if (!std::isfinite(v)) return false;
    return true;
  }
  std::unique_ptr<host::ClapInstance> inst;
  std::vector<double> out[6];
};

// One VST3 instance of the same instrument, Main only.
struct Vst3Player {
  explicit Vst3Player(qhost::HostApplication& app) {
    std::string error;
    inst = qhost::Vst3Instance::create(vst3Module(), 0, error);
    if (!inst) {
      ADD_FAILURE() << error;
      return;
    }
    EXPECT_TRUE(inst->initialize(&app));
    EXPECT_TRUE(inst->useOutputBuses(1));
    inst->reserveFrames(16384);
    EXPECT_TRUE(inst->setup(48000., 512, true));
    EXPECT_TRUE(inst->start());
  }
  ~Vst3Player() {
    if (inst) {
      inst->stop();
      inst->terminate();
    }
  }
  void render(long frames) {
    for (long done = 0; done < frames; done += 512) {
      const int n = static_cast<int>(std::min<long>(512, frames - done));
      ASSERT_EQ(inst->process(n), vst::kResultOk);
      for (int i = 0; i < n; ++i) out.push_back(inst->out(0, 0, i));
    }
  }
  std::unique_ptr<qhost::Vst3Instance> inst;
  std::vector<double> out;
};

class QuillimoreClapE2e : public ModuleTestFixture {
 protected:
  QuillimoreClapE2e() : ModuleTestFixture("quillimore_clap_e2e") {}
  // A fresh CLAP instance playing one fixed note: its output depends only on the memory.
  std::vector<double> clapProbe() {
    ClapPlayer p(0);
    host::ClapEventList note;
    p.render(512, 512);
    note.noteOn(0, 62, 0.8);
    p.render(9600, 512, &note);
    return p.out[0];
  }
  std::vector<double> vst3Probe() {
    Vst3Player p(app);
    p.render(512);
    p.inst->events().noteOn(0, 0, 62, 0.8f);
    p.render(9600);
    return p.out;
  }

  qhost::HostApplication app{"Quillimore CLAP e2e host", true};
};

// Creation compares the id before anything is built: no instance, so no memory was opened.
TEST_F(QuillimoreClapE2e, AWrongPluginIdConstructsNothing) {
  for (const char* id : {"com.vemoaudio.quillimor", "com.vemoaudio.quillimore2", ""})
    EXPECT_EQ(host::ClapInstance::create(clapModule().factory(), id), nullptr) << id;
  namespace bip = boost::interprocess;
  EXPECT_THROW(bip::shared_memory_object(bip::open_only, region.c_str(), bip::read_only),
               bip::interprocess_exception)
      << "no instance opened the shared memory";
  EXPECT_TRUE(std::filesystem::is_empty(store)) << "no instance touched the store folder";
}

// Hosts read every text a plug-in hands them without testing for null: a widely used inspection
// tool prints each configuration's port types and stopped at the first null. Every `const char*`
// the module hands a host is a terminated string: "" where nothing is specified, the port's type
// where a port exists.
TEST_F(QuillimoreClapE2e, EveryTextHandedToAHostIsAString) {
  const clap_plugin_factory* f = clapModule().factory();
  const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  for (const char* text : {d->id, d->name, d->vendor, d->url, d->manual_url, d->support_url,
                           d->version, d->description})
    EXPECT_NE(text, nullptr);
  ASSERT_NE(d->features, nullptr);

  auto inst = host::ClapInstance::create(f, kQuillimoreId);
  ASSERT_TRUE(inst && inst->init());
  const auto* cfg = inst->extension<clap_plugin_audio_ports_config>(CLAP_EXT_AUDIO_PORTS_CONFIG);
  const auto* ports = inst->extension<clap_plugin_audio_ports>(CLAP_EXT_AUDIO_PORTS);
  ASSERT_TRUE(cfg != nullptr && ports != nullptr);
  for (std::uint32_t i = 0; i < cfg->count(inst->plugin()); ++i) {
    SCOPED_TRACE("configuration " + std::to_string(i));
    clap_audio_ports_config c{};
    ASSERT_TRUE(cfg->get(inst->plugin(), i, &c));
    EXPECT_STREQ(c.main_input_port_type, "") << "no audio input";
    EXPECT_STREQ(c.main_output_port_type, CLAP_PORT_STEREO);
    ASSERT_TRUE(cfg->select(inst->plugin(), c.id));
    for (std::uint32_t p = 0; p < ports->count(inst->plugin(), false); ++p) {
      clap_audio_port_info info{};
      ASSERT_TRUE(ports->get(inst->plugin(), p, false, &info));
      EXPECT_STREQ(info.port_type, CLAP_PORT_STEREO) << "port " << p;
    }
  }
  if (const auto* gui = inst->extension<clap_plugin_gui>(CLAP_EXT_GUI)) {
    const char* api = nullptr;
    bool floating = true;
    if (gui->get_preferred_api(inst->plugin(), &api, &floating)) {
      EXPECT_NE(api, nullptr);
    }
  }
}

TEST_F(QuillimoreClapE2e, PlaysOnEveryPortConfigurationInBothSampleSizes) {
  for (bool use64 : {true, false}) {
    for (clap_id config = 0; config < 3; ++config) {
      ClapPlayer p(config, use64, 256);
      ASSERT_TRUE(p.inst);
      ASSERT_EQ(p.inst->outputPortCount(), config + 1);
      // One block first: the instrument sees the connected buses block by block, and notes
      // that start after it has seen Bare connected get their memory-free twins.
      p.render(256, 256);
      host::ClapEventList notes;
      notes.noteOn(0, 60, 0.8);
      notes.noteOn(0, 67, 0.6);
      p.render(8192, 256, &notes);
      EXPECT_TRUE(p.finite());
      EXPECT_GT(p.energy(0), 0.0) << "config " << config;
      EXPECT_GT(p.energy(1), 0.0) << "config " << config;
      if (config >= 1) {
        EXPECT_GT(p.energy(2), 0.0) << "Bare carries the memory-free render";
      }
    }
  }
}

TEST_F(QuillimoreClapE2e, StateRoundTripsThroughShortStreams) {
  std::vector<std::uint8_t> saved;
  {
    ClapPlayer a(0);
    ASSERT_TRUE(a.inst);
    host::ClapEventList values;
    values.paramValue(0, 14, 1234.0);  // Cutoff, Hz
    values.paramValue(0, 4, 3.0);      // Body
    values.paramValue(0, 25, -6.0);    // Level, dB
    a.render(256, 256, &values);
    auto bytes = a.inst->saveState(7);
    ASSERT_TRUE(bytes.has_value());
    saved = *bytes;
  }
  ClapPlayer b(0);
  ASSERT_TRUE(b.inst);
  ASSERT_TRUE(b.inst->loadState(saved, 3));
  EXPECT_EQ(b.inst->paramValue(14), 1234.0);
  EXPECT_EQ(b.inst->paramValue(4), 3.0);
  EXPECT_EQ(b.inst->paramValue(25), -6.0);
  EXPECT_EQ(b.inst->saveState(), saved) << "the chunk comes back byte for byte";
  EXPECT_FALSE(b.inst->loadState({})) << "empty state";
  std::vector<std::uint8_t> noise(saved.size());
  for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<std::uint8_t>(i * 37 + 11);
  EXPECT_FALSE(b.inst->loadState(noise)) << "random state";
  EXPECT_EQ(b.inst->paramValue(14), 1234.0) << "a refused state changes nothing";
}

// The VST3 module saves the same chunk followed by its bypass flag.
TEST_F(QuillimoreClapE2e, Vst3StateRestoresInTheClapModuleWithTheSameSound) {
  std::vector<std::uint8_t> vst3State;
  std::vector<double> vst3Sound;
  {
    Vst3Player v(app);
    ASSERT_TRUE(v.inst);
    v.inst->parameterChanges().add(14, 0, 0.3);  // Cutoff, normalised
    v.inst->parameterChanges().add(5, 0, 0.2);   // Exciter
    v.render(512);
    ASSERT_TRUE(v.inst->getState(vst3State));
    v.inst->events().noteOn(0, 0, 62, 0.8f);
    v.out.clear();
    v.render(9600);
    vst3Sound = v.out;
  }
  ASSERT_GT(vst3State.size(), 4u);
  ClapPlayer c(0);
  ASSERT_TRUE(c.inst);
  ASSERT_TRUE(c.inst->loadState(vst3State));
  const auto clapState = c.inst->saveState();
  ASSERT_TRUE(clapState.has_value());
  EXPECT_EQ(*clapState, std::vector<std::uint8_t>(vst3State.begin(), vst3State.end() - 4))
      << "the same chunk, without the VST3 bypass flag";
  c.render(512, 512);
  host::ClapEventList note;
  note.noteOn(0, 62, 0.8);
  c.out[0].clear();
  c.render(9600, 512, &note);
  ASSERT_EQ(c.out[0].size(), vst3Sound.size());
  double diff = 0.0;
  for (std::size_t i = 0; i < vst3Sound.size(); ++i)
    diff = std::max(diff, std::fabs(c.out[0][i] - vst3Sound[i]));
  EXPECT_LT(diff, 1e-9) << "the same state and memory play the same sound in both modules";
}

// The other way round: the CLAP module's state (the chunk alone, no bypass flag after it)
// restores in the VST3 module, and both then play the same sound.
TEST_F(QuillimoreClapE2e, ClapStateRestoresInTheVst3ModuleWithTheSameSound) {
  std::vector<std::uint8_t> clapState;
  std::vector<double> clapSound;
  {
    ClapPlayer c(0);
    ASSERT_TRUE(c.inst);
    host::ClapEventList values;
    values.paramValue(0, kCutoff, 2345.0);  // Hz
    values.paramValue(0, kBody, 6.0);
    values.paramValue(0, kExciter, 2.0);
    c.render(512, 512, &values);
    auto bytes = c.inst->saveState();
    ASSERT_TRUE(bytes.has_value());
    clapState = *bytes;
    host::ClapEventList note;
    note.noteOn(0, 62, 0.8);
    c.out[0].clear();
    c.render(9600, 512, &note);
    clapSound = c.out[0];
  }
  Vst3Player v(app);
  ASSERT_TRUE(v.inst);
  ASSERT_EQ(v.inst->setState(clapState), vst::kResultOk);
  EXPECT_NEAR(v.inst->getParamNormalized(kBody), 0.6, 1e-9) << "Body 6 of 0..10";
  std::vector<std::uint8_t> vst3State;
  ASSERT_TRUE(v.inst->getState(vst3State));
  ASSERT_EQ(vst3State.size(), clapState.size() + 4) << "the chunk and the VST3 bypass flag";
  EXPECT_TRUE(std::equal(clapState.begin(), clapState.end(), vst3State.begin()))
      << "the same chunk comes back";
  v.render(512);
  v.inst->events().noteOn(0, 0, 62, 0.8f);
  v.out.clear();
  v.render(9600);
  ASSERT_EQ(v.out.size(), clapSound.size());
  double diff = 0.0;
  for (std::size_t i = 0; i < clapSound.size(); ++i)
    diff = std::max(diff, std::fabs(v.out[i] - clapSound[i]));
  EXPECT_LT(diff, 1e-9) << "the same state and memory play the same sound in both modules";
}

TEST_F(QuillimoreClapE2e, Vst3AndClapInstancesShareOneMemory) {
  const std::vector<double> vst3Before = vst3Probe();
  const std::vector<double> clapBefore = clapProbe();
  EXPECT_EQ(clapBefore.size(), vst3Before.size());
  {
    Vst3Player v(app);
    ClapPlayer c(0);
    ASSERT_TRUE(v.inst);
    ASSERT_TRUE(c.inst);
    // Each module claims its own slot, bookkept by its own module-wide list.
    withRegion([&](const mem::MachineRegion& r) {
      std::set<std::uint64_t> ids;
      for (const auto& s : r.slots)
        if (s.inUse == 1 && s.pid == ::getpid()) ids.insert(s.id);
      EXPECT_EQ(ids.size(), 2u);
    });
    std::uint64_t revisionBefore = 0;
    withRegion([&](const mem::MachineRegion& r) { revisionBefore = r.revision; });
    // The CLAP instance plays an interval; its idle tick engraves it.
    host::ClapEventList first, second;
    first.noteOn(0, 60, 0.9);
    c.render(24000, 512, &first);
    second.noteOn(0, 65, 0.9);
    c.render(512, 512, &second);
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      c.inst->fireTimers();
    }
    withRegion([&](const mem::MachineRegion& r) { EXPECT_GT(r.revision, revisionBefore); });
  }
  EXPECT_NE(vst3Probe(), vst3Before) << "the VST3 module hears what the CLAP module engraved";
  EXPECT_NE(clapProbe(), clapBefore);
  withRegion([&](const mem::MachineRegion& r) {
    for (const auto& s : r.slots) EXPECT_EQ(s.inUse, 0u) << "every instance freed its slot";
  });
}

// The memory outlives every process through the per-user memory file: what a CLAP instance
// engraved and wrote on its way out is what a VST3 instance plays after the region is gone
// (every host closed), when it seeds a new region from that file.
TEST_F(QuillimoreClapE2e, TheMemoryFileWrittenByTheClapModuleSeedsTheVst3Module) {
  const std::vector<double> fresh = vst3Probe();
  {
    ClapPlayer c(0);
    ASSERT_TRUE(c.inst);
    for (int pitch : {60, 67, 64}) {
      host::ClapEventList note;
      note.noteOn(0, pitch, 0.9);
      c.render(24000, 512, &note);
    }
    for (int i = 0; i < 3; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      c.inst->fireTimers();
    }
  }
  ASSERT_FALSE(std::filesystem::is_empty(store)) << "the CLAP instance wrote the memory file";
  const std::vector<double> engraved = vst3Probe();
  ASSERT_NE(engraved, fresh);
  boost::interprocess::shared_memory_object::remove(region.c_str());
  const std::vector<double> reopened = vst3Probe();
  ASSERT_EQ(reopened.size(), engraved.size());
  double fromEngraved = 0.0, fromFresh = 0.0;
  for (std::size_t i = 0; i < reopened.size(); ++i) {
    fromEngraved = std::max(fromEngraved, std::fabs(reopened[i] - engraved[i]));
    fromFresh = std::max(fromFresh, std::fabs(reopened[i] - fresh[i]));
  }
  // The memory fades with wall-clock time (days), so a few milliseconds change it only a little.
  EXPECT_LT(fromEngraved, 1e-3 * fromFresh) << "the new region holds what the CLAP module wrote";
}

// Across processes: a peer host process plays intervals through one module while this process
// holds nothing open; afterwards both modules here play with the engraved memory.
TEST_F(QuillimoreClapE2e, IntervalsPlayedInAnotherProcessReachBothModules) {
  struct Peer {
    const char* what;
    std::string command;
  };
  const std::string peerCommand = std::string(QUILLIMORE_CLAP_E2E_PEER);
  const Peer peers[] = {
      {"a CLAP peer",
       peerCommand + " clap '" + QUILLIMORE_CLAP_TEST_MODULE + "' " + kQuillimoreId},
      {"a VST3 peer", peerCommand + " vst3 '" + QUILLIMORE_VST3_TEST_BUNDLE + "'"},
  };
  for (const Peer& peer : peers) {
    const std::vector<double> vst3Before = vst3Probe();
    const std::vector<double> clapBefore = clapProbe();
    std::uint64_t revisionBefore = 0;
    withRegion([&](const mem::MachineRegion& r) { revisionBefore = r.revision; });
    // The peer inherits this test's store folder and region through the environment.
    ASSERT_EQ(std::system(peer.command.c_str()), 0) << peer.what;
    withRegion([&](const mem::MachineRegion& r) {
      EXPECT_GT(r.revision, revisionBefore) << peer.what << " engraved the shared memory";
      for (const auto& s : r.slots) EXPECT_EQ(s.inUse, 0u) << peer.what << " freed its slot";
    });
    EXPECT_NE(vst3Probe(), vst3Before) << "the VST3 module hears what " << peer.what << " played";
    EXPECT_NE(clapProbe(), clapBefore) << "the CLAP module hears what " << peer.what << " played";
  }
}

// The user presets live in one file of the store folder, announced through the region: a preset
// saved by any instance is offered by every instance of either module after its next idle tick.
// Neither plug-in interface can save a preset (only the editor does), so the saving instance is
// the plug-in class itself, driven directly on the same folder and region as the modules.
TEST_F(QuillimoreClapE2e, AUserPresetSavedByOneInstanceReachesBothModules) {
  ClapPlayer c(0);
  Vst3Player v(app);
  ASSERT_TRUE(c.inst);
  ASSERT_TRUE(v.inst);
  vst::ParamID programId = 0;
  {
    void* obj = nullptr;
    ASSERT_EQ(v.inst->component()->queryInterface(vst::IMidiMapping::iid.bytes, &obj), vst::kResultOk);
    auto* mapping = static_cast<vst::IMidiMapping*>(obj);
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, vst::kCtrlProgramChange, programId),
              vst::kResultTrue);
    mapping->release();
  }
  // Program 85 is the first user preset, after the 85 factory rows.
  const auto selectFirstUserPreset = [&] {
    host::ClapEventList change;
    change.midi(0, 0xC0, 85, 0);
    c.render(512, 512, &change);
    v.inst->parameterChanges().add(programId, 0, 85.0 / 127.0);
    v.render(512);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    c.inst->fireTimers();
    app.runLoop().fireTimers();
  };
  const double clapCutoff = *c.inst->paramValue(kCutoff);
  const double vst3Body = v.inst->getParamNormalized(kBody);
  selectFirstUserPreset();
  EXPECT_EQ(*c.inst->paramValue(kCutoff), clapCutoff) << "no user preset yet";
  EXPECT_EQ(v.inst->getParamNormalized(kBody), vst3Body) << "no user preset yet";

  {
    class Saver final : public Quillimore {
     public:
      Saver(const std::string& store, const std::string& region)
          : Quillimore(iplug::InstanceInfo{}, store, region) {}
      void set(int idx, double value) {
        GetParam(idx)->Set(value);
        OnParamChange(idx, iplug::kHost, 0);
      }
    } saver(store.string(), region);
    saver.OnIdle();
    saver.set(kCutoff, 1234.0);
    saver.set(kBody, 7.0);
    ASSERT_TRUE(saver.savePreset("shared between modules"));
  }
  selectFirstUserPreset();
  EXPECT_EQ(*c.inst->paramValue(kCutoff), 1234.0) << "the CLAP instance recalled the saved preset";
  EXPECT_EQ(*c.inst->paramValue(kBody), 7.0);
  EXPECT_NEAR(v.inst->getParamNormalized(kBody), 0.7, 1e-9)
      << "the VST3 instance recalled the saved preset (Body 7 of 0..10)";
}

// No host track name reaches a CLAP instance: it is labelled by the product name.
TEST_F(QuillimoreClapE2e, AClapInstanceIsLabelledByTheProductName) {
  ClapPlayer c(0);
  ASSERT_TRUE(c.inst);
  std::this_thread::sleep_for(std::chrono::milliseconds(25));
  c.inst->fireTimers();
  int labelled = 0;
  withRegion([&](const mem::MachineRegion& r) {
    for (const auto& s : r.slots) {
      mem::InstancePayload payload{};
      if (s.inUse == 1 && s.payload.load(payload)) {
        EXPECT_STREQ(payload.name, "Quillimore");
        ++labelled;
      }
    }
  });
  EXPECT_EQ(labelled, 1);
}

TEST_F(QuillimoreClapE2e, BlockSizesAndSampleRatesAcrossTheRange) {
  for (double rate : {8000., 44100., 768000.}) {
    for (std::uint32_t block : {1u, 16384u}) {
      ClapPlayer p(2, true, 16384, rate);
      ASSERT_TRUE(p.inst);
      p.render(block, block);
      host::ClapEventList note;
      note.noteOn(0, 57, 0.9);
      p.render(block == 1 ? 2048 : 16384, block, &note);
      EXPECT_TRUE(p.finite()) << rate << " Hz, blocks of " << block;
      EXPECT_GT(p.energy(0), 0.0) << rate << " Hz, blocks of " << block;
    }
  }
}

TEST_F(QuillimoreClapE2e, AChokeEndsANoteThatThePedalHolds) {
  // Late energy one to two seconds after the note is let go by a note-off, or choked, while the
  // sustain pedal stays down.
  double late[2] = {0.0, 0.0};
  for (int choke = 0; choke < 2; ++choke) {
    ClapPlayer p(0);
    ASSERT_TRUE(p.inst);
    host::ClapEventList start;
    start.midi(0, 0xB0, 64, 127);
    start.noteOn(0, 57, 0.9);
    p.render(9600, 512, &start);
    host::ClapEventList end;
    if (choke) end.noteChoke(0, 57);
    else end.noteOff(0, 57);
    p.render(48000, 512, &end);
    p.out[0].clear();
    p.render(48000, 512);
    late[choke] = p.energy(0);
  }
  EXPECT_GT(late[0], 0.0) << "the pedal holds a released note";
  EXPECT_LT(late[1], late[0] * 0.01) << "a choke ends it all the same";
}

TEST_F(QuillimoreClapE2e, ProcessNeitherAllocatesNorLocks) {
  if (!RealtimeGuard::enabled()) GTEST_SKIP() << "no allocation hooks in sanitizer builds";
  ClapPlayer p(2, false, 1024);
  ASSERT_TRUE(p.inst);
  p.render(1024, 1024);  // the instrument's first look at its buses
  host::ClapEventList events;
  events.noteOn(0, 60, 0.9);
  events.midi(0, 0xB0, 64, 127);
  events.paramValue(0, 14, 900.0);
  events.noteOn(0, 64, 0.5);
  events.noteChoke(0, 60);
  host::ClapEventList none;
  for (int round = 0; round < 3; ++round) {
    {
      RealtimeGuard guard;
      p.inst->process(1024, round == 0 ? events : none);
      p.inst->process(333, none);
      // reset is an audio-thread call too: it silences the instrument in place.
      if (round == 1) p.inst->plugin()->reset(p.inst->plugin());
      const RealtimeCounts counts = guard.counts();
      EXPECT_EQ(counts.allocations, 0u) << round;
      EXPECT_EQ(counts.locks, 0u) << round;
    }
    // The idle tick (engraving, on the main thread) between blocks.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    p.inst->fireTimers();
  }
}

TEST_F(QuillimoreClapE2e, ParameterValuesRoundTripThroughText) {
  ClapPlayer p(0);
  ASSERT_TRUE(p.inst);
  for (std::uint32_t i = 0; i < p.inst->paramCount(); ++i) {
    const auto info = p.inst->paramInfo(i);
    ASSERT_TRUE(info.has_value());
    for (double v : {info->min_value, info->default_value, info->max_value}) {
      const auto text = p.inst->valueToText(info->id, v);
      ASSERT_TRUE(text.has_value()) << info->name;
      const auto back = p.inst->textToValue(info->id, *text);
      ASSERT_TRUE(back.has_value()) << info->name << ": " << *text;
      // The text keeps the parameter's display precision: it must show the same value again.
      EXPECT_EQ(p.inst->valueToText(info->id, *back), text) << info->name;
    }
  }
}

// ---- A CLAP host's project: the state and every parameter's value -----------------------------

constexpr int kLoadBlocks = 8;
constexpr std::uint32_t kLoadBlock = 512;

struct ClapProject {
  std::vector<std::uint8_t> state;
  std::vector<std::pair<clap_id, double>> values;
};

ClapProject saveClapProject(host::ClapInstance& inst) {
  ClapProject project;
  const auto state = inst.saveState();
  EXPECT_TRUE(state);
  if (state) project.state = *state;
  for (std::uint32_t i = 0; i < inst.paramCount(); ++i) {
    const auto info = inst.paramInfo(i);
    EXPECT_TRUE(info);
    if (info) project.values.emplace_back(info->id, inst.paramValue(info->id).value_or(0.0));
  }
  return project;
}

RestoredState decodeState(const std::vector<std::uint8_t>& state) {
  const std::optional<RestoredState> r = readState(std::span<const std::uint8_t>(state), 0);
  EXPECT_TRUE(r);
  return r ? *r : RestoredState{};
}

// The ways hosts hand a project back: the state, and every saved value sent again as parameter
// events after it, before it, half before and half after, spread over blocks, or by a flush on
// the main thread after it.
enum class ClapLoad { StateOnly, ValuesAfter, ValuesBefore, HalfBeforeHalfAfter, SplitAcrossBlocks, FlushAfter };

const char* clapLoadName(ClapLoad how) {
  switch (how) {
    case ClapLoad::StateOnly: return "state only";
    case ClapLoad::ValuesAfter: return "values after the state";
    case ClapLoad::ValuesBefore: return "values before the state";
    case ClapLoad::HalfBeforeHalfAfter: return "half before, half after";
    case ClapLoad::SplitAcrossBlocks: return "values split across blocks";
    case ClapLoad::FlushAfter: return "flush after the state";
  }
  return "?";
}

// Always kLoadBlocks blocks of silence, whatever the way; values in no fixed order.
void loadClapProject(ClapPlayer& p, const ClapProject& project, ClapLoad how) {
  std::vector<std::pair<clap_id, double>> values = project.values;
  std::shuffle(values.begin(), values.end(), std::mt19937(static_cast<unsigned>(how) + 5));
  const std::size_t n = values.size();
  const auto events = [&](std::size_t from, std::size_t to) {
    host::ClapEventList e;
    for (std::size_t i = from; i < to; ++i) e.paramValue(0, values[i].first, values[i].second);
    return e;
  };
  int blocks = 0;
  const auto block = [&](host::ClapEventList e) {
    p.render(kLoadBlock, kLoadBlock, &e);
    ++blocks;
  };
  const auto load = [&] { ASSERT_TRUE(p.inst->loadState(project.state, 100)); };
  switch (how) {
    case ClapLoad::StateOnly:
      load();
      break;
    case ClapLoad::ValuesAfter:
      load();
      block(events(0, n));
      break;
    case ClapLoad::ValuesBefore:
      block(events(0, n));
      load();
      break;
    case ClapLoad::HalfBeforeHalfAfter:
      block(events(0, n / 2));
      load();
      block(events(n / 2, n));
      break;
    case ClapLoad::SplitAcrossBlocks:
      load();
      for (int k = 0; k < kLoadBlocks; ++k)
        block(events(n * static_cast<std::size_t>(k) / kLoadBlocks, n * static_cast<std::size_t>(k + 1) / kLoadBlocks));
      break;
    case ClapLoad::FlushAfter:
      load();
      p.inst->flushParams(events(0, n));
      break;
  }
  while (blocks < kLoadBlocks) block({});
  for (auto& channel : p.out) channel.clear();
}

// Three notes and their tail, with no idle tick: every instance plays the same memory.
void playClapPhrase(ClapPlayer& p) {
  for (int key : {57, 64, 60}) {
    host::ClapEventList on;
    on.noteOn(0, key, 0.8);
    p.render(4608, kLoadBlock, &on);
  }
  host::ClapEventList off;
  for (int key : {57, 64, 60}) off.noteOff(0, key);
  p.render(9728, kLoadBlock, &off);
}

void expectSavedProject(const RestoredState& now, const RestoredState& saved) {
  EXPECT_EQ(now.link.presetName, saved.link.presetName);
  EXPECT_EQ(now.link.character, saved.link.character);
  EXPECT_EQ(now.link.trackNameOverride, saved.link.trackNameOverride);
  EXPECT_EQ(now.link.followProgramChange, saved.link.followProgramChange);
  EXPECT_EQ(now.ab, saved.ab);
  for (int i = 0; i < kParamCount; ++i)
    EXPECT_EQ(now.params[static_cast<std::size_t>(i)], saved.params[static_cast<std::size_t>(i)]) << "parameter " << i;
}

class ClapProjectHost : public QuillimoreClapE2e {
 protected:
  static void tick(ClapPlayer& p) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    p.inst->fireTimers();
  }
  // A project far from "Init": factory preset 1 ("Worn threshold") picked by a MIDI program
  // change, then Cutoff, Body, Exciter and Level changed; the track name, A/B (both halves, B
  // playing) and the Program Change switch put into the state as the editor leaves them.
  ClapProject makeProject(bool followProgramChange) {
    ClapPlayer original(0);
    EXPECT_TRUE(original.inst);
    if (!original.inst) return {};
    host::ClapEventList program;
    program.midi(0, 0xC0, 1, 0);
    original.render(kLoadBlock, kLoadBlock, &program);
    tick(original);
    host::ClapEventList edits;
    edits.paramValue(0, kCutoff, 650.0);
    edits.paramValue(0, kBody, 7.0);
    edits.paramValue(0, kExciter, 4.0);
    edits.paramValue(0, kLevel, -6.5);
    original.render(kLoadBlock, kLoadBlock, &edits);
    const auto played = original.inst->saveState();
    EXPECT_TRUE(played);
    if (!played) return {};
    const RestoredState r = decodeState(*played);
    StateRecord edited;
    for (int i = 0; i < kParamCount; ++i)
      edited.params[static_cast<std::size_t>(i)] = r.params[static_cast<std::size_t>(i)].value_or(0.0);
    edited.editorWidth = r.editorWidth;
    edited.editorHeight = r.editorHeight;
    edited.seal = r.seal;
    edited.link = r.link;
    edited.link.trackNameOverride = "Lead line";
    edited.link.followProgramChange = followProgramChange;
    edited.ab.side = 1;
    edited.ab.halves[1].valid = true;
    edited.ab.halves[1].params = edited.params;
    edited.ab.halves[1].character = r.link.character;
    edited.ab.halves[0].valid = true;
    edited.ab.halves[0].params = edited.params;
    edited.ab.halves[0].params[kCutoff] = 300.0;
    EXPECT_TRUE(original.inst->loadState(encodeState(edited)));
    original.render(kLoadBlock, kLoadBlock);
    return saveClapProject(*original.inst);
  }
};

TEST_F(ClapProjectHost, EveryWayOfSendingTheSavedValuesBackRestoresTheProjectExactly) {
  const ClapProject project = makeProject(true);
  ASSERT_FALSE(project.state.empty());
  const RestoredState saved = decodeState(project.state);
  ASSERT_EQ(saved.link.presetName, "Worn threshold");
  ASSERT_EQ(saved.ab.side, 1);
  ASSERT_NE(saved.link.character, kDefaultCharacter);

  const ClapLoad ways[] = {ClapLoad::StateOnly, ClapLoad::ValuesAfter, ClapLoad::ValuesBefore,
                           ClapLoad::HalfBeforeHalfAfter, ClapLoad::SplitAcrossBlocks, ClapLoad::FlushAfter};
  std::vector<std::unique_ptr<ClapPlayer>> players;
  for (ClapLoad how : ways) {
    SCOPED_TRACE(clapLoadName(how));
    players.push_back(std::make_unique<ClapPlayer>(0));
    ASSERT_TRUE(players.back()->inst);
    ASSERT_NO_FATAL_FAILURE(loadClapProject(*players.back(), project, how));
  }
  ClapPlayer init(0);
  ASSERT_TRUE(init.inst);
  init.render(kLoadBlocks * kLoadBlock, kLoadBlock);
  for (auto& channel : init.out) channel.clear();
  for (int i = 0; i < 3; ++i)
    for (auto& p : players) tick(*p);

  for (std::size_t w = 0; w < players.size(); ++w) {
    SCOPED_TRACE(clapLoadName(ways[w]));
    host::ClapInstance& inst = *players[w]->inst;
    const auto now = inst.saveState();
    ASSERT_TRUE(now);
    expectSavedProject(decodeState(*now), saved);
    EXPECT_EQ(*now, project.state) << "the state saved again is the one loaded";
    for (const auto& [id, value] : project.values) EXPECT_EQ(inst.paramValue(id), value) << "host reads " << id;
  }
  for (auto& p : players) playClapPhrase(*p);
  playClapPhrase(init);
  const ClapPlayer& reference = *players[0];
  ASSERT_GT(reference.energy(0), 1e-6);
  EXPECT_NE(reference.out[0], init.out[0]) << "the project must not sound like Init";
  for (std::size_t w = 1; w < players.size(); ++w) {
    SCOPED_TRACE(clapLoadName(ways[w]));
    EXPECT_EQ(players[w]->out[0], reference.out[0]);
    EXPECT_EQ(players[w]->out[1], reference.out[1]);
  }
}

TEST_F(ClapProjectHost, ALiveProgramChangeAfterTheRestoreFollowsTheSwitch) {
  for (bool follow : {true, false}) {
    SCOPED_TRACE(follow ? "switch on" : "switch off");
    const ClapProject project = makeProject(follow);
    ASSERT_FALSE(project.state.empty());
    ClapPlayer p(0);
    ASSERT_TRUE(p.inst);
    ASSERT_NO_FATAL_FAILURE(loadClapProject(p, project, ClapLoad::HalfBeforeHalfAfter));
    tick(p);
    host::ClapEventList program;
    program.midi(0, 0xC0, 5, 0);  // "Clipped"
    p.render(kLoadBlock, kLoadBlock, &program);
    tick(p);
    const auto now = p.inst->saveState();
    ASSERT_TRUE(now);
    const RestoredState r = decodeState(*now);
    if (follow) {
      EXPECT_EQ(r.link.presetName, "Clipped");
      EXPECT_EQ(p.inst->paramValue(kExciter), 1.0) << "Mallet";
    } else {
      expectSavedProject(r, decodeState(project.state));
    }
  }
}

TEST_F(ClapProjectHost, OnlyChangesOutsideTheParametersMarkTheProject) {
  const ClapProject project = makeProject(true);
  ClapPlayer p(0);
  ASSERT_TRUE(p.inst);
  for (int i = 0; i < 3; ++i) tick(p);
  EXPECT_EQ(p.inst->dirtyMarks(), 0u) << "idle ticks";
  host::ClapEventList cutoff;
  cutoff.paramValue(0, kCutoff, 900.0);
  p.render(kLoadBlock, kLoadBlock, &cutoff);
  tick(p);
  EXPECT_EQ(p.inst->dirtyMarks(), 0u) << "a parameter the host changed itself";
  ASSERT_NO_FATAL_FAILURE(loadClapProject(p, project, ClapLoad::ValuesAfter));
  for (int i = 0; i < 3; ++i) tick(p);
  EXPECT_EQ(p.inst->dirtyMarks(), 0u) << "a restore with its values sent back";

  // A program change recalls a preset: its name and character live only in the state.
  host::ClapEventList program;
  program.midi(0, 0xC0, 9, 0);
  p.render(kLoadBlock, kLoadBlock, &program);
  tick(p);
  EXPECT_EQ(p.inst->dirtyMarks(), 1u);
  for (int i = 0; i < 3; ++i) tick(p);
  EXPECT_EQ(p.inst->dirtyMarks(), 1u) << "told once";
  EXPECT_FALSE(p.inst->calledOffMainThread());
}

}  // namespace
}  // namespace quillimore::test

namespace quillimore::test {
namespace {

// A host with nothing but a log: no timer and no callback requests, so the module's own idle
// worker ticks the instance.
struct LoggingHost {
  static const void* getExtension(const clap_host* h, const char* id) {
    return std::strcmp(id, CLAP_EXT_LOG) == 0 ? &static_cast<LoggingHost*>(h->host_data)->log : nullptr;
  }
  static void logMessage(const clap_host* h, clap_log_severity severity, const char* msg) {
    auto* self = static_cast<LoggingHost*>(h->host_data);
    std::lock_guard<std::mutex> lock(self->mutex);
    self->messages.emplace_back(severity, msg);
  }
  std::vector<std::pair<clap_log_severity, std::string>> heard() {
    std::lock_guard<std::mutex> lock(mutex);
    return messages;
  }

  clap_host_log log{&logMessage};
  clap_host host{CLAP_VERSION_DECLARED, this, "Logging Host", "Quillimore tests", "", "1.0", &getExtension,
                 nullptr, nullptr, nullptr};
  std::mutex mutex;
  std::vector<std::pair<clap_log_severity, std::string>> messages;
};

bool pushNothing(const clap_output_events*, const clap_event_header*) { return true; }

// Moves Forget through the params flush, as a host does while the plug-in is inactive: the
// idle tick then writes the machine-wide setting and the memory is to be saved.
void moveForget(const clap_plugin* plugin, double days) {
  const auto* params = static_cast<const clap_plugin_params*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
  ASSERT_NE(params, nullptr);
  host::ClapEventList in;
  in.paramValue(0, kForget, days);
  const clap_output_events out{nullptr, &pushNothing};
  params->flush(plugin, in.list(), &out);
}

}  // namespace

// The memory cannot be saved (a file stands where the data folder should be): the user hears
// of it in the host's log when the host keeps one.
TEST_F(QuillimoreClapE2e, AMemoryThatCannotBeSavedIsToldToTheHostsLog) {
  const std::string blocked = (store / "blocked").string();
  { std::ofstream(blocked) << "not a folder"; }
  ::setenv("QUILLIMORE_TEST_STORE", blocked.c_str(), 1);

  LoggingHost logging;
  const clap_plugin* plugin = clapModule().factory()->create_plugin(clapModule().factory(), &logging.host, kQuillimoreId);
  ASSERT_NE(plugin, nullptr);
  ASSERT_TRUE(plugin->init(plugin));
  moveForget(plugin, 30.0);
  quillimore::test::waitUntil([&] { return !logging.heard().empty(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // more ticks: still one message
  plugin->destroy(plugin);

  const auto heard = logging.heard();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].first, CLAP_LOG_ERROR);
  EXPECT_EQ(heard[0].second, "Quillimore: the memory cannot be saved to " + blocked + "/memory.bin: Not a directory");
}

// Without a host log, the same failure goes to standard error.
TEST_F(QuillimoreClapE2e, WithoutAHostLogTheFailureGoesToStandardError) {
  const std::string blocked = (store / "blocked").string();
  { std::ofstream(blocked) << "not a folder"; }
  ::setenv("QUILLIMORE_TEST_STORE", blocked.c_str(), 1);

  testing::internal::CaptureStderr();
  {
    auto inst = host::ClapInstance::create(clapModule().factory(), kQuillimoreId);
    ASSERT_TRUE(inst && inst->init());
    host::ClapEventList forget;
    forget.paramValue(0, kForget, 30.0);
    inst->flushParams(forget);
    for (int i = 0; i < 20; ++i) {
      inst->fireTimers();
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Quillimore: the memory cannot be saved to " + blocked + "/memory.bin: Not a directory\n"),
            std::string::npos)
      << err;
}

}  // namespace quillimore::test
