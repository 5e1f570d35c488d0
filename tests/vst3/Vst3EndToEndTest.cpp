// The VST3 wrapper end to end: the test instrument's bundle loaded through our test host.
#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "abi/vst3/ChannelContext.h"
#include "abi/vst3/MidiMapping.h"
#include "abi/vst3/PlugView.h"
#include "tests/support/WaitUntil.h"
#include "tests/vst3/TestSynthHost.h"

using namespace std::chrono_literals;
using e2e::makeInstance;
using e2e::module;
using e2e::report;
using e2e::signal;

namespace {

// The wrapper's own bypass parameter id. parameterInfo(3) must report it, and the int32 trailer of
// the saved state holds its value.
constexpr vst::ParamID kBypass = 65536;

// Waits (up to a generous limit, machines are busy) until the instance reports `ticks` idle ticks.
bool waitForTicks(qhost::Vst3Instance& inst, int ticks) {
  // Polls by reading the whole saved state, because idle ticks are only visible through report().
  return quillimore::test::waitUntil([&] { return report(inst).r.idleTicks >= ticks; });
}

// A file that cannot be opened reads as an empty string, which the caller's ASSERT_FALSE on
// empty() turns into a failure.
std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// ---- Scanning ---------------------------------------------------------------------------------

TEST(Vst3Scan, FactoryAndClassRecordsDescribeTheOneClass) {
  qhost::Vst3Module& m = module();
  EXPECT_STREQ(m.factoryInfo().vendor, "Quillimore Tests");
  // Only the Unicode flag is set in the factory info.
  EXPECT_EQ(m.factoryInfo().flags, vst::PFactoryInfo::kUnicode);
  ASSERT_EQ(m.classes().size(), 1u);
  const qhost::Vst3ClassRecord& c = m.classes()[0];
  EXPECT_EQ(c.cidHex, "51A7E5700BADF00D5174657351747374");
  EXPECT_EQ(c.category, "Audio Module Class");
  EXPECT_EQ(c.name, "QuillimoreTestSynth");
  EXPECT_EQ(c.nameW, "QuillimoreTestSynth");
  EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
  EXPECT_EQ(c.classFlags, 2u);
  EXPECT_EQ(c.subCategories, "Instrument|Synth");
  EXPECT_EQ(c.version, "1.0.0");
  EXPECT_EQ(c.sdkVersion, "VST 3.8.1");
  ASSERT_NE(m.factory3(), nullptr);
  vst::PClassInfo info{};
  // Index 1 is past the single class, so the lookup must fail rather than return a record.
  EXPECT_NE(m.factory()->getClassInfo(1, &info), vst::kResultOk);

  // The UTF-16 record says what the ASCII one says, field by field.
  vst::PClassInfo2 ascii{};
  vst::PClassInfoW wide{};
  ASSERT_EQ(m.factory3()->getClassInfo2(0, &ascii), vst::kResultOk);
  ASSERT_EQ(m.factory3()->getClassInfoUnicode(0, &wide), vst::kResultOk);
  // Copies UTF-16 units to chars one for one, stopping at the terminator or after 64 units. This
  // is enough here only because every compared text is ASCII.
  const auto narrow = [](const vst::TChar* text) {
    std::string out;
    for (int i = 0; i < 64 && text[i] != 0; ++i) out.push_back(static_cast<char>(text[i]));
    return out;
  };
  EXPECT_EQ(std::memcmp(wide.cid, ascii.cid, 16), 0);
  EXPECT_EQ(wide.cardinality, ascii.cardinality);
  EXPECT_STREQ(wide.category, ascii.category);
  EXPECT_EQ(narrow(wide.name), ascii.name);
  EXPECT_EQ(wide.classFlags, ascii.classFlags);
  EXPECT_STREQ(wide.subCategories, ascii.subCategories);
  EXPECT_EQ(narrow(wide.vendor), ascii.vendor);
  EXPECT_EQ(narrow(wide.version), ascii.version);
  EXPECT_EQ(narrow(wide.sdkVersion), ascii.sdkVersion);
  // As with the ASCII record, index 1 past the only class is refused.
  EXPECT_NE(m.factory3()->getClassInfoUnicode(1, &wide), vst::kResultOk);
}

TEST(Vst3Scan, GetPluginFactoryReturnsTheSameFactoryEveryTime) {
  // Calls the exported entry point directly, not through the module object. Each call hands out a
  // reference, so both pointers are released at the end.
  auto get = reinterpret_cast<vst::GetFactoryProc>(dlsym(module().handle(), "GetPluginFactory"));
  ASSERT_NE(get, nullptr);
  vst::IPluginFactory* a = get();
  vst::IPluginFactory* b = get();
  EXPECT_EQ(a, b);
  // Both calls must also return the factory the module already holds, so the entry point never
  // makes a second factory.
  EXPECT_EQ(a, module().factory());
  a->release();
  b->release();
}

TEST(Vst3Scan, ModuleInfoMatchesTheFactory) {
  const std::string json = readFile(std::string(TEST_SYNTH_BUNDLE) + "/Contents/Resources/moduleinfo.json");
  ASSERT_FALSE(json.empty());
  EXPECT_NE(json.find("\"CID\": \"" + module().classes()[0].cidHex + "\""), std::string::npos);
  EXPECT_NE(json.find("\"Sub Categories\": [\"Instrument\", \"Synth\"]"), std::string::npos);
  EXPECT_NE(json.find("\"SDKVersion\": \"VST 3.8.1\""), std::string::npos);
}

TEST(Vst3Scan, ModuleExportsExactlyItsThreeEntryPoints) {
  // Lists the dynamic symbols the library itself defines. Each line of nm's output is read as
  // address, type and name, and only lines with all three add a name. Any extra exported name,
  // even a harmless helper, makes the set comparison fail.
  const std::string cmd = "nm -D --defined-only '" + module().libraryPath() + "'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  char line[1024];
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream s(line);
    std::string addr, type, name;
    if (s >> addr >> type >> name) names.insert(name);
  }
  // A nonzero exit status, for example when nm is missing, fails here instead of leaving an empty
  // set to compare.
  ASSERT_EQ(pclose(p), 0);
  EXPECT_EQ(names, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

TEST(Vst3Scan, ModuleEntryAndExitNest) {
  // A second loader of the same file shares the module; its exit must not tear down ours.
  void* h = dlopen(module().libraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
  // dlopen of a file that is already loaded returns the same handle and only takes another
  // reference.
  ASSERT_EQ(h, module().handle());
  auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(h, "ModuleEntry"));
  auto exit = reinterpret_cast<bool (*)()>(dlsym(h, "ModuleExit"));
  // One extra ModuleEntry/ModuleExit pair on top of the module's own entry. Afterwards a fresh
  // instance must still get idle ticks, so the extra exit left the first entry's services running.
  EXPECT_TRUE(entry(h));
  EXPECT_TRUE(exit());
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  EXPECT_TRUE(waitForTicks(*inst, 1));  // the idle worker still runs
  // Drops only the reference this test took with dlopen, so the shared module stays loaded for
  // later tests.
  dlclose(h);
}

TEST(Vst3Scan, FailingConstructorIsReportedNotThrown) {
  // The variable makes the test instrument's constructor throw. The factory must turn that into an
  // error result and leave obj null. The variable is unset right after the call, so later
  // instances construct normally.
  setenv("QUILLIMORE_TEST_SYNTH_THROW", "1", 1);
  void* obj = nullptr;
  const vst::tresult r = module().factory()->createInstance(module().classes()[0].cid, vst::IComponent::iid.bytes, &obj);
  unsetenv("QUILLIMORE_TEST_SYNTH_THROW");
  EXPECT_NE(r, vst::kResultOk);
  EXPECT_EQ(obj, nullptr);
  // A class id that matches no class is refused as well.
  EXPECT_NE(module().factory()->createInstance("not a class id....", vst::IComponent::iid.bytes, &obj), vst::kResultOk);
}

TEST(Vst3Scan, TwoModulesInOneProcessKeepTheirOwnServicesAndUnloadCompletely) {
  qhost::HostApplication app;
  auto inA = makeInstance(&app);
  ASSERT_TRUE(inA);
  std::string error;
  // A copy of the bundle at another path loads as a separate library, so its handle and factory
  // differ from the shared module's.
  auto copy = qhost::Vst3Module::load(TEST_SYNTH_COPY_BUNDLE, error);
  ASSERT_TRUE(copy) << error;
  EXPECT_NE(copy->handle(), module().handle());
  EXPECT_NE(copy->factory(), module().factory());
  {
    // inB lives in this inner block, so it is destroyed before the copy's module is reset below.
    auto inB = qhost::Vst3Instance::create(*copy, 0, error);
    ASSERT_TRUE(inB) << error;
    ASSERT_TRUE(inB->initialize(&app));
    EXPECT_TRUE(waitForTicks(*inB, 1));
  }
  const std::string path = copy->libraryPath();
  copy.reset();  // ModuleExit stops the copy's idle worker; dlclose must really unload it
  // With RTLD_NOLOAD, dlopen returns null only when the library is no longer resident, so this
  // shows the copy was really unloaded.
  EXPECT_EQ(dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
  // The first module keeps ticking: at least two more ticks must arrive after the copy is gone.
  const int before = report(*inA).r.idleTicks;
  EXPECT_TRUE(waitForTicks(*inA, before + 2));  // our module's worker is untouched
}

// ---- Buses ------------------------------------------------------------------------------------

TEST(Vst3Buses, DeclaresThreeStereoOutputsAndOneEventInput) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  vst::IComponent* c = inst->component();
  // The instrument has three audio outputs, no audio inputs and one event input.
  EXPECT_EQ(c->getBusCount(vst::kAudio, vst::kOutput), 3);
  EXPECT_EQ(c->getBusCount(vst::kAudio, vst::kInput), 0);
  EXPECT_EQ(c->getBusCount(vst::kEvent, vst::kInput), 1);
  // Output bus names in order. Only the first is the main bus and carries a flag; the other two
  // are aux buses with no flags.
  const char* names[] = {"Main", "Bare", "Wear"};
  for (int i = 0; i < 3; ++i) {
    vst::BusInfo info{};
    ASSERT_EQ(c->getBusInfo(vst::kAudio, vst::kOutput, i, info), vst::kResultOk);
    EXPECT_EQ(inst->outputBusName(i), names[i]);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(info.busType, i == 0 ? vst::kMain : vst::kAux);
    EXPECT_EQ(info.flags, i == 0 ? 1u : 0u);
  }
  vst::BusInfo info{};
  // Index 3 is one past the last output bus and gets kInvalidArgument, not merely a false result.
  EXPECT_EQ(c->getBusInfo(vst::kAudio, vst::kOutput, 3, info), vst::kInvalidArgument);
  ASSERT_EQ(c->getBusInfo(vst::kEvent, vst::kInput, 0, info), vst::kResultOk);
  char name[64];
  // info.name is a String128, so 128 units are offered to the conversion.
  vst::toUtf8(info.name, 128, name, sizeof name);
  EXPECT_STREQ(name, "MIDI Input");
}

TEST(Vst3Buses, ArrangementsMatchingALayoutAreAcceptedOthersRefused) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  vst::IAudioProcessor* p = inst->processor();
  // Four stereo arrangements. Each call below passes a prefix of this array, chosen by its count.
  vst::SpeakerArrangement stereo[4] = {vst::SpeakerArr::kStereo, vst::SpeakerArr::kStereo, vst::SpeakerArr::kStereo,
                                       vst::SpeakerArr::kStereo};
  vst::SpeakerArrangement mono[1] = {vst::SpeakerArr::kMono};
  // Refused: four outputs (more than the three buses), a mono output, any input arrangement, and
  // zero outputs. One or two stereo outputs are accepted, and the bus count follows the
  // arrangement.
  EXPECT_EQ(p->setBusArrangements(nullptr, 0, stereo, 4), vst::kResultFalse);
  EXPECT_EQ(p->setBusArrangements(nullptr, 0, mono, 1), vst::kResultFalse);
  EXPECT_EQ(p->setBusArrangements(stereo, 1, stereo, 1), vst::kResultFalse);
  EXPECT_EQ(p->setBusArrangements(nullptr, 0, stereo, 0), vst::kResultFalse);
  EXPECT_EQ(p->setBusArrangements(nullptr, 0, stereo, 1), vst::kResultTrue);
  EXPECT_EQ(inst->component()->getBusCount(vst::kAudio, vst::kOutput), 1);
  EXPECT_EQ(inst->outputBusName(0), "Output");  // one bus keeps the framework's own name
  // With two buses, the second bus takes its own name again.
  EXPECT_EQ(p->setBusArrangements(nullptr, 0, stereo, 2), vst::kResultTrue);
  EXPECT_EQ(inst->outputBusName(1), "Bare");
  vst::SpeakerArrangement arr = 0;
  EXPECT_EQ(p->getBusArrangement(vst::kOutput, 1, arr), vst::kResultOk);
  EXPECT_EQ(arr, vst::SpeakerArr::kStereo);
  // Only two buses exist now, so index 2 has no arrangement.
  EXPECT_NE(p->getBusArrangement(vst::kOutput, 2, arr), vst::kResultOk);
}

// ---- Processing ---------------------------------------------------------------------------------

TEST(Vst3Processing, OneTwoAndThreeBusesCarryEveryChannelIn32And64Bit) {
  // Six runs: every bus count from one to three, each in 32-bit and 64-bit.
  for (bool use64 : {false, true}) {
    for (int buses = 1; buses <= 3; ++buses) {
      qhost::HostApplication app;
      auto inst = makeInstance(&app);
      ASSERT_TRUE(inst);
      ASSERT_TRUE(inst->useOutputBuses(buses));
      ASSERT_TRUE(inst->setup(48000, 256, use64));
      EXPECT_EQ(report(*inst).r.resets, 1);  // set-up resets the plug-in
      ASSERT_TRUE(inst->start());
      long pos = 0;
      for (int block = 0; block < 3; ++block) {
        // Prefilling every output with -7 makes any sample the plug-in did not write show up as a
        // mismatch, never as a leftover that matches.
        inst->fillOutputs(-7);
        ASSERT_EQ(inst->process(256), vst::kResultOk);
        for (int b = 0; b < buses; ++b)
          for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; i += 17) ASSERT_EQ(inst->out(b, c, i), signal(b * 2 + c, pos + i)) << use64 << buses << b << c;
        pos += 256;
      }
      // One bit per connected plug-in channel: one bus gives 0b11, and three buses give 0b111111,
      // which is 63.
      EXPECT_EQ(report(*inst).r.connectedMask, (1 << (2 * buses)) - 1);
      inst->stop();
      EXPECT_EQ(report(*inst).r.resets, 2);  // and so does stopping
    }
  }
}

TEST(Vst3Processing, BlockSizesZeroOneAndLargerThanAnnounced) {
  struct Case {
    int announced;
    std::vector<int> blocks;
    int maxGiven;  // largest block the plug-in may have seen
  };
  // In the first case the blocks of 16384 and 700 frames exceed the announced 512, yet every frame
  // is right and maxFrames stays 512. Larger blocks therefore reach the plug-in in pieces no
  // bigger than announced. The third case does the same with pieces of one frame.
  const Case cases[] = {
      {512, {0, 1, 16384, 1, 0, 700}, 512},
      {16384, {16384, 0, 1}, 16384},
      {1, {3, 1}, 1},
  };
  for (bool use64 : {false, true}) {
    for (const Case& k : cases) {
      qhost::HostApplication app;
      auto inst = makeInstance(&app);
      ASSERT_TRUE(inst);
      // Makes the host's buffers large enough for the biggest block in any case, 16384 frames.
      inst->reserveFrames(16384);
      ASSERT_TRUE(inst->useOutputBuses(3));
      ASSERT_TRUE(inst->setup(44100, k.announced, use64));
      ASSERT_TRUE(inst->start());
      long pos = 0;
      for (int n : k.blocks) {
        inst->fillOutputs(-7);
        ASSERT_EQ(inst->process(n), vst::kResultOk);
        if (n == 0) {
          EXPECT_EQ(inst->out(0, 0, 0), -7.);  // nothing written by a flush
        }
        // Only bus 2's right channel, plug-in channel 5, is checked, but at every frame of every
        // block.
        for (int i = 0; i < n; ++i) ASSERT_EQ(inst->out(2, 1, i), signal(5, pos + i)) << "block " << n << " frame " << i;
        pos += n;
      }
      const e2e::Report r = report(*inst);
      EXPECT_EQ(r.r.maxFrames, k.maxGiven);
      // blockSize is the size the host announced, which can differ from the largest block the
      // plug-in was given.
      EXPECT_EQ(r.r.blockSize, k.announced);
    }
  }
}

TEST(Vst3Processing, HostThatNeverSetsUpStillGetsSound) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  // No setup call is made, so start and process run on defaults. The 3000 frames exceed the
  // 1024-frame default checked below, so this block is split into pieces as well.
  inst->reserveFrames(3000);
  ASSERT_TRUE(inst->start());
  ASSERT_EQ(inst->process(3000), vst::kResultOk);
  for (int i = 0; i < 3000; i += 7) ASSERT_EQ(inst->out(0, 1, i), signal(1, i));
  const e2e::Report r = report(*inst);
  EXPECT_EQ(r.r.maxFrames, 1024);  // the default block size until the host sets one
  // 44100 is the rate the plug-in sees when the host never sets one.
  EXPECT_EQ(r.r.sampleRate, 44100.);
}

TEST(Vst3Processing, SampleRatesFrom8kTo768kReachThePlugIn) {
  for (double rate : {8000., 44100., 96000., 192000., 768000.}) {
    qhost::HostApplication app;
    auto inst = makeInstance(&app);
    ASSERT_TRUE(inst);
    ASSERT_TRUE(inst->setup(rate, 128, false));
    ASSERT_TRUE(inst->start());
    ASSERT_EQ(inst->process(128), vst::kResultOk);
    EXPECT_EQ(report(*inst).r.sampleRate, rate);
  }
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  // A NaN sample rate must be refused. So must a symbolic sample size of 7, which is neither
  // kSample32 nor the 64-bit size used elsewhere.
  vst::ProcessSetup bad{vst::kRealtime, vst::kSample32, 128, std::nan("")};
  EXPECT_NE(inst->processor()->setupProcessing(bad), vst::kResultOk);
  bad.sampleRate = 48000;
  bad.symbolicSampleSize = 7;
  EXPECT_NE(inst->processor()->setupProcessing(bad), vst::kResultOk);
}

TEST(Vst3Processing, InactiveOrMissingBusesAreNotConnectedAndLeaveSilence) {
  for (bool use64 : {false, true}) {
    qhost::HostApplication app;
    auto inst = makeInstance(&app);
    ASSERT_TRUE(inst);
    ASSERT_TRUE(inst->useOutputBuses(3));
    // Bus 1 is deactivated before setup. Its channels 2 and 3 drop out of the mask, which becomes
    // 0b110011. Its output reads 0, not the -7 prefill, so an inactive bus is written as silence.
    inst->component()->activateBus(vst::kAudio, vst::kOutput, 1, 0);
    ASSERT_TRUE(inst->setup(48000, 64, use64));
    ASSERT_TRUE(inst->start());
    inst->fillOutputs(-7);
    ASSERT_EQ(inst->process(64), vst::kResultOk);
    EXPECT_EQ(inst->out(1, 0, 10), 0.);
    EXPECT_EQ(inst->out(2, 0, 10), signal(4, 10));
    EXPECT_EQ(report(*inst).r.connectedMask, 0b110011);
    // A host that passes fewer buses than arranged: the missing ones are not connected.
    inst->component()->activateBus(vst::kAudio, vst::kOutput, 1, 1);
    // With only the first bus passed, just channels 0 and 1 are connected. With no buses passed,
    // none are.
    ASSERT_EQ(inst->processWithBuses(64, 1), vst::kResultOk);
    EXPECT_EQ(report(*inst).r.connectedMask, 0b11);
    ASSERT_EQ(inst->processWithBuses(64, 0), vst::kResultOk);
    EXPECT_EQ(report(*inst).r.connectedMask, 0);
  }
}

// ---- MIDI ---------------------------------------------------------------------------------------

TEST(Vst3Midi, NoteEventsBecomeMidiMessagesWithRoundedVelocities) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  ASSERT_TRUE(inst->setup(48000, 128, false));
  ASSERT_TRUE(inst->start());
  inst->events().noteOn(0, 0, 60, 0.001f);   // soft: 1, never a note-off
  inst->events().noteOn(3, 5, 61, 0.5f);     // 63.5 -> 64
  inst->events().noteOn(4, 0, 62, 1.5f);     // clamped
  inst->events().noteOn(5, 0, 200, 0.5f);    // not a MIDI note: dropped
  inst->events().noteOn(5, 16, 60, 0.5f);    // not a MIDI channel: dropped
  inst->events().polyPressure(6, 2, 60, 0.25f);
  inst->events().noteOff(7, 5, 61);
  ASSERT_EQ(inst->process(128), vst::kResultOk);
  const e2e::Report r = report(*inst);
  // Five messages arrive, because the two dropped events produce none.
  ASSERT_EQ(r.r.midiCount, 5);
  // The low four bits of each status byte are the channel: 0x95 is a note-on on channel 5, and
  // 0x85 a note-off on channel 5 with velocity 0. The poly pressure is 0.25 times 127, which is
  // 31.75 and rounds to 32.
  const uint8_t expected[5][3] = {{0x90, 60, 1}, {0x95, 61, 64}, {0x90, 62, 127}, {0xA2, 60, 32}, {0x85, 61, 0}};
  for (int i = 0; i < 5; ++i)
    for (int b = 0; b < 3; ++b) EXPECT_EQ(r.r.midi[i][b], expected[i][b]) << i << "/" << b;
}

TEST(Vst3Midi, ControllersOfAllSixteenChannelsArriveAsMidi) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  void* obj = nullptr;
  // The controller offers IMidiMapping, and every query that succeeds is paired with a release().
  ASSERT_EQ(inst->controller()->queryInterface(vst::IMidiMapping::iid.bytes, &obj), vst::kResultOk);
  auto* mapping = static_cast<vst::IMidiMapping*>(obj);
  vst::ParamID sustain9 = 0, program3 = 0, pressure0 = 0, allOff15 = 0, id = 0;
  // The arguments are the event bus index, the MIDI channel, the controller number and the
  // returned id. Controllers 7 and 129 are not mapped, and event bus 1 does not exist, so those
  // three lookups return kResultFalse.
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 9, 64, sustain9), vst::kResultTrue);
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 3, 130, program3), vst::kResultTrue);
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 128, pressure0), vst::kResultTrue);
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 15, 123, allOff15), vst::kResultTrue);
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 7, id), vst::kResultFalse);
  EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 129, id), vst::kResultFalse);
  EXPECT_EQ(mapping->getMidiControllerAssignment(1, 0, 64, id), vst::kResultFalse);
  mapping->release();

  // The mapped ids are hidden parameters of the controller.
  std::set<vst::ParamID> hidden;
  for (int i = 0; i < inst->parameterCount(); ++i) {
    vst::ParameterInfo info{};
    ASSERT_TRUE(inst->parameterInfo(i, info));
    if (info.flags & vst::ParameterInfo::kIsHidden) hidden.insert(info.id);
  }
  // Sixty-four hidden parameters, sixteen channels times four controllers. The three plug-in
  // parameters and the bypass are not hidden.
  EXPECT_EQ(hidden.size(), 64u);
  for (vst::ParamID p : {sustain9, program3, pressure0, allOff15}) EXPECT_TRUE(hidden.count(p));

  ASSERT_TRUE(inst->setup(48000, 128, false));
  ASSERT_TRUE(inst->start());
  // A second of audio first: until then each one's first value is where it stands, no message.
  for (int i = 0; i < 375; ++i) ASSERT_EQ(inst->process(128), vst::kResultOk);
  inst->parameterChanges().add(sustain9, 0, 1.0);
  inst->parameterChanges().add(sustain9, 50, 0.0);  // pedal tapped inside one block: both arrive
  inst->parameterChanges().add(program3, 10, 90.0 / 127);
  inst->parameterChanges().add(pressure0, 20, 0.5);
  inst->parameterChanges().add(allOff15, 30, 1.0);
  ASSERT_EQ(inst->process(128), vst::kResultOk);
  const e2e::Report r = report(*inst);
  ASSERT_EQ(r.r.midiCount, 5);
  // Messages come grouped per parameter in the order the changes were added, not sorted by offset:
  // the pedal release at offset 50 comes before the program change at offset 10. A value of 1.0
  // gives 127, and pressure 0.5 gives 64 in the first data byte.
  const uint8_t expected[5][3] = {{0xB9, 64, 127}, {0xB9, 64, 0}, {0xC3, 90, 0}, {0xD0, 64, 0}, {0xBF, 123, 127}};
  for (int i = 0; i < 5; ++i)
    for (int b = 0; b < 3; ++b) EXPECT_EQ(r.r.midi[i][b], expected[i][b]) << i << "/" << b;
}

// Hosts save the hidden controller parameters and send the saved values back when they load a
// project, before or after the state. The first value of each after the instance is made and
// after each state load is where it stands (read back by the host), not a message; later
// values are messages, a repeated one too; the controller's setter never plays; and the arming
// lapses after a second of processed audio.
TEST(Vst3Midi, RestoredControllerValuesSetWhereTheyStandAndPlayNothing) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  void* obj = nullptr;
  ASSERT_EQ(inst->controller()->queryInterface(vst::IMidiMapping::iid.bytes, &obj), vst::kResultOk);
  auto* mapping = static_cast<vst::IMidiMapping*>(obj);
  vst::ParamID sustain = 0, allOff = 0, pressure = 0, program = 0, program15 = 0;
  mapping->getMidiControllerAssignment(0, 0, 64, sustain);
  mapping->getMidiControllerAssignment(0, 0, 123, allOff);
  mapping->getMidiControllerAssignment(0, 0, 128, pressure);
  mapping->getMidiControllerAssignment(0, 0, 130, program);
  mapping->getMidiControllerAssignment(0, 15, 130, program15);
  mapping->release();
  ASSERT_TRUE(inst->setup(48000, 128, false));
  ASSERT_TRUE(inst->start());
  // midiCount keeps adding up across blocks, so each check compares against the running total.
  const auto messages = [&] { return report(*inst).r.midiCount; };
  // Puts every point at offset 0 and processes one block of 128 frames.
  const auto play = [&](std::initializer_list<std::pair<vst::ParamID, double>> points) {
    for (const auto& [id, value] : points) inst->parameterChanges().add(id, 0, value);
    ASSERT_EQ(inst->process(128), vst::kResultOk);
  };

  // A fresh instance: the saved values, pedal down and program 7 among them.
  play({{sustain, 1.0}, {allOff, 0.0}, {pressure, 0.5}, {program, 7.0 / 127}});
  // None of the four first values plays anything; each one only sets where its parameter stands.
  EXPECT_EQ(messages(), 0);
  EXPECT_EQ(inst->getParamNormalized(sustain), 1.0);
  EXPECT_EQ(inst->getParamNormalized(program), 7.0 / 127);
  // Then every value is a message, the same all-notes-off twice included.
  play({{allOff, 0.0}});
  play({{allOff, 0.0}});
  // Two messages arrive, although the value never changed: after the first value, a repeated one
  // is still played.
  EXPECT_EQ(messages(), 2);

  // A state load: the values come back once more after it.
  std::vector<uint8_t> state;
  ASSERT_TRUE(inst->getState(state));
  // Loading the instance's own state again re-arms the rule that a first value is not played.
  ASSERT_EQ(inst->setState(state), vst::kResultOk);
  play({{program, 3.0 / 127}, {sustain, 0.0}, {allOff, 0.0}});
  EXPECT_EQ(messages(), 2) << "restored after the state";
  EXPECT_EQ(inst->getParamNormalized(program), 3.0 / 127);
  // The next program change plays: 4/127 times 127 gives program 4 on channel 0 (0xC0). It is the
  // third message overall, so it sits at index 2.
  play({{program, 4.0 / 127}});
  ASSERT_EQ(messages(), 3);
  EXPECT_EQ(report(*inst).r.midi[2][0], 0xC0);
  EXPECT_EQ(report(*inst).r.midi[2][1], 4);

  // The controller's copy of a value is set, never played.
  EXPECT_EQ(inst->setParamNormalized(pressure, 0.25), vst::kResultOk);
  EXPECT_EQ(inst->getParamNormalized(pressure), 0.25);
  play({});
  EXPECT_EQ(messages(), 3);

  // A second of audio after a load ends the arming: a first value then is played.
  ASSERT_EQ(inst->setState(state), vst::kResultOk);
  // 375 empty blocks are one second at 48000 Hz, which ends the arming. Program15's first value
  // after the load is then played, on channel 15 (0xCF).
  for (int i = 0; i < 375; ++i) play({});
  play({{program15, 9.0 / 127}});
  ASSERT_EQ(messages(), 4);
  EXPECT_EQ(report(*inst).r.midi[3][0], 0xCF);
}

// ---- Parameters -----------------------------------------------------------------------------------

TEST(Vst3Params, ListConversionsAndBypass) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  // Three plug-in parameters, the bypass and 64 hidden controller parameters.
  EXPECT_EQ(inst->parameterCount(), 3 + 1 + 64);
  vst::ParameterInfo info{};
  ASSERT_TRUE(inst->parameterInfo(1, info));
  // Parameter 1 is a list with stepCount 2, so it has three entries. Normalized 0.5 shows "Mid",
  // and "Hard" parses to 1.0, the last entry.
  EXPECT_EQ(info.stepCount, 2);
  EXPECT_EQ(info.flags, vst::ParameterInfo::kCanAutomate | vst::ParameterInfo::kIsList);
  ASSERT_TRUE(inst->parameterInfo(2, info));
  char units[16];
  vst::toUtf8(info.units, 128, units, sizeof units);
  EXPECT_STREQ(units, "Hz");
  EXPECT_EQ(info.stepCount, 0);
  // Parameter 2 is logarithmic from 20 Hz over a factor of 1000. Its 440 Hz default normalizes to
  // log(22)/log(1000), about 0.447, and normalized 0.5 maps to 20 times the square root of 1000,
  // about 632.5 Hz.
  EXPECT_NEAR(info.defaultNormalizedValue, std::log(440. / 20.) / std::log(1000.), 1e-12);
  ASSERT_TRUE(inst->parameterInfo(3, info));
  EXPECT_EQ(info.id, kBypass);
  EXPECT_TRUE(info.flags & vst::ParameterInfo::kIsBypass);
  // Index 68 (3 + 1 + 64) is one past the last parameter.
  EXPECT_FALSE(inst->parameterInfo(3 + 1 + 64, info));

  vst::IEditController* c = inst->controller();
  vst::String128 text{};
  ASSERT_EQ(c->getParamStringByValue(1, 0.5, text), vst::kResultOk);
  char utf8[32];
  vst::toUtf8(text, 128, utf8, sizeof utf8);
  EXPECT_STREQ(utf8, "Mid");
  vst::TChar typed[8];
  vst::toUtf16("Hard", typed, 8);
  double n = 0;
  ASSERT_EQ(c->getParamValueByString(1, typed, n), vst::kResultOk);
  EXPECT_EQ(n, 1.);
  EXPECT_NEAR(c->normalizedParamToPlain(2, 0.5), 20 * std::sqrt(1000.), 1e-9);  // not stepped: no rounding
  // For parameter 0, the plain value 0.25 and its normalized value coincide.
  EXPECT_NEAR(c->plainParamToNormalized(0, 0.25), 0.25, 1e-12);
}

TEST(Vst3Params, AutomationTakesTheLastPointAndControllerEchoesAreNoChange) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  ASSERT_TRUE(inst->setup(48000, 256, true));
  ASSERT_TRUE(inst->start());
  // Column 1 counts the changes that reach the plug-in from the host, and column 0 counts resets.
  // The host count is read before the first change, so the checks below compare deltas.
  const int hostBefore = report(*inst).r.paramChanges[0][1];
  EXPECT_EQ(report(*inst).r.paramChanges[0][0], 1);  // initialize reset every parameter once
  // Two points arrive in one block. Only the last one, 0.8, is applied, and the pair counts as a
  // single change.
  inst->parameterChanges().add(0, 10, 0.2);
  inst->parameterChanges().add(0, 100, 0.8);
  ASSERT_EQ(inst->process(256), vst::kResultOk);
  EXPECT_NEAR(inst->getParamNormalized(0), 0.8, 1e-12);
  EXPECT_EQ(report(*inst).r.paramChanges[0][1], hostBefore + 1);
  // The host echoes the value to the controller: no second change.
  EXPECT_EQ(inst->setParamNormalized(0, 0.8), vst::kResultOk);
  EXPECT_EQ(report(*inst).r.paramChanges[0][1], hostBefore + 1);
  // A real change from the host's own controls while not processing reaches the plug-in.
  EXPECT_EQ(inst->setParamNormalized(0, 0.3), vst::kResultOk);
  EXPECT_EQ(report(*inst).r.paramChanges[0][1], hostBefore + 2);
  // Bypass silences the outputs; the plug-in is not asked to render.
  inst->parameterChanges().add(kBypass, 0, 1.0);
  inst->fillOutputs(-7);
  ASSERT_EQ(inst->process(256), vst::kResultOk);
  // The -7 prefill is replaced by 0, so the wrapper writes the silence itself.
  EXPECT_EQ(inst->out(0, 0, 100), 0.);
  EXPECT_EQ(inst->getParamNormalized(kBypass), 1.);
}

// ---- State ----------------------------------------------------------------------------------------

TEST(Vst3State, RoundTripThroughAStreamPositionedMidway) {
  qhost::HostApplication app;
  auto a = makeInstance(&app);
  ASSERT_TRUE(a);
  a->setParamNormalized(0, 0.37);
  a->setParamNormalized(1, 1.0);
  a->setParamNormalized(kBypass, 1.0);
  std::vector<uint8_t> state;
  ASSERT_TRUE(a->getState(state));
  int32_t trailer = 0;
  // The state ends with a four-byte bypass trailer, which holds 1 after bypass was set.
  std::memcpy(&trailer, state.data() + state.size() - 4, 4);
  EXPECT_EQ(trailer, 1);

  auto b = makeInstance(&app);
  ASSERT_TRUE(b);
  vst::int64 after = 0;
  // The position returned places the data after 100 other bytes. Reading must stop exactly at the
  // end of the data and leave the bytes that follow it unread.
  ASSERT_EQ(b->setState(state, 100, 50, &after), vst::kResultOk);
  EXPECT_EQ(after, 100 + static_cast<vst::int64>(state.size()));  // just past our data
  EXPECT_NEAR(b->getParamNormalized(0), 0.37, 1e-12);
  EXPECT_EQ(b->getParamNormalized(1), 1.0);
  EXPECT_EQ(b->getParamNormalized(kBypass), 1.0);
  // The state load must have made at least one handler call of kind 'r'.
  const auto calls = b->handler().calls();
  EXPECT_TRUE(std::any_of(calls.begin(), calls.end(), [](const auto& c) { return c.kind == 'r'; }));
  // report() reads b's own saved state, so 0.37 reached the plug-in itself and not only the
  // controller.
  EXPECT_EQ(report(*b).params[0], 0.37);
}

// The CLAP build of a plug-in saves the chunk alone; that state restores here, not bypassed.
TEST(Vst3State, AChunkWithoutTheBypassFlagRestoresUnbypassed) {
  qhost::HostApplication app;
  auto a = makeInstance(&app);
  ASSERT_TRUE(a);
  a->setParamNormalized(0, 0.37);
  a->setParamNormalized(kBypass, 1.0);
  std::vector<uint8_t> state;
  ASSERT_TRUE(a->getState(state));
  // Dropping the four-byte trailer leaves the chunk alone.
  const std::vector<uint8_t> chunkOnly(state.begin(), state.end() - 4);
  auto b = makeInstance(&app);
  ASSERT_TRUE(b);
  // b is bypassed before the load, so the 0.0 afterwards shows that a load without the trailer
  // clears bypass.
  b->setParamNormalized(kBypass, 1.0);
  vst::int64 after = 0;
  ASSERT_EQ(b->setState(chunkOnly, 0, 0, &after), vst::kResultOk);
  // after equals the chunk's size, so nothing beyond the chunk was read.
  EXPECT_EQ(after, static_cast<vst::int64>(chunkOnly.size()));
  EXPECT_NEAR(b->getParamNormalized(0), 0.37, 1e-12);
  EXPECT_EQ(b->getParamNormalized(kBypass), 0.0);
}

TEST(Vst3State, DamagedStatesAreRefused) {
  qhost::HostApplication app;
  auto a = makeInstance(&app);
  ASSERT_TRUE(a);
  std::vector<uint8_t> state;
  ASSERT_TRUE(a->getState(state));
  auto b = makeInstance(&app);
  ASSERT_TRUE(b);
  std::vector<uint8_t> partialTrailer(state.begin(), state.end() - 2);
  EXPECT_EQ(b->setState(partialTrailer), vst::kResultFalse);  // half a bypass int32
  // A state of the right length filled with 0x11 bytes, and an empty state, are both refused.
  std::vector<uint8_t> garbage(state.size(), 0x11);
  EXPECT_EQ(b->setState(garbage), vst::kResultFalse);
  EXPECT_EQ(b->setState({}), vst::kResultFalse);
  // A null stream gets kInvalidArgument rather than a plain false.
  EXPECT_EQ(b->component()->setState(nullptr), vst::kInvalidArgument);
  // The controller's own state is empty and accepted.
  qhost::MemoryStream s;
  EXPECT_EQ(b->controller()->getState(&s), vst::kResultOk);
  EXPECT_TRUE(s.bytes.empty());
}

// ---- Host identity and track name ----------------------------------------------------------------

TEST(Vst3Host, HostNameIsLookedUpAtInitialize) {
  struct Case {
    const char* name;
    int code;
  };
  // Recognized host names map to nonzero codes. An unknown name gets 0, and so does initializing
  // with no context at all, below.
  for (const Case& c : {Case{"Cubase 13", 3}, Case{"Nuendo", 4}, Case{"Some DAW", 0}}) {
    qhost::HostApplication app(c.name);
    auto inst = makeInstance(&app);
    ASSERT_TRUE(inst);
    EXPECT_EQ(report(*inst).r.host, c.code) << c.name;
  }
  auto inst = makeInstance(nullptr);
  ASSERT_TRUE(inst);
  EXPECT_EQ(report(*inst).r.host, 0);
}

TEST(Vst3Host, ChannelNameIsKeptWithOrWithoutItsLength) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  void* obj = nullptr;
  ASSERT_EQ(inst->component()->queryInterface(vst::IInfoListener::iid.bytes, &obj), vst::kResultOk);
  auto* listener = static_cast<vst::IInfoListener*>(obj);
  qhost::AttributeList list;
  // The name is sent without its length attribute. The UTF-16 accented letter must come back as
  // the two UTF-8 bytes C3 A9.
  list.sendLength = false;
  list.channelName = u"Strings \u00e9 2";
  list.hasName = true;
  EXPECT_EQ(listener->setChannelContextInfos(&list), vst::kResultTrue);
  EXPECT_STREQ(report(*inst).r.trackName, "Strings \xC3\xA9 2");
  qhost::AttributeList empty;
  // A list without a name keeps the name set before it.
  EXPECT_EQ(listener->setChannelContextInfos(&empty), vst::kResultTrue);
  EXPECT_STREQ(report(*inst).r.trackName, "Strings \xC3\xA9 2");
  // A null list is refused.
  EXPECT_NE(listener->setChannelContextInfos(nullptr), vst::kResultTrue);
  listener->release();
}

// ---- Idle tick ------------------------------------------------------------------------------------

TEST(Vst3Idle, WithoutAHostRunLoopTheModuleWorkerTicks) {
  qhost::HostApplication app("Plain Host", false);
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  EXPECT_TRUE(waitForTicks(*inst, 3));
  EXPECT_EQ(app.refCount(), 1);  // no run loop was found, nothing kept
}

TEST(Vst3Idle, RunLoopFromInitializeContextTakesOver) {
  qhost::HostApplication app("Loop Host", true);
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  // Initialize registers one timer on the host's run loop, and that timer takes over from the
  // worker.
  EXPECT_EQ(app.runLoop().timerCount(), 1);
  std::this_thread::sleep_for(30ms);  // a worker tick that began before initialize has ended
  const int before = report(*inst).r.idleTicks;
  std::this_thread::sleep_for(80ms);
  EXPECT_EQ(report(*inst).r.idleTicks, before);  // no worker ticks any more
  app.runLoop().fireTimers();
  // Each fireTimers() call gives exactly one tick.
  EXPECT_EQ(report(*inst).r.idleTicks, before + 1);
  inst->terminate();
  // terminate() unregisters the instance's timer.
  EXPECT_EQ(app.runLoop().timerCount(), 0);
}

TEST(Vst3Idle, FactoryHostContextRunLoopDrivesEveryInstance) {
  qhost::HostApplication context("Context Host", true);
  // A run loop reached through the factory's host context drives the whole module with one timer.
  // It ticks both instances, although they were initialized with a context that has no run loop.
  ASSERT_EQ(module().factory3()->setHostContext(&context), vst::kResultOk);
  EXPECT_EQ(context.runLoop().timerCount(), 1);
  qhost::HostApplication app("Plain Host", false);
  auto a = makeInstance(&app);
  auto b = makeInstance(&app);
  ASSERT_TRUE(a && b);
  std::this_thread::sleep_for(25ms);
  const int beforeA = report(*a).r.idleTicks, beforeB = report(*b).r.idleTicks;
  context.runLoop().fireTimers();
  EXPECT_EQ(report(*a).r.idleTicks, beforeA + 1);
  EXPECT_EQ(report(*b).r.idleTicks, beforeB + 1);
  ASSERT_EQ(module().factory3()->setHostContext(nullptr), vst::kResultOk);
  EXPECT_EQ(context.runLoop().timerCount(), 0);
  // Clearing the context removes the timer and hands back the factory's reference, so only the
  // test's own reference is left.
  EXPECT_EQ(context.refCount(), 1);
}

// ---- View -----------------------------------------------------------------------------------------

TEST(Vst3View, AttachDeliversEditorRequestsFromTheMainThreadAndNegotiatesSize) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  // Only the "editor" name makes a view; any other name gets null.
  EXPECT_EQ(inst->controller()->createView("other"), nullptr);
  vst::IPlugView* view = inst->controller()->createView("editor");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), vst::kResultTrue);
  EXPECT_NE(view->isPlatformTypeSupported("HWND"), vst::kResultTrue);
  vst::ViewRect size{};
  ASSERT_EQ(view->getSize(&size), vst::kResultOk);
  EXPECT_EQ(size.getWidth(), 400);
  qhost::PlugFrame frame(true);
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), vst::kResultOk);
  // windowOpen becomes 1 when the view is attached and goes back to 0 when it is removed.
  EXPECT_EQ(report(*inst).r.windowOpen, 1);
  // The editor's requests wait for the main thread's timer.
  EXPECT_TRUE(inst->handler().calls().empty());
  std::this_thread::sleep_for(25ms);
  frame.runLoop().fireTimers();
  const auto calls = inst->handler().calls();
  // Exactly three calls must arrive, in order, with the middle one carrying the value 0.25.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].kind, 'b');
  EXPECT_EQ(calls[1].kind, 'p');
  EXPECT_NEAR(calls[1].value, 0.25, 1e-12);
  EXPECT_EQ(calls[2].kind, 'e');
  // Exactly one resize request reaches the frame, to width 500.
  ASSERT_EQ(frame.resizes.size(), 1u);
  EXPECT_EQ(frame.resizes[0].getWidth(), 500);
  // getSize gives the old size while the host handles the request, the new one after onSize.
  ASSERT_EQ(frame.sizesWhileResizing.size(), 1u);
  EXPECT_EQ(frame.sizesWhileResizing[0].getWidth(), 400);
  ASSERT_EQ(view->getSize(&size), vst::kResultOk);
  EXPECT_EQ(size.getHeight(), 375);
  vst::ViewRect proposal{0, 0, 1000, 100};
  // Every size here keeps width to height at 4:3: 500 by 375 after the resize, and 800 by 600 for
  // the 1000 by 100 proposal.
  EXPECT_EQ(view->checkSizeConstraint(&proposal), vst::kResultTrue);
  EXPECT_EQ(proposal.getWidth(), 800);
  EXPECT_EQ(proposal.getHeight(), 600);
  EXPECT_EQ(view->canResize(), vst::kResultTrue);
  EXPECT_EQ(view->removed(), vst::kResultOk);
  EXPECT_EQ(report(*inst).r.windowOpen, 0);
  view->setFrame(nullptr);
  // Letting go of the frame also removes the timer registered on its run loop.
  EXPECT_EQ(frame.runLoop().timerCount(), 0);
  view->release();
}

TEST(Vst3View, WithoutAFrameRunLoopTheIdleWorkerDeliversEditorRequests) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  vst::IPlugView* view = inst->controller()->createView("editor");
  ASSERT_NE(view, nullptr);
  // This frame has no run loop. waitUntil polls until the idle worker has delivered the calls, and
  // then no more than three may be present.
  qhost::PlugFrame frame(false);
  view->setFrame(&frame);
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), vst::kResultOk);
  quillimore::test::waitUntil([&] { return inst->handler().calls().size() >= 3; });
  EXPECT_EQ(inst->handler().calls().size(), 3u);
  view->removed();  // waits for the worker's tick, which delivered the resize with the gesture
  EXPECT_EQ(frame.resizes.size(), 1u);
  view->release();  // without setFrame(nullptr): the view lets go of the frame itself
}

// An editor that cannot come up fails the attach, so the host drops the frame it made for it,
// and the instance's ticks go back to the module's worker as if no view had been attached.
TEST(Vst3View, AnEditorThatCannotOpenFailsTheAttachAndLeavesTheInstanceTicking) {
  qhost::HostApplication app;
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  vst::IPlugView* view = inst->controller()->createView("editor");
  ASSERT_NE(view, nullptr);
  qhost::PlugFrame frame(true);
  view->setFrame(&frame);
  // A null parent makes the editor fail to open, so the attach returns false and windowOpen stays
  // 0.
  EXPECT_EQ(view->attached(nullptr, "X11EmbedWindowID"), vst::kResultFalse);
  EXPECT_EQ(report(*inst).r.windowOpen, 0);
  EXPECT_EQ(view->removed(), vst::kResultFalse) << "nothing was attached";
  const int before = report(*inst).r.idleTicks;
  EXPECT_TRUE(waitForTicks(*inst, before + 2)) << "the frame's run loop, never fired, still holds the ticks";
  // The same view attaches once a window can be made.
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), vst::kResultOk);
  EXPECT_EQ(report(*inst).r.windowOpen, 1);
  EXPECT_EQ(view->removed(), vst::kResultOk);
  view->setFrame(nullptr);
  view->release();
}

TEST(Vst3View, WholeSetChangesReachTheHostAsOneGroupOfClosedGestures) {
  qhost::HostApplication app("Loop Host", true);
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  // start() without setup runs on the defaults of 1024 frames at 44100 Hz.
  ASSERT_TRUE(inst->start());
  vst::ParamID program = 0;
  void* obj = nullptr;
  ASSERT_EQ(inst->controller()->queryInterface(vst::IMidiMapping::iid.bytes, &obj), vst::kResultOk);
  static_cast<vst::IMidiMapping*>(obj)->getMidiControllerAssignment(0, 0, vst::kCtrlProgramChange, program);
  static_cast<vst::IMidiMapping*>(obj)->release();
  // A second of audio (at the default rate) first, so the program change is played, not taken
  // as where the parameter stands.
  for (int i = 0; i < 44; ++i) ASSERT_EQ(inst->process(1024), vst::kResultOk);
  inst->parameterChanges().add(program, 0, 1.0);  // program 127: the test instrument's trigger
  ASSERT_EQ(inst->process(32), vst::kResultOk);
  for (int i = 0; i < 2; ++i) {  // one tick queues, the next delivers
    std::this_thread::sleep_for(25ms);
    app.runLoop().fireTimers();
  }
  std::string kinds;
  for (const auto& c : inst->handler().calls()) kinds += c.kind;
  // All calls form one group: a leading 'g' and a trailing 'f' around three closed 'b','p','e'
  // triples, in this exact order.
  EXPECT_EQ(kinds, "gbpebpebpef");
}

// ---- Many instances ---------------------------------------------------------------------------------

TEST(Vst3Instances, SixtyFourInstancesPlayAtOnceAndGoAwayCleanly) {
  qhost::HostApplication app;
  std::vector<std::unique_ptr<qhost::Vst3Instance>> all;
  for (int i = 0; i < 64; ++i) {
    all.push_back(makeInstance(&app));
    ASSERT_TRUE(all.back());
    // Across the 64 instances, the bus count cycles through one to three and the sample size
    // alternates between 32-bit and 64-bit.
    ASSERT_TRUE(all.back()->useOutputBuses(1 + i % 3));
    ASSERT_TRUE(all.back()->setup(48000, 128, i % 2 == 1));
    ASSERT_TRUE(all.back()->start());
  }
  for (auto& inst : all) {
    inst->events().noteOn(0, 0, 60, 0.5f);
    ASSERT_EQ(inst->process(128), vst::kResultOk);
    // Checks frame 127, the last of the block, on plug-in channel 1.
    EXPECT_EQ(inst->out(0, 1, 127), signal(1, 127));
  }
  all.clear();
  EXPECT_EQ(app.refCount(), 1);  // every context reference was handed back
}

TEST(Vst3Instances, TerminateThenInitializeAgainResumesTheInstance) {
  qhost::HostApplication app("Loop Host", true);
  auto inst = makeInstance(&app);
  ASSERT_TRUE(inst);
  EXPECT_EQ(inst->component()->terminate(), vst::kResultOk);
  EXPECT_EQ(inst->controller()->terminate(), vst::kResultOk);  // the facet's terminate is the same, harmless
  // Terminating removes the instance's timer, and initializing again below registers it once more.
  EXPECT_EQ(app.runLoop().timerCount(), 0);
  ASSERT_EQ(inst->component()->initialize(&app), vst::kResultOk);
  EXPECT_EQ(app.runLoop().timerCount(), 1);
  const int before = report(*inst).r.idleTicks;
  std::this_thread::sleep_for(25ms);
  app.runLoop().fireTimers();
  EXPECT_EQ(report(*inst).r.idleTicks, before + 1);
  EXPECT_EQ(report(*inst).r.paramChanges[0][0], 2);  // each initialize resets the parameters
}

TEST(Vst3Instances, ReleaseWithoutTerminateIsSafe) {
  qhost::HostApplication app("Loop Host", true);  // with a run loop, so the instance holds a timer
  std::string error;
  auto inst = qhost::Vst3Instance::create(module(), 0, error);
  ASSERT_TRUE(inst);
  ASSERT_TRUE(inst->component()->initialize(&app) == vst::kResultOk);
  EXPECT_EQ(inst->component()->initialize(&app), vst::kResultOk);  // a second call is harmless
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(app.runLoop().timerCount(), 1);
  inst.reset();  // releases without terminate: the instance leaves the idle service first
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(app.runLoop().timerCount(), 0) << "the released instance left its timer behind";
  EXPECT_EQ(app.refCount(), 1) << "the released instance kept a reference to the host context";
}
