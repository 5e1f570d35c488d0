// Quillimore.vst3 end to end: scanning the installed form, then the test build of the same module
// played through our test host on 1 to 3 buses, by several instances and processes sharing one
// memory, at odd block sizes and rates, with automation and without set-up.
#include <cstdio>
#include <cstdlib>
#include <set>

#include "E2eSupport.h"
#include "abi/vst3/ChannelContext.h"
#include "abi/vst3/MidiMapping.h"
#include "abi/vst3/PlugView.h"
#include "tests/support/RealtimeGuard.h"

namespace e2e {
namespace {

using Scan = ::testing::Test;
using Playing = E2eFixture;
using SharedMemory = E2eFixture;
using HostEdges = E2eFixture;

std::set<std::string> exportedSymbols(const std::string& library) {
    std::set<std::string> names;
    const std::string cmd = "nm -D --defined-only " + library + " 2>/dev/null";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, p)) {
            char addr[64], kind[8], name[400];
            if (std::sscanf(line, "%63s %7s %399s", addr, kind, name) == 3) names.insert(name);
        }
        pclose(p);
    }
    return names;
}

TEST(Scan, TheModuleDescribesItsOneClassAndExportsOnlyTheEntries) {
    std::string error;
    auto m = qhost::Vst3Module::load(QUILLIMORE_BUNDLE, error);
    ASSERT_TRUE(m) << error;
    EXPECT_STREQ(m->factoryInfo().vendor, "VemoAudio");
    EXPECT_STREQ(m->factoryInfo().url, "");
    EXPECT_EQ(m->factoryInfo().flags, 16);
    ASSERT_EQ(m->classes().size(), 1u);
    const qhost::Vst3ClassRecord& c = m->classes()[0];
    EXPECT_EQ(c.cidHex, "F2AEE70D00DE4F4E56656D6F5665716D");
    EXPECT_EQ(c.name, "Quillimore");
    EXPECT_EQ(c.category, "Audio Module Class");
    EXPECT_EQ(c.subCategories, "Instrument|Synth");
    EXPECT_EQ(c.version, "1.0.0");
    EXPECT_EQ(c.sdkVersion, "VST 3.8.1");
    EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
    EXPECT_EQ(c.classFlags, 2u);
    EXPECT_EQ(exportedSymbols(m->libraryPath()),
              (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

TEST_F(Playing, OneTwoAndThreeBusesInBothSampleSizes) {
    for (int buses = 1; buses <= 3; ++buses) {
        for (bool use64 : {false, true}) {
            SCOPED_TRACE(std::to_string(buses) + (use64 ? " buses 64-bit" : " buses 32-bit"));
            Player p(app, buses, 48000, 512, use64);
            ASSERT_TRUE(p.ok());
            const char* names[] = {"Main", "Bare", "Wear"};
            for (int b = 0; buses > 1 && b < buses; ++b) EXPECT_EQ(p.inst->outputBusName(b), names[b]);
            p.render(512, 512);
            p.inst->events().noteOn(0, 0, 57, 0.8f);
            p.inst->events().noteOn(0, 0, 64, 0.6f);
            p.render(24000, 512);
            EXPECT_TRUE(p.allFinite());
            EXPECT_GT(p.energy(0), 1e-6);
            EXPECT_GT(p.energy(1), 1e-6);
            if (buses >= 2) {
                EXPECT_GT(p.energy(2), 1e-6) << "Bare";
            }
            if (buses >= 3) {
                EXPECT_GT(p.energy(4), 1e-9) << "Wear: the seeded memory wears the sound";
            }
        }
    }
}

TEST_F(Playing, BareMatchesAnInstancePlayingWithoutMemory) {
    Player worn(app, 2, 48000, 512);
    Player plain(app, 1, 48000, 512);
    ASSERT_TRUE(worn.ok() && plain.ok());
    plain.inst->parameterChanges().add(kSourceId, 0, 1.0);  // Source 100 %, no seal: trace zero
    worn.render(512, 512);
    plain.render(512, 512);
    for (Player* p : {&worn, &plain}) p->inst->events().noteOn(0, 0, 50, 0.9f);
    worn.render(9600, 512);
    plain.render(9600, 512);
    double diff = 0.0, peak = 0.0;
    for (size_t i = 0; i < plain.out[0].size(); ++i) {
        diff = std::max(diff, std::fabs(worn.out[2][i] - plain.out[0][i]));
        peak = std::max(peak, std::fabs(plain.out[0][i]));
    }
    // The bare twin drives its (non-linear) filter at the worn voice's level and is rescaled to
    // its own, so it matches the memory-free render closely but not bit for bit.
    EXPECT_GT(peak, 1e-4);
    EXPECT_LT(diff, 1e-2 * peak);
    double mainVsBare = 0.0;
    for (size_t i = 0; i < plain.out[0].size(); ++i) mainVsBare = std::max(mainVsBare, std::fabs(worn.out[0][i] - worn.out[2][i]));
    EXPECT_GT(mainVsBare, 10 * diff) << "Main is worn, Bare is not";
}

// Wear carries Main less the bare bank rendered at the main bank's gain; the Bare bus carries
// the bare bank at its own gain, which differs from that by a little. So without memory Wear is
// silent, and with it Main - Wear stays close to Bare.
TEST_F(Playing, WearIsMainLessTheBareRenderAndSilentWithoutMemory) {
    Player worn(app, 3, 48000, 512);
    Player memoryFree(app, 3, 48000, 512);
    ASSERT_TRUE(worn.ok() && memoryFree.ok());
    memoryFree.inst->parameterChanges().add(kSourceId, 0, 1.0);  // Source 100 %, no seal: trace zero
    for (Player* p : {&worn, &memoryFree}) {
        p->render(512, 512);
        p->inst->events().noteOn(0, 0, 50, 0.9f);
        p->inst->events().noteOn(0, 0, 57, 0.7f);
        p->render(9600, 512);
    }
    double peak = 0.0, wearPeak = 0.0, mismatch = 0.0, freeWear = 0.0, freeBare = 0.0;
    for (size_t i = 0; i < worn.out[0].size(); ++i) {
        for (int side = 0; side < 2; ++side) {
            const double mainV = worn.out[side][i], bare = worn.out[2 + side][i], wear = worn.out[4 + side][i];
            peak = std::max(peak, std::fabs(mainV));
            wearPeak = std::max(wearPeak, std::fabs(wear));
            mismatch = std::max(mismatch, std::fabs(mainV - wear - bare));
            freeWear = std::max(freeWear, std::fabs(memoryFree.out[4 + side][i]));
            freeBare = std::max(freeBare, std::fabs(memoryFree.out[side][i] - memoryFree.out[2 + side][i]));
        }
    }
    EXPECT_GT(peak, 1e-4);
    EXPECT_GT(wearPeak, 1e-3 * peak) << "the seeded memory wears the sound";
    EXPECT_LT(mismatch, 1e-2 * peak);
    EXPECT_LT(freeWear, 1e-9 * peak) << "nothing wears a memory-free sound";
    EXPECT_LT(freeBare, 1e-2 * peak);
}

// A fresh instance playing one fixed note: its output depends only on the shared memory.
std::vector<double> probe(qhost::HostApplication& app) {
    Player p(app, 1, 48000, 512);
    EXPECT_TRUE(p.ok());
    p.render(512, 512);
    p.inst->events().noteOn(0, 0, 62, 0.8f);
    p.render(9600, 512);
    return p.out[0];
}

TEST_F(SharedMemory, AnIntervalPlayedInOneInstanceChangesWhatAnotherRenders) {
    const std::vector<double> before = probe(app);
    EXPECT_EQ(probe(app), before) << "nothing engraved: the same memory renders the same note";
    {
        Player a(app, 1, 48000, 512);
        a.inst->events().noteOn(0, 0, 60, 0.9f);
        a.render(24000, 512);
        a.inst->events().noteOn(0, 0, 65, 0.9f);
        a.render(512, 512);
        tick();
        tick();
    }
    EXPECT_NE(probe(app), before);
}

TEST_F(SharedMemory, AnIntervalPlayedInAnotherProcessChangesWhatThisOneRenders) {
    const std::vector<double> before = probe(app);
    uint64_t revisionBefore = 0;
    withRegion([&](const quillimore::mem::MachineRegion& r) { revisionBefore = r.revision; });
    const std::string cmd = std::string(QUILLIMORE_E2E_PEER) + " " + QUILLIMORE_TEST_BUNDLE;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    withRegion([&](const quillimore::mem::MachineRegion& r) { EXPECT_GT(r.revision, revisionBefore); });
    EXPECT_NE(probe(app), before);
}

TEST_F(SharedMemory, SixtyFourInstancesEachHoldASlotAndPlay) {
    std::vector<std::unique_ptr<Player>> players;
    for (int i = 0; i < 64; ++i) {
        players.push_back(std::make_unique<Player>(app, 1, 48000, 256));
        ASSERT_TRUE(players.back()->ok()) << i;
    }
    withRegion([&](const quillimore::mem::MachineRegion& r) {
        int used = 0;
        for (const auto& s : r.slots) used += s.inUse == 1;
        EXPECT_EQ(used, 64);
    });
    for (auto& p : players) {
        p->inst->events().noteOn(0, 0, 60, 0.7f);
        p->render(1024, 256);
        EXPECT_GT(p->energy(0), 0.0);
    }
    players.clear();
    withRegion([&](const quillimore::mem::MachineRegion& r) {
        for (const auto& s : r.slots) EXPECT_EQ(s.inUse, 0u);
    });
}

TEST_F(HostEdges, BlockSizesZeroOneAndLargerThanAnnounced) {
    struct Case { int announced; int block; };
    const Case cases[] = {{512, 0}, {512, 1}, {16384, 16384}, {512, 16384}};
    for (const Case& c : cases) {
        Player p(app, 3, 48000, c.announced);
        ASSERT_TRUE(p.ok());
        p.inst->events().noteOn(0, 0, 60, 0.8f);
        ASSERT_EQ(p.inst->process(c.block), vst::kResultOk);
        p.render(c.block == 0 ? 0 : 2 * c.block, std::max(c.block, 1));
        p.render(4096, 4096);
        EXPECT_TRUE(p.allFinite()) << c.block;
        EXPECT_GT(p.energy(0), 0.0) << c.block;
    }
}

TEST_F(HostEdges, SampleRatesFrom8kTo768k) {
    for (double rate : {8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0, 768000.0}) {
        Player p(app, 3, rate, 1024);
        ASSERT_TRUE(p.ok());
        p.inst->events().noteOn(0, 0, 69, 0.8f);
        p.render(static_cast<long>(rate / 10), 1024);
        EXPECT_TRUE(p.allFinite()) << rate;
        EXPECT_GT(p.energy(0), 1e-9) << rate;
    }
}

TEST_F(HostEdges, AutomationInsideABlockTakesEffect) {
    Player loud(app, 1, 48000, 256);
    Player soft(app, 1, 48000, 256);
    loud.render(256, 256);
    soft.render(256, 256);
    soft.inst->parameterChanges().add(kLevelId, 100, 0.0);  // Level to -24 dB, mid-block
    for (Player* p : {&loud, &soft}) p->inst->events().noteOn(0, 0, 60, 0.9f);
    loud.render(4096, 256);
    soft.render(4096, 256);
    EXPECT_NEAR(soft.inst->getParamNormalized(kLevelId), 0.0, 1e-9);
    EXPECT_LT(soft.energy(0), loud.energy(0) * 0.01);
}

TEST_F(HostEdges, AHostThatNeverSetsUpStillPlays) {
    Player p(app, 1, 48000, 512, true, false);
    ASSERT_TRUE(p.ok());
    p.render(1024, 1024);
    p.inst->events().noteOn(0, 0, 60, 0.9f);
    p.render(4096, 1024);
    EXPECT_TRUE(p.allFinite());
    EXPECT_GT(p.energy(0), 0.0);
}

TEST_F(HostEdges, ProcessingAllocatesNothingLocksNothingOpensNothing) {
    Player p(app, 3, 48000, 512, false);
    ASSERT_TRUE(p.ok());
    p.render(1024, 512);
    for (int round = 0; round < 8; ++round) {
        p.inst->events().noteOn(0, 0, 48 + round, 0.8f);
        p.inst->events().noteOff(200, 0, 47 + round);
        p.inst->parameterChanges().add(kCutoffId, 10 * round, 0.1 * round);
        p.inst->parameterChanges().add(kSourceId, 0, 0.1 * round);
        quillimore::test::RealtimeGuard guard;
        ASSERT_EQ(p.inst->process(512), vst::kResultOk);
        const auto counts = guard.counts();
        EXPECT_EQ(counts.allocations, 0u) << round;
        EXPECT_EQ(counts.locks, 0u) << round;
        EXPECT_EQ(counts.fileOpens, 0u) << round;
        tick();  // engraving on the main thread between blocks
    }
}

// Validators refuse a processor that cannot say which ProcessContext fields it needs. The
// instrument reads none of them (no tempo, transport or clock), so it asks for none; the host
// here passes no context at all and the instrument plays.
TEST_F(HostEdges, TheProcessorAsksForNoProcessContextField) {
    Player p(app, 1, 48000, 256);
    ASSERT_TRUE(p.ok());
    vst::uint32 flags = 0xFFFFFFFFu;
    ASSERT_TRUE(p.inst->processContextRequirements(flags)) << "IProcessContextRequirements not offered";
    EXPECT_EQ(flags, 0u);
    p.inst->events().noteOn(0, 0, 60, 0.8f);
    p.render(4096, 256);
    EXPECT_GT(p.energy(0), 1e-6);
}

// Where no display can be reached the editor cannot come up: the view is offered, but attaching
// it fails, so a host shows no empty frame; nothing hangs or crashes.
TEST_F(HostEdges, WithoutADisplayAttachingTheEditorFails) {
    const char* before = std::getenv("DISPLAY");
    const std::string kept = before ? before : "";
    for (const char* display : {static_cast<const char*>(nullptr), "", ":9999"}) {
        if (display) {
            ::setenv("DISPLAY", display, 1);
        } else {
            ::unsetenv("DISPLAY");
        }
        Player p(app, 1, 48000, 256);
        ASSERT_TRUE(p.ok());
        vst::IPlugView* view = p.inst->controller()->createView("editor");
        ASSERT_NE(view, nullptr);
        EXPECT_NE(view->attached(reinterpret_cast<void*>(0x1234), "X11EmbedWindowID"), vst::kResultOk)
            << (display ? display : "(unset)");
        EXPECT_NE(view->removed(), vst::kResultOk);  // nothing was attached
        view->release();
    }
    if (before) {
        ::setenv("DISPLAY", kept.c_str(), 1);
    } else {
        ::unsetenv("DISPLAY");
    }
}

TEST_F(HostEdges, StateComesBackWithinALargerStream) {
    std::vector<uint8_t> saved;
    {
        Player a(app, 1, 48000, 256);
        a.inst->parameterChanges().add(kCutoffId, 0, 0.25);
        a.inst->parameterChanges().add(kBypassId, 0, 1.0);  // bypassed when saved
        a.render(256, 256);
        ASSERT_TRUE(a.inst->getState(saved));
    }
    Player b(app, 1, 48000, 256);
    vst::int64 after = 0;
    ASSERT_EQ(b.inst->setState(saved, 37, 11, &after), vst::kResultOk);
    EXPECT_EQ(after, static_cast<vst::int64>(37 + saved.size()));
    EXPECT_NEAR(b.inst->getParamNormalized(kCutoffId), 0.25, 1e-3);
    EXPECT_EQ(b.inst->getParamNormalized(kBypassId), 1.0);
}

// A host saves a project while the instance is bypassed, switches the bypass off and moves every
// parameter, then loads the project back: the component's setState, then the controller's
// setComponentState with the same bytes. The controller then reads the bypass and every value as
// saved, and the processor holds the same bypass: it stays silent. Both sample sizes, as
// validators run it.
TEST_F(HostEdges, ARestoredProjectBringsBackItsBypassAndEveryParameter) {
    constexpr vst::ParamID kParams = 29;
    for (bool use64 : {false, true}) {
        SCOPED_TRACE(use64 ? "64-bit" : "32-bit");
        Player p(app, 1, 48000, 256, use64);
        ASSERT_TRUE(p.ok());
        // Bypass on through automation and in the controller, flushed without audio buffers.
        p.inst->parameterChanges().add(kBypassId, 0, 1.0);
        p.inst->parameterChanges().add(kCutoffId, 0, 0.25);
        ASSERT_EQ(p.inst->setParamNormalized(kBypassId, 1.0), vst::kResultOk);
        ASSERT_EQ(p.inst->processWithBuses(0, 0), vst::kResultOk);
        std::vector<double> values;
        for (vst::ParamID id = 0; id < kParams; ++id) values.push_back(p.inst->getParamNormalized(id));
        std::vector<uint8_t> saved;
        ASSERT_TRUE(p.inst->getState(saved));

        p.inst->parameterChanges().add(kBypassId, 0, 0.0);
        ASSERT_EQ(p.inst->setParamNormalized(kBypassId, 0.0), vst::kResultOk);
        for (vst::ParamID id = 0; id < kParams; ++id) p.inst->setParamNormalized(id, values[id] < 0.5 ? 1.0 : 0.0);
        ASSERT_EQ(p.inst->processWithBuses(0, 0), vst::kResultOk);
        ASSERT_EQ(p.inst->getParamNormalized(kBypassId), 0.0);

        ASSERT_EQ(p.inst->setState(saved), vst::kResultOk);
        EXPECT_EQ(p.inst->getParamNormalized(kBypassId), 1.0) << "the bypass is not in sync in the controller";
        for (vst::ParamID id = 0; id < kParams; ++id) EXPECT_NEAR(p.inst->getParamNormalized(id), values[id], 1e-9) << id;
        p.inst->events().noteOn(0, 0, 60, 0.9f);
        p.render(4096, 256);
        EXPECT_EQ(p.energy(0), 0.0) << "the processor must hold the bypass the controller shows";
    }
}

TEST_F(HostEdges, AProgramChangeOnAnyChannelRecallsAPresetAtTheNextIdleTick) {
    Player p(app, 1, 48000, 256);
    ASSERT_TRUE(p.ok());
    void* obj = nullptr;
    ASSERT_EQ(p.inst->component()->queryInterface(vst::IMidiMapping::iid.bytes, &obj), vst::kResultOk);
    auto* mapping = static_cast<vst::IMidiMapping*>(obj);
    vst::ParamID programId = 0;
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 9, vst::kCtrlProgramChange, programId), vst::kResultTrue);
    mapping->release();
    // A second of audio first: a hidden parameter's first value before then is where it stands.
    p.render(48000, 256);
    p.inst->parameterChanges().add(programId, 0, 1.0 / 127.0);  // program 1: "Worn threshold"
    p.render(256, 256);
    EXPECT_EQ(p.inst->getParamNormalized(4), 0.0) << "the audio thread only notes the program";
    tick();
    EXPECT_NEAR(p.inst->getParamNormalized(4), 0.4, 1e-9) << "Body 4 of 0..10";
}

TEST_F(HostEdges, TheHostsTrackNameLabelsTheInstanceInTheSharedMemory) {
    Player p(app, 1, 48000, 256);
    ASSERT_TRUE(p.ok());
    void* obj = nullptr;
    ASSERT_EQ(p.inst->component()->queryInterface(vst::IInfoListener::iid.bytes, &obj), vst::kResultOk);
    auto* listener = static_cast<vst::IInfoListener*>(obj);
    const auto label = [&] {
        std::string name;
        withRegion([&](const quillimore::mem::MachineRegion& r) {
            for (const auto& s : r.slots) {
                quillimore::mem::InstancePayload payload{};
                if (s.inUse == 1 && s.payload.load(payload)) name = payload.name;
            }
        });
        return name;
    };
    tick();
    EXPECT_EQ(label(), "Quillimore");
    qhost::AttributeList named;
    named.channelName = u"Strings \u00e9 2";
    named.hasName = true;
    listener->setChannelContextInfos(&named);
    tick();
    EXPECT_EQ(label(), "Strings \xC3\xA9 2");
    qhost::AttributeList empty;
    listener->setChannelContextInfos(&empty);
    tick();
    EXPECT_EQ(label(), "Strings \xC3\xA9 2") << "an empty name keeps the earlier one";
    listener->release();
}

}  // namespace
}  // namespace e2e
