// Tests of the idle tick: program changes, engraving, machine-wide settings, clearing, speed,
// hourly forgetting, heartbeat and payload.
#include "framework/Constants.h"
#include "framework/IdleService.h"
#include "plugin/FactoryPreset.h"
#include "plugin/ParamId.h"
#include "plugin/UserPresetFile.h"
#include "tests/support/PluginFixture.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <thread>

namespace quillimore::test {
namespace {

using IdleTick = PluginFixture;

// Writes `count` user presets named "mine 0", "mine 1" and so on, each with the cutoff set to 500
// plus its index and no other parameter marked as present. Because ASSERT_TRUE is inside a void
// helper, a failed write ends only this helper, and the calling test keeps running.
void writeUserPresets(const std::filesystem::path& folder, int count) {
    std::vector<UserPreset> list(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        list[static_cast<size_t>(i)].name = "mine " + std::to_string(i);
        list[static_cast<size_t>(i)].values[kCutoff] = 500.0 + i;
        list[static_cast<size_t>(i)].has[kCutoff] = true;
    }
    ASSERT_TRUE(writeUserPresetFile(presetsFilePath(folder.string()), list));
}

// Every case uses a fresh instance, so the counts start from zero. Program 86 recalls "mine 1", so
// user presets are numbered after the factory rows. Program 90 points past the three written
// presets: nothing is recalled, yet lastProgram still records 90. With following off, the change
// is still taken off the queue, so lastProgram stays -1. The second tick turns following back on
// and checks that a dropped change is not recalled late.
TEST_F(IdleTick, ProgramChangesRecallPresetsOnlyWhileFollowing) {
    writeUserPresets(folder, 3);
    struct Case { int program; bool follow; int recalls; const char* name; int lastProgram; };
    const Case cases[] = {
        {5, true, 1, kFactoryPresets[5].name, 5},
        {86, true, 1, "mine 1", 86},
        {90, true, 0, "Init", 90},   // only three user presets
        {5, false, 0, "Init", -1},   // consumed, not recalled
    };
    for (const Case& c : cases) {
        TestPlug& p = makePlug();
        p.followProgramChange.store(c.follow);
        // Status 0xC0 is a program change on MIDI channel 1; the third byte is not used by that
        // message.
        p.midi(0xC0, static_cast<uint8_t>(c.program), 0);
        p.OnIdle();
        EXPECT_EQ(p.programRecallCount.load(), c.recalls) << c.program;
        EXPECT_EQ(p.uiPresetName(), c.name) << c.program;
        EXPECT_EQ(p.lastProgram.load(), c.lastProgram) << c.program;
        // The pending program is reset to -1 in every case, whether or not it was recalled.
        EXPECT_EQ(p.pendingProgram.load(), -1);
        p.followProgramChange.store(true);
        p.OnIdle();
        EXPECT_EQ(p.programRecallCount.load(), c.recalls) << "a consumed program does not come back";
    }
}

// Forget is set with the reset source, so it only changes the parameter and is not queued as a
// machine setting. The recall must change the sound parameters and character, advance generation
// by exactly two, and leave Forget and the settings-dirty flag untouched.
TEST_F(IdleTick, ProgramRecallSetsTheSoundButNotTheMachineSettings) {
    TestPlug& p = makePlug();
    p.setParam(kForget, 30.0, iplug::kReset);
    const int gen = p.generation.load();
    p.midi(0xC0, 1, 0);
    p.OnIdle();
    const FactoryPreset& row = kFactoryPresets[1];
    EXPECT_EQ(p.GetParam(kBody)->Value(), row.body);
    EXPECT_EQ(p.GetParam(kImprint)->Value(), 62.0) << "parameters the row lacks go to their default";
    EXPECT_EQ(p.GetParam(kForget)->Value(), 30.0);
    EXPECT_FALSE(p.memSettingsDirty.load());
    EXPECT_EQ(p.generation.load() - gen, 2);
    EXPECT_EQ(p.character[0].load(), row.character[0]);
    EXPECT_FALSE(p.presetEdited());
}

// A value that comes from a preset recall stays on the instance, so forgetDays keeps its 7. Values
// from the host or the UI are written to the shared memory on the next tick, and after that write
// the dirty flag is clear.
TEST_F(IdleTick, ForgetFromTheHostReachesTheSharedMemoryButARestoreDoesNot) {
    TestPlug& p = makePlug();
    p.setParam(kForget, 30.0, iplug::kPresetRecall);
    p.OnIdle();
    EXPECT_EQ(memoryOf(p).forgetDays, 7.0);
    p.setParam(kForget, 30.0, iplug::kHost);
    p.setParam(kEngrave, 55.0, iplug::kUI);
    p.OnIdle();
    EXPECT_EQ(memoryOf(p).forgetDays, 30.0);
    EXPECT_EQ(memoryOf(p).engravePct, 55.0);
    EXPECT_FALSE(p.memSettingsDirty.load());
}

// The notes 60, 65 and 69 give two intervals, and the third note closes the second one. Cart
// weights are indexed by 12 times the starting pitch class plus the semitone step. C (0) up 5 is
// index 5, and F (5) up 4 is 12 * 5 + 4 = 64.
TEST_F(IdleTick, PlayedIntervalsAreEngravedAndCounted) {
    TestPlug& p = makePlug();
    const uint64_t revision = p.machine.revision();
    Outputs out(24000);  // half a second between the notes: each interval carries ink
    p.midi(0x90, 60, 100);
    p.ProcessBlock(nullptr, out.ptr, 24000);
    p.midi(0x90, 65, 100);
    p.ProcessBlock(nullptr, out.ptr, 24000);
    p.midi(0x90, 69, 100);
    p.OnIdle();
    EXPECT_EQ(p.engravedCount, 2u);
    EXPECT_GT(p.lastEngraveTime, 0u);
    EXPECT_TRUE(p.inkPending.empty());
    EXPECT_GT(p.machine.revision(), revision);
    const mem::MemoryState s = memoryOf(p);
    EXPECT_GT(s.cart.weight[12 * 0 + 5], 0.0f) << "C up a fourth";
    EXPECT_GT(s.cart.weight[12 * 5 + 4], 0.0f) << "F up a major third";
}

// Clearing zeroes the trace and the name but keeps forgetDays. It also writes memory.bin straight
// away and leaves exactly one "Backup " file in the memories folder.
TEST_F(IdleTick, ClearingBacksUpThenEmptiesTheMemoryKeepingItsSettings) {
    TestPlug& p = makePlug();
    p.eraseRequested.store(true);
    p.OnIdle();
    const mem::MemoryState s = memoryOf(p);
    for (double v : s.trace) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(s.name.name[0], 0);
    EXPECT_EQ(s.forgetDays, 7.0);
    EXPECT_FALSE(p.eraseRequested.load());
    EXPECT_TRUE(std::filesystem::exists(folder / "memory.bin")) << "cleared memory is written at once";
    int backups = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder / "memories")) {
        // rfind with position 0 returns 0 only when the name starts with "Backup ". The bool
        // result adds 0 or 1 to the count.
        backups += e.path().filename().string().rfind("Backup ", 0) == 0;
    }
    EXPECT_EQ(backups, 1);
}

// The requested 1000 is clamped to a stored rate of 100. The pending value then goes back to 0,
// which means nothing is waiting.
TEST_F(IdleTick, SpeedIsClampedAndStored) {
    TestPlug& p = makePlug();
    p.pendingSpeed.store(1000.0);
    p.OnIdle();
    EXPECT_EQ(memoryOf(p).rate, 100.0);
    EXPECT_EQ(p.pendingSpeed.load(), 0.0);
}

// A steady clock that tests move forward by hand, so they can jump past the memory handle's lock
// pause without sleeping.
std::atomic<uint64_t> gFakeSteadyMs{1000000};
uint64_t fakeSteadyMs() { return gFakeSteadyMs.load(); }

// While another holder keeps the region lock, the tick cannot write anything. The one interval
// stays in inkPending, and the settings, the erase request and the speed all stay pending. After
// the lock is released and the clock has moved 10 s on, a single tick serves all of them. Because
// the trace ends at zero, the clearing must run after the interval is engraved.
TEST_F(IdleTick, ARegionLockHeldElsewhereDefersTheRemainingStepsWithTheirRequests) {
    TestPlug& p = makePlug();
    p.machine.setSteadyClockForTests(&fakeSteadyMs);
    ForeignLockHolder other(folder.string(), region);
    ASSERT_TRUE(other.holds());
    Outputs out(24000);
    p.midi(0x90, 60, 100);
    p.ProcessBlock(nullptr, out.ptr, 24000);
    p.midi(0x90, 64, 100);
    p.setParam(kForget, 20.0);
    p.eraseRequested.store(true);
    p.pendingSpeed.store(10.0);
    p.OnIdle();
    EXPECT_EQ(p.inkPending.size(), 1u);
    EXPECT_TRUE(p.memSettingsDirty.load());
    EXPECT_TRUE(p.eraseRequested.load()) << "not taken: the clearing waits, it is not dropped";
    EXPECT_EQ(p.pendingSpeed.load(), 10.0);

    other.release();
    gFakeSteadyMs += 10000;  // past the handle's pause
    p.OnIdle();
    EXPECT_TRUE(p.inkPending.empty());
    EXPECT_FALSE(p.memSettingsDirty.load());
    EXPECT_FALSE(p.eraseRequested.load());
    const mem::MemoryState s = memoryOf(p);
    EXPECT_EQ(s.forgetDays, 20.0);
    EXPECT_EQ(s.rate, 10.0);
    for (double v : s.trace) EXPECT_EQ(v, 0.0) << "cleared after the interval was engraved";
}

// Each case first saves the live memory as "kept". It then makes one speed write fail against a
// foreign lock, so the handle starts its pause. A request posted during that pause must survive
// three ticks without being served or backed up. One tick after the clock passes
// kLockBackoffMaxMs, the request must be done, the pending speed applied, exactly one backup added
// and every request flag cleared.
TEST_F(IdleTick, RequestsArrivingWhileTheHandlePausesAfterAFailedTryWaitAndAreServedOnce) {
    struct Case { const char* what; std::function<void(TestPlug&)> post; std::function<bool(const mem::MemoryState&)> done; };
    const Case cases[] = {
        {"clear", [](TestPlug& p) { p.eraseRequested.store(true); },
         [](const mem::MemoryState& s) { return s.name.name[0] == 0 && s.trace[3] == 0.0; }},
        {"install", [](TestPlug& p) {
             std::lock_guard<std::mutex> lock(p.mutex);
             // Installs shipped memory number 4; the done check expects the name "Octaves only".
             p.memoryRequest = MemoryRequest{MemoryRequest::kInstallShipped, 4, ""};
         },
         [](const mem::MemoryState& s) { return std::string(s.name.name) == "Octaves only"; }},
        {"load", [this](TestPlug& p) {
             // Copies the saved file so that a memory named "other" exists on disk for the load
             // request.
             std::filesystem::copy_file(folder / "memories" / "kept.bin", folder / "memories" / "other.bin");
             std::lock_guard<std::mutex> lock(p.mutex);
             p.memoryRequest = MemoryRequest{MemoryRequest::kLoadFile, 0, "other"};
         },
         [](const mem::MemoryState& s) { return std::string(s.name.name) == "other"; }},
    };
    for (const Case& c : cases) {
        // Instances are destroyed before the folder is removed, because destruction can still
        // write the memory into it.
        plugs.clear();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        TestPlug& p = makePlug();
        p.machine.setSteadyClockForTests(&fakeSteadyMs);
        {
            std::lock_guard<std::mutex> lock(p.mutex);
            p.memoryRequest = MemoryRequest{MemoryRequest::kSaveLive, 0, "kept"};
        }
        p.OnIdle();
        ASSERT_TRUE(std::filesystem::exists(folder / "memories" / "kept.bin")) << c.what;
        const int backupsBefore = backupFiles(folder / "memories");

        // One try misses the lock (a speed change meets it held elsewhere) ...
        {
            ForeignLockHolder other(folder.string(), region);
            ASSERT_TRUE(other.holds());
            p.pendingSpeed.store(10.0);
            p.OnIdle();
            ASSERT_EQ(p.pendingSpeed.load(), 10.0) << c.what;
        }
        // ... and the lock is free again, but the handle pauses before its next try: what the
        // user asks for now waits, and is neither dropped nor backed up twice.
        c.post(p);
        for (int tick = 0; tick < 3; ++tick) p.OnIdle();
        EXPECT_FALSE(c.done(memoryOf(p))) << c.what;
        EXPECT_EQ(backupFiles(folder / "memories"), backupsBefore) << c.what;
        gFakeSteadyMs += mem::MachineMemory::kLockBackoffMaxMs;
        p.OnIdle();
        EXPECT_TRUE(c.done(memoryOf(p))) << c.what << ": served once the pause was over";
        EXPECT_EQ(memoryOf(p).rate, 10.0) << c.what;
        EXPECT_EQ(backupFiles(folder / "memories"), backupsBefore + 1) << c.what;
        EXPECT_FALSE(p.eraseRequested.load()) << c.what;
        EXPECT_EQ(p.memoryRequest.kind, MemoryRequest::kNone) << c.what;
    }
}

// Adds up the microseconds that the handle asks to pause, in place of sleeping them.
std::atomic<int64_t> gPausedUs{0};
void countPause(int us) { gPausedUs += us; }

// kOneTryUs counts the pauses between the attempts of one try, so N attempts give N - 1 pauses.
// Each timer call must cost exactly that for 1, 8 or 32 waiting instances. Then, once the lock is
// free, one call must write every instance's engraving and setting.
TEST_F(IdleTick, ARegionLockHeldElsewhereCostsOneBriefTryPerTimerCallHoweverManyInstancesWaitAndLosesNothing) {
    // All a timer call may wait for the lock: the pauses of one brief try that fails.
    constexpr int64_t kOneTryUs = (mem::MachineMemory::kLockAttempts - 1) * mem::MachineMemory::kLockPauseUs;
    for (int n : {1, 8, 32}) {
        plugs.clear();
        std::vector<TestPlug*> module;
        for (int i = 0; i < n; ++i) {
            TestPlug& p = makePlug();
            ASSERT_TRUE(p.machine.isOpen()) << n;
            p.machine.setSteadyClockForTests(&fakeSteadyMs);
            p.machine.setPauseForTests(countPause);
            module.push_back(&p);
        }
        // All instances share one machine memory, so the first instance's revision stands for all
        // of them.
        const uint64_t revision = module[0]->machine.revision();
        ForeignLockHolder other(folder.string(), region);
        ASSERT_TRUE(other.holds());
        // Every instance has played an interval and has a Forget setting to write.
        Outputs out(24000);
        for (TestPlug* p : module) {
            p->midi(0x90, 60, 100);
            p->ProcessBlock(nullptr, out.ptr, 24000);
            p->midi(0x90, 64, 100);
            p->setParam(kForget, 20.0);
        }
        // The module's timer, pumped as a host's run loop does, every instance due each time.
        iplug::IdleService service;
        service.setModuleHostLoop(true);
        for (TestPlug* p : module) service.join(p);
        // Sleeps one timer period so that every joined instance is due. It then resets the pause
        // total, pumps the service once and returns what that pump paused.
        auto timerCall = [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(iplug::IDLE_TIMER_RATE));
            gPausedUs = 0;
            service.pump();
            return gPausedUs.load();
        };

        for (int call = 0; call < 3; ++call) {
            EXPECT_EQ(timerCall(), kOneTryUs) << n << " instances, call " << call;
            // Moving the clock past the longest pause makes the next call try the lock again, so
            // each of the three calls makes one real try.
            gFakeSteadyMs += mem::MachineMemory::kLockBackoffMaxMs;  // past the pause: the next call tries again
        }
        for (TestPlug* p : module) {
            EXPECT_EQ(p->inkPending.size(), 1u) << n;
            EXPECT_TRUE(p->memSettingsDirty.load()) << n;
        }
        // The revision is unchanged, so nothing reached the memory while the lock was held.
        EXPECT_EQ(module[0]->machine.revision(), revision) << n;

        // Free again: the next call gets every instance's writes through.
        other.release();
        EXPECT_EQ(timerCall(), 0) << n;
        for (TestPlug* p : module) {
            EXPECT_TRUE(p->inkPending.empty()) << n;
            EXPECT_EQ(p->engravedCount, 1u) << n;
            EXPECT_FALSE(p->memSettingsDirty.load()) << n;
        }
        // Each instance adds one engraving and one Forget write, which is two revisions per
        // instance.
        EXPECT_EQ(module[0]->machine.revision(), revision + 2u * static_cast<uint64_t>(n)) << "an engraving and a setting each";
        EXPECT_EQ(memoryOf(*module[0]).forgetDays, 20.0);
        for (TestPlug* p : module) service.leave(p);
    }
}

// A 60-character track name is cut to 47 characters in the slot payload. The heartbeat must be
// within two seconds of the wall clock. Once the override is cleared, the next tick writes the
// name "Quillimore".
TEST_F(IdleTick, HeartbeatAndPayloadCarryTheInstanceLabel) {
    TestPlug& p = makePlug();
    ASSERT_GE(p.machine.slot(), 0);
    p.setParam(kBody, 7.0);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.trackNameOverride = std::string(60, 'x');
    }
    p.OnIdle();
    const mem::InstanceSlot& slot = p.machine.region()->slots[p.machine.slot()];
    mem::InstancePayload payload{};
    ASSERT_TRUE(slot.payload.load(payload));
    EXPECT_EQ(payload.body, 7);
    EXPECT_EQ(std::strlen(payload.name), 47u);
    EXPECT_GE(slot.heartbeat, static_cast<uint64_t>(std::time(nullptr)) - 2);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.trackNameOverride.clear();
    }
    p.OnIdle();
    ASSERT_TRUE(slot.payload.load(payload));
    EXPECT_STREQ(payload.name, "Quillimore");
}

// Both instances tick once first, so that b has read the empty preset file. A name that a factory
// preset already uses is refused. On its next tick, b picks up the file that a rewrote; 86 presets
// are the factory rows plus the one shared preset.
TEST_F(IdleTick, UserPresetsReloadWhenAnotherInstanceRewritesTheFile) {
    TestPlug& a = makePlug();
    TestPlug& b = makePlug();
    a.OnIdle();
    b.OnIdle();
    EXPECT_TRUE(b.uiUserPresetNames().empty());
    ASSERT_TRUE(a.savePreset("shared one"));
    EXPECT_FALSE(a.savePreset("Init")) << "factory names are taken";
    b.OnIdle();
    EXPECT_EQ(b.uiUserPresetNames(), std::vector<std::string>{"shared one"});
    EXPECT_EQ(b.uiPresetCount(), 86);
}

// The second engraving leaves the memory dirty because the next lazy write is not yet due.
// Deleting memory.bin first means the file can only come back if destruction writes it. A new
// instance must then reuse the slot that was freed.
TEST_F(IdleTick, DestructionFreesTheSlotAndWritesTheChangedMemory) {
    TestPlug& p = makePlug();
    const int slot = p.machine.slot();
    p.midi(0x90, 60, 100);
    p.midi(0x90, 62, 100);
    p.OnIdle();  // engraves and writes memory.bin at once (first write)
    p.midi(0x90, 64, 100);
    p.OnIdle();  // engraves again; the next lazy write is 14 s away
    ASSERT_TRUE(p.machine.dirty());
    std::filesystem::remove(folder / "memory.bin");
    plugs.clear();
    EXPECT_TRUE(std::filesystem::exists(folder / "memory.bin"));
    TestPlug& q = makePlug();
    EXPECT_EQ(q.machine.slot(), slot) << "the freed slot is claimed again";
}


// Forgetting runs only when the memory is strictly more than an hour old: 3601 s and 7200 s move
// updatedAt to now, and 3600 s leaves it as it was. withMachine writes trace[2] = 8 with the given
// time as its update time.
TEST_F(IdleTick, AMemoryUntouchedForMoreThanAnHourIsForgottenUpToNow) {
    TestPlug& p = makePlug();
    p.OnIdle();
    struct Case { uint64_t age; bool moved; };
    for (const Case c : {Case{3601, true}, Case{3600, false}, Case{7200, true}}) {
        // The tick reads the clock itself: a case that straddles a second is run again.
        bool checked = false;
        for (int attempt = 0; attempt < 5 && !checked; ++attempt) {
            const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
            ASSERT_TRUE(p.machine.withMachine(now - c.age, [](mem::MemoryState& s) { s.trace[2] = 8.0; }));
            p.OnIdle();
            // If the second changed during the tick, `now` no longer matches the tick's clock and
            // the attempt is repeated, up to five times.
            if (static_cast<uint64_t>(std::time(nullptr)) != now) continue;
            const mem::MemoryState s = memoryOf(p);
            EXPECT_EQ(s.updatedAt, c.moved ? now : now - c.age) << c.age;
            if (c.moved) {
                EXPECT_LT(s.trace[2], 8.0) << "forgotten for the hour it sat";
            } else {
                EXPECT_EQ(s.trace[2], 8.0);
            }
            checked = true;
        }
        EXPECT_TRUE(checked) << "every attempt straddled a second, age " << c.age;
    }
}

// The region is held by something else, so the memory cannot open. A program change on channel 4
// (0xC3) must still recall factory preset 5.
TEST_F(IdleTick, AProgramChangeIsRecalledWhileTheMemoryIsClosed) {
    squatRegion();
    TestPlug& p = makePlug();
    ASSERT_FALSE(p.machine.isOpen());
    p.midi(0xC3, 5, 0);
    p.OnIdle();
    EXPECT_EQ(p.uiPresetName(), kFactoryPresets[5].name);
    EXPECT_EQ(p.programRecallCount.load(), 1);
    EXPECT_EQ(p.lastProgram.load(), 5);
}

// Within one tick, the body change must update lastBody, the pitch classes used for the next
// engraving and the body in the slot payload.
TEST_F(IdleTick, ABodyChangeReachesTheNextEngravingAndThePayloadInOneTick) {
    TestPlug& p = makePlug();
    p.OnIdle();
    const std::vector<double> stringClasses = p.bodyPitchClasses;
    p.setParam(kBody, 2.0);  // "Bell"
    p.OnIdle();
    EXPECT_EQ(p.lastBody, 2);
    EXPECT_NE(p.bodyPitchClasses, stringClasses);
    mem::InstancePayload payload{};
    ASSERT_TRUE(p.machine.region()->slots[p.machine.slot()].payload.load(payload));
    EXPECT_EQ(payload.body, 2);
}

}  // namespace
}  // namespace quillimore::test
