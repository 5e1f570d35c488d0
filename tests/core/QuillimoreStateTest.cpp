// Tests of the saved state, the sealed copy, undo and A/B on the plug-in class.
#include "plugin/ParamId.h"
#include "plugin/StateChunk.h"
#include "tests/support/PluginFixture.h"

#include <cmath>
#include <functional>
#include <limits>

namespace quillimore::test {
namespace {

using SavedState = PluginFixture;
using UndoAndAb = PluginFixture;

TEST_F(SavedState, RoundTripRestoresEverythingTheProjectKeeps) {
    TestPlug& a = makePlug();
    a.setParam(kCutoff, 1234.0);
    a.setParam(kBody, 9.0);
    a.setParam(kForget, 40.0);
    a.uiSealFromMachine();
    ASSERT_TRUE(a.sealed);
    a.uiAbSwitch(1);  // A keeps the current sound, B becomes active (empty)
    {
        std::lock_guard<std::mutex> lock(a.mutex);
        a.presetName = "My sound";
        a.trackNameOverride = "Lead track";
    }
    a.followProgramChange.store(false);
    a.character[1].store(0.3);
    a.editorWidth.store(1200);
    a.editorHeight.store(825);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(a.SerializeState(chunk));

    TestPlug& b = makePlug();
    b.memSettingsDirty.store(false);
    EXPECT_EQ(b.UnserializeState(chunk, 0), chunk.Size());
    for (int i = 0; i < kParamCount; ++i) EXPECT_EQ(b.GetParam(i)->Value(), a.GetParam(i)->Value()) << i;
    EXPECT_FALSE(b.memSettingsDirty.load()) << "a restored Forget stays in the project";
    EXPECT_TRUE(b.sealed);
    EXPECT_EQ(b.sealTime, a.sealTime);
    for (int i = 0; i < dsp::kModeCount; ++i) EXPECT_EQ(b.sealTrace[i].load(), a.sealTrace[i].load());
    EXPECT_EQ(b.uiPresetName(), "My sound");
    EXPECT_EQ(b.trackNameOverride, "Lead track");
    EXPECT_FALSE(b.followProgramChange.load());
    EXPECT_EQ(b.character[1].load(), 0.3);
    EXPECT_EQ(b.editorWidth.load(), 1200);
    EXPECT_EQ(b.GetEditorWidth(), 1200);
    EXPECT_EQ(b.abSlots.side, 1);
    EXPECT_TRUE(b.abSlots.halves[0].valid);
    EXPECT_FALSE(b.abSlots.halves[0].hasMachine);
    EXPECT_EQ(b.abSlots.halves[0].params[kCutoff], 1234.0);
    EXPECT_EQ(b.generation.load() % 2, 0);
}

TEST_F(SavedState, SoundValuesOutOfRangeNeverReachTheVoices) {
    TestPlug& p = makePlug();
    // A user list or a project half that holds what no file reader would let through still
    // reaches the voices only inside the range.
    UserPreset wild;
    wild.name = "Wild";
    wild.character = {1e300, 1e300, 1e300, 1000.0};
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.userPresets = {wild};
    }
    p.recallUserPreset("Wild", false);
    for (int i = 0; i < kCharacterCount; ++i)
        EXPECT_EQ(p.character[i].load(), kCharacterMax[static_cast<size_t>(i)]) << i;

    StateRecord state;
    state.link.character = {-1e300, -1e300, -1e300, -1e300};
    const auto bytes = encodeState(state);
    iplug::IByteChunk chunk;
    chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
    ASSERT_GT(p.UnserializeState(chunk, 0), 0);
    for (int i = 0; i < kCharacterCount; ++i)
        EXPECT_EQ(p.character[i].load(), kCharacterMin[static_cast<size_t>(i)]) << i;
}

TEST_F(SavedState, AStateWithoutSealClearsTheInstancesSeal) {
    TestPlug& unsealed = makePlug();
    iplug::IByteChunk chunk;
    ASSERT_TRUE(unsealed.SerializeState(chunk));
    TestPlug& p = makePlug();
    p.uiSealFromMachine();
    ASSERT_TRUE(p.sealed);
    const int gen = p.generation.load();
    EXPECT_GT(p.UnserializeState(chunk, 0), 0);
    EXPECT_FALSE(p.sealed);
    for (const auto& v : p.sealTrace) EXPECT_EQ(v.load(), 0.0);
    EXPECT_EQ(p.generation.load() - gen, 6) << "+2 params, +1 +1 seal, +2 end";
}

TEST_F(SavedState, FreezingAHostileRegionSealsOnlyWhatTheInstrumentCouldHold) {
    TestPlug& p = makePlug();
    p.OnIdle();
    ASSERT_TRUE(p.machine.isOpen());
    // What another process of the user may have left in the shared region.
    mem::MemoryState m = memoryOf(p);
    for (int i = 0; i < dsp::kModeCount; ++i) m.trace[i] = 0.5 + 0.01 * i;
    m.trace[3] = std::nan("");
    m.trace[5] = 1e300;
    m.trace[7] = -4.0;
    m.cart.weight[2] = std::numeric_limits<float>::infinity();
    m.cart.weight[9] = 1.5f;
    p.machine.region()->memory.store(m);

    p.uiSealFromMachine();
    ASSERT_TRUE(p.sealed);
    for (int i = 0; i < dsp::kModeCount; ++i) {
        // NaN and negative ink are none; too much ink is the most a trace holds.
        const double want = i == 3 || i == 7 ? 0.0 : i == 5 ? 20.0 : m.trace[i];
        EXPECT_EQ(p.sealTrace[i].load(), want) << "mode " << i;
    }
    for (const auto& v : p.sealTrace) EXPECT_TRUE(std::isfinite(v.load()));
    EXPECT_EQ(p.sealCart.weight[2], 0.0f);
    EXPECT_EQ(p.sealCart.weight[9], 1.5f);
}

TEST_F(SavedState, NotAStateChangesNothing) {
    TestPlug& p = makePlug();
    p.setParam(kCutoff, 999.0);
    iplug::IByteChunk chunk;
    const char junk[] = "not a quillimore state at all";
    chunk.PutBytes(junk, sizeof junk);
    EXPECT_EQ(p.UnserializeState(chunk, 0), -1);
    EXPECT_EQ(p.UnserializeState(chunk, 100000), -1);
    EXPECT_EQ(p.GetParam(kCutoff)->Value(), 999.0);
}

TEST_F(UndoAndAb, UndoRestoresTheSoundAndMarksTheMachineSettings) {
    TestPlug& p = makePlug();
    p.undoMark();
    p.setParam(kCutoff, 500.0, iplug::kUI);
    p.undoPush();
    p.memSettingsDirty.store(false);
    p.uiUndo();
    EXPECT_EQ(p.GetParam(kCutoff)->Value(), 2400.0);
    EXPECT_TRUE(p.memSettingsDirty.load());
    EXPECT_TRUE(p.undoHistory.canRedo());
    p.uiRedo();
    EXPECT_EQ(p.GetParam(kCutoff)->Value(), 500.0);
}

TEST_F(UndoAndAb, SwitchingKeepsWhatWasHeardAndIsOneUndoStep) {
    TestPlug& p = makePlug();
    p.setParam(kCutoff, 700.0);
    p.uiAbSwitch(1);  // to an empty B: the sound stays, A keeps it
    EXPECT_EQ(p.GetParam(kCutoff)->Value(), 700.0);
    EXPECT_EQ(p.abSlots.side, 1);
    p.setParam(kCutoff, 3000.0);
    p.uiAbSwitch(0);  // back to A: its sound returns, B keeps the current one
    EXPECT_EQ(p.GetParam(kCutoff)->Value(), 700.0);
    EXPECT_EQ(p.abSlots.halves[1].params[kCutoff], 3000.0);
    const size_t steps = p.undoHistory.undoCount();
    p.uiAbSwitch(0);
    EXPECT_EQ(p.undoHistory.undoCount(), steps) << "switching to the active side adds no step";
    // Both switches came within 400 ms: one step, back to before the first switch.
    p.uiUndo();
    EXPECT_EQ(p.abSlots.side, 0);
    EXPECT_FALSE(p.abSlots.halves[0].valid);
    EXPECT_FALSE(p.abSlots.halves[1].valid);
    EXPECT_EQ(p.GetParam(kCutoff)->Value(), 700.0);
}


TEST_F(UndoAndAb, AHalfRestoredFromAProjectNeverMovesTheMachineSettings) {
    TestPlug& a = makePlug();
    a.setParam(kCutoff, 1000.0);
    a.uiAbSwitch(1);  // A keeps the 1000 Hz sound
    a.setParam(kCutoff, 3000.0);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(a.SerializeState(chunk));

    TestPlug& b = makePlug();
    ASSERT_GT(b.UnserializeState(chunk, 0), 0);
    b.setParam(kForget, 33.0, iplug::kReset);
    b.OnIdle();
    mem::MemoryState before = mem::defaultState();
    ASSERT_TRUE(b.machine.readMemory(before));
    b.memSettingsDirty.store(false);
    b.uiAbSwitch(0);
    EXPECT_EQ(b.GetParam(kCutoff)->Value(), 1000.0);
    EXPECT_EQ(b.GetParam(kForget)->Value(), 33.0);
    EXPECT_FALSE(b.memSettingsDirty.load());
    b.OnIdle();
    mem::MemoryState after = mem::defaultState();
    ASSERT_TRUE(b.machine.readMemory(after));
    EXPECT_EQ(after.forgetDays, before.forgetDays);
    EXPECT_EQ(after.engravePct, before.engravePct);
}

using GenerationCounter = PluginFixture;

// Every writer of the trace's inputs moves the generation by its step and leaves it even, and
// only undo and a slot read from the machine mark the machine-wide settings.
TEST_F(GenerationCounter, EveryWriterStepsByItsRuleAndLeavesItEven) {
    TestPlug& p = makePlug();
    p.OnIdle();
    ASSERT_TRUE(p.savePreset("Mine"));
    iplug::IByteChunk chunk;
    ASSERT_TRUE(p.SerializeState(chunk));
    struct Case {
        const char* what;
        std::function<void()> act;
        int step;
        bool marksMachine;
    };
    const Case cases[] = {
        {"factory recall", [&] { p.recallPreset(12, false); }, 2, false},
        {"factory recall out of range", [&] { p.recallPreset(85, false); }, 0, false},
        {"user recall", [&] { p.recallUserPreset("Mine", false); }, 2, false},
        {"bypass on", [&] { p.uiSetHearBare(true); }, 2, false},
        {"bypass off", [&] { p.uiSetHearBare(false); }, 2, false},
        {"freeze", [&] { p.uiSealFromMachine(); }, 2, false},
        {"restore", [&] { p.UnserializeState(chunk, 0); }, 6, false},
        {"switch to an empty slot", [&] { p.uiAbSwitch(1); }, 0, false},
        {"switch back to a kept slot", [&] { p.uiAbSwitch(0); }, 2, true},
        {"undo", [&] { p.uiUndo(); }, 2, true},
        {"redo", [&] { p.uiRedo(); }, 2, true},
    };
    for (const Case& c : cases) {
        p.memSettingsDirty.store(false);
        const int before = p.generation.load();
        c.act();
        EXPECT_EQ(p.generation.load() - before, c.step) << c.what;
        EXPECT_EQ(p.generation.load() % 2, 0) << c.what;
        EXPECT_EQ(p.memSettingsDirty.load(), c.marksMachine) << c.what;
    }
}

}  // namespace
}  // namespace quillimore::test

namespace quillimore::test {
namespace {

using ProjectChange = PluginFixture;

// Each change the saved state holds beside the parameter values tells the host once, at the
// next idle tick, on whichever thread it was made (the editor's included); ticks that find
// nothing new tell it nothing.
TEST_F(ProjectChange, EveryChangeOutsideTheParametersMarksTheProjectOnce) {
    struct Case {
        const char* what;
        std::function<void(TestPlug&)> change;
    };
    const Case cases[] = {
        {"A/B side and halves", [](TestPlug& p) { p.uiAbSwitch(1); }},
        {"the Program Change switch", [](TestPlug& p) { p.followProgramChange.store(false); }},
        {"the track name",
         [](TestPlug& p) {
             std::lock_guard<std::mutex> lock(p.mutex);
             p.trackNameOverride = "Left hand";
         }},
        {"the character", [](TestPlug& p) { p.character[3].store(2.0); }},
        {"the preset name",
         [](TestPlug& p) {
             std::lock_guard<std::mutex> lock(p.mutex);
             p.presetName = "Mine";
         }},
        {"a sealed memory", [](TestPlug& p) { p.uiSealFromMachine(); }},
        {"the editor's size", [](TestPlug& p) { p.requestEditorResize(1200, 825); }},
        {"a factory preset picked", [](TestPlug& p) { p.recallPreset(7, false); }},
        {"a program change recalled by the tick", [](TestPlug& p) { p.midi(0xC0, 7, 0); }},
        {"an undo of the A/B switch",
         [](TestPlug& p) {
             p.uiAbSwitch(1);
             p.OnIdle();
             p.dirtyMarks = 0;
             p.uiUndo();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPlug& p = makePlug();
        for (int i = 0; i < 3; ++i) p.OnIdle();
        ASSERT_EQ(p.dirtyMarks, 0) << "nothing changed yet";
        ASSERT_TRUE(p.machine.isOpen());
        c.change(p);
        p.OnIdle();
        EXPECT_EQ(p.dirtyMarks, 1);
        for (int i = 0; i < 3; ++i) p.OnIdle();
        EXPECT_EQ(p.dirtyMarks, 1) << "told again without a new change";
    }
}

// The host follows its parameters and its own restores by itself: neither is a change to tell,
// and a change made and taken back between two ticks is none either.
TEST_F(ProjectChange, RestoresParametersAndUndoneChangesMarkNothing) {
    TestPlug& saved = makePlug();
    saved.recallPreset(12, false);
    saved.uiAbSwitch(1);
    saved.followProgramChange.store(false);
    saved.editorWidth.store(1440);
    saved.editorHeight.store(990);
    iplug::IByteChunk chunk;
    ASSERT_TRUE(saved.SerializeState(chunk));

    TestPlug& p = makePlug();
    p.OnIdle();
    ASSERT_GT(p.UnserializeState(chunk, 0), 0);
    p.OnIdle();
    EXPECT_EQ(p.dirtyMarks, 0) << "a restore";
    p.setParam(kCutoff, 900.0);
    p.setParam(kBody, 3.0, iplug::kUI);
    p.OnIdle();
    EXPECT_EQ(p.dirtyMarks, 0) << "parameter changes";
    p.character[0].store(0.9);
    p.character[0].store(saved.character[0].load());
    p.OnIdle();
    EXPECT_EQ(p.dirtyMarks, 0) << "a change taken back before the tick";
}

// A program change the audio thread noted before a restore is older than the restored state:
// the tick after the restore must not recall it over the state.
TEST_F(ProjectChange, ARestoreDropsAProgramChangeStillWaitingForTheTick) {
    TestPlug& saved = makePlug();
    saved.setParam(kCutoff, 650.0);
    {
        std::lock_guard<std::mutex> lock(saved.mutex);
        saved.presetName = "Kept";
    }
    iplug::IByteChunk chunk;
    ASSERT_TRUE(saved.SerializeState(chunk));

    TestPlug& p = makePlug();
    p.midi(0xC0, 0, 0);  // program 0, "Init", waiting for the tick
    ASSERT_GT(p.UnserializeState(chunk, 0), 0);
    p.OnIdle();
    EXPECT_EQ(p.GetParam(kCutoff)->Value(), 650.0);
    EXPECT_EQ(p.uiPresetName(), "Kept");
    EXPECT_EQ(p.programRecallCount.load(), 0);
    p.midi(0xC0, 0, 0);  // one after the restore is live
    p.OnIdle();
    EXPECT_EQ(p.programRecallCount.load(), 1);
    EXPECT_EQ(p.GetParam(kCutoff)->Value(), 2400.0);
}

}  // namespace
}  // namespace quillimore::test
