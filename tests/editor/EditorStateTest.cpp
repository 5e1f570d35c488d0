// buildState through a headless editor on a real instance: parameter texts, flash, caret blink,
// tour, memory statuses, names, menus and hover, and a reused record reading like a fresh one.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "dsp/Body.h"
#include "editor/fixtures/PanelFixtures.h"
#include "tests/editor/EditorFixture.h"
#include "mem/MemoryState.h"
#include "panel/texts/Hints.h"
#include "plugin/ParamId.h"
#include "tests/support/RealtimeGuard.h"

namespace quillimore::test {
namespace {

using qlui::PanelState;

// Adds nothing to EditorFixture; each test makes an instance with makePlug, opens an editor on it
// with open, and reads one frame's record per call to build.
class EditorState : public EditorFixture {};

// Each case sets one parameter to a plain value and builds a fresh record; the record's normalized
// value must equal the parameter's own GetNormalized, so the text and the position come from the
// same state.
TEST_F(EditorState, ParameterTextsAndBodyFields) {
    TestPlug& p = makePlug();
    open(p);
    const struct {
        int id;
        double value;
        const char* text;
    } cases[] = {
        {kBodyDecay, 143, "1.2 s"},   // 143 x 2.2 / 261.63 = 1.2025
        {kBodyDecay, 3000, "25.2 s"},
        {kImprint, 62, "62.0%"},      // "%" joins the number
        {kAttack, 12, "12 ms"},       // any other unit follows a space
        {kCutoff, 2400, "2400 Hz"},
        {kVoices, 8, "8"},            // no unit, nothing appended
    };
    // The index is cast because paramText and paramNorm are indexed by size_t, while the parameter
    // ids are int.
    for (const auto& c : cases) {
        p.setParam(c.id, c.value);
        const PanelState s = build();
        EXPECT_EQ(s.paramText[static_cast<size_t>(c.id)], c.text) << c.id << " " << c.value;
        EXPECT_FLOAT_EQ(s.paramNorm[static_cast<size_t>(c.id)], static_cast<float>(p.GetParam(c.id)->GetNormalized()));
    }
    p.setParam(kBody, 10);
    const PanelState s = build();
    EXPECT_EQ(s.body, 10);
    // The dose text is split into two literals because a hex escape takes every hex digit that
    // follows, so the 0 of the number would otherwise join the escape.
    EXPECT_EQ(s.doseText, "dose \xC3\x97" "0.22");
}

// The picture tool's named states are the frames the editor makes for the same values: an
// instance set to a state's values, with the pointer where the state has it, reads the same texts.
TEST_F(EditorState, NamedPanelStatesReadAsTheEditorShowsTheirValues) {
    // Each named state is checked in its own pass with a fresh instance; SCOPED_TRACE tags every
    // failure with the state's name.
    for (const char* name : {"default", "busy-memory", "preset-menu", "body-menu"}) {
        SCOPED_TRACE(name);
        const auto values = qlui::fixtures::values(name);
        // A name with no values stops only this pass, since ASSERT returns from the loop body's
        // test, not from the loop.
        ASSERT_TRUE(values.has_value());
        const PanelState pictured = *qlui::fixtures::make(name);

        TestPlug& p = makePlug();
        for (int i = 0; i < kParamCount; ++i) p.setParam(i, values->params[static_cast<size_t>(i)]);
        p.hearBare.store(values->hearBare);
        // The state's ages, counted back from this machine's clock instead of the state's.
        const auto now = static_cast<uint64_t>(std::time(nullptr));
        mem::MemoryState m = mem::defaultState();
        // An update time of zero stays zero; any other keeps the state's age, for example a state
        // made at 1000 and updated at 400 is stored as now minus 600.
        m.updatedAt = values->memoryUpdatedAt == 0 ? 0 : now - (values->now - values->memoryUpdatedAt);
        p.machine.region()->memory.store(m);
        // The snapshot is sealed under the instance's mutex, with its time shifted back by the
        // same age the state had.
        if (pictured.hasSnapshot) {
            std::lock_guard<std::mutex> lock(p.mutex);
            p.sealed = true;
            p.sealTime = static_cast<int64_t>(now) - (static_cast<int64_t>(values->now) - values->snapshotTime);
        }
        // The hover is set on the opened editor, after the instance holds the state's values and
        // memory.
        QuillimoreUI& ui = open(p);
        ui.hoverCtrl = values->hover;
        ui.hoverIndex = values->hoverIndex;
        const PanelState s = build();

        // Every parameter's text and position must match the pictured frame, not only those the
        // state changes.
        for (size_t i = 0; i < static_cast<size_t>(kParamCount); ++i) {
            EXPECT_EQ(pictured.paramText[i], s.paramText[i]) << "parameter " << i;
            EXPECT_FLOAT_EQ(pictured.paramNorm[i], s.paramNorm[i]) << "parameter " << i;
        }
        EXPECT_EQ(pictured.body, s.body);
        EXPECT_EQ(pictured.exciter, s.exciter);
        EXPECT_EQ(pictured.quality, s.quality);
        EXPECT_EQ(pictured.doseText, s.doseText);
        EXPECT_EQ(pictured.memoryStatus, s.memoryStatus);
        EXPECT_EQ(pictured.memoryOff, s.memoryOff);
        EXPECT_EQ(pictured.machineStatus, s.machineStatus);
        EXPECT_EQ(pictured.hasSnapshot, s.hasSnapshot);
        // The snapshot text is only compared when the pictured frame has a snapshot.
        if (pictured.hasSnapshot) {
            EXPECT_EQ(pictured.snapshotText, s.snapshotText);
        }
        // Over a control the info line speaks of that control, whatever the memory holds.
        if (values->hover != Ctrl::NoElement) {
            EXPECT_EQ(pictured.infoValue, s.infoValue);
            EXPECT_EQ(pictured.infoText, s.infoText);
        }
    }
}

// One change of programRecallCount must light exactly 42 of the next 60 frames; the first build
// sees no change and shows no flash.
TEST_F(EditorState, ProgramChangeFlashLastsFortyTwoFrames) {
    TestPlug& p = makePlug();
    open(p);
    EXPECT_FALSE(build().programFlash);
    p.programRecallCount.fetch_add(1);
    int lit = 0;
    for (int frame = 0; frame < 60; ++frame) lit += build().programFlash ? 1 : 0;
    EXPECT_EQ(lit, 42);
    // A second recall during the countdown starts it again.
    p.programRecallCount.fetch_add(1);
    // Ten of the 42 frames are spent before the next recall, so a countdown that only went on
    // would light 32 frames; 42 shows that it started again.
    for (int frame = 0; frame < 10; ++frame) build();
    p.programRecallCount.fetch_add(1);
    lit = 0;
    for (int frame = 0; frame < 60; ++frame) lit += build().programFlash ? 1 : 0;
    EXPECT_EQ(lit, 42);
}

// With no field open the blink count stays at zero across 30 frames.
TEST_F(EditorState, CaretBlinksOnlyWhileAFieldIsOpen) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    for (int i = 0; i < 30; ++i) build();
    EXPECT_EQ(ui.blinkFrames, 0);
    ui.beginFieldEdit(PanelState::kTrackName, "abcdef");
    // The caret lies after the anchor, and the record still gives the smaller, 2, as the start and
    // 5 as the end.
    ui.fieldCaret = 5;
    ui.fieldAnchor = 2;
    std::string phases;
    for (int i = 0; i < 60; ++i) {
        const PanelState s = build();
        EXPECT_EQ(s.fieldSelStart, 2);
        EXPECT_EQ(s.fieldSelEnd, 5);
        EXPECT_EQ(s.fieldText, "abcdef");
        phases += s.caretVisible ? 'v' : '-';
    }
    // Sixty frames give 25 shown, 25 hidden and 10 shown again: a cycle of 50 frames that begins
    // shown.
    EXPECT_EQ(phases, std::string(25, 'v') + std::string(25, '-') + std::string(10, 'v'));
}

// Without the tour file the welcome card shows, at step -1 and not long.
TEST_F(EditorState, WelcomeCardOnlyUntilTheTourFileExists) {
    TestPlug& p = makePlug();
    open(p, /*tourSeen=*/false);
    PanelState s = build();
    EXPECT_TRUE(s.tourVisible);
    EXPECT_EQ(s.tourStep, -1);
    EXPECT_FALSE(s.tourLong);
    // Tested once per editor: the file appearing later changes nothing for this one.
    writeEditorFile("tour-done.txt", "done\n");
    EXPECT_TRUE(build().tourVisible);
    // Opening again with the tour seen hides the card.
    open(p, /*tourSeen=*/true);
    EXPECT_FALSE(build().tourVisible);
}

// The ages span the three wordings: 0 s reads within the hour, 7200 s reads 2 h, three days read
// 3.0 d with one decimal.
TEST_F(EditorState, MemoryStatusesAndAges) {
    TestPlug& p = makePlug();
    open(p);
    // The first-run file keeps firstRun false for every case below.
    writeEditorFile("first-run-done.txt", "done\n");
    const auto now = static_cast<uint64_t>(std::time(nullptr));
    const struct {
        uint64_t updatedAgo;  // seconds before now; 0: at once
        const char* status;
    } cases[] = {{0, "played within the hour"}, {7200, "silent for 2 h"}, {86400 * 3, "silent for 3.0 d"}};
    for (const auto& c : cases) {
        mem::MemoryState m = mem::defaultState();
        m.updatedAt = now - c.updatedAgo;
        // One weight of 6 at 12 * 7 + 2, stamped 24 hours back; the checks read it as row 7, about
        // one day old, with intensity tanh(2).
        m.cart.weight[12 * 7 + 2] = 6.f;
        m.cart.hourStamp[12 * 7 + 2] = static_cast<uint32_t>(now / 3600) - 24;
        std::strcpy(m.name.name, "Cello week");
        m.rate = 10;
        p.machine.region()->memory.store(m);
        const PanelState s = build();
        EXPECT_EQ(s.machineStatus, c.status);
        EXPECT_TRUE(s.memoryAttached);
        EXPECT_EQ(s.liveInstances, 1);
        EXPECT_NEAR(s.rowMinAgeDays[7], 1.f, 0.05f);
        EXPECT_FLOAT_EQ(s.rowIntensity[7], std::tanh(2.f));
        EXPECT_EQ(s.memoryName, "Cello week");
        EXPECT_EQ(s.speedIndex, 1);
        EXPECT_FALSE(s.firstRun);
        EXPECT_FALSE(s.nothingCarved);
    }
    // Never written: no machine memory, the empty memory's name and speed.
    p.machine.region()->memory.resetSequence();
    const PanelState s = build();
    EXPECT_EQ(s.machineStatus, "no machine memory");
    EXPECT_EQ(s.memoryName, "Untouched");
    EXPECT_TRUE(s.memoryAttached);
}

// squatRegion runs before makePlug so the instance finds no machine memory to open; the info line
// then gives the no-memory hint.
TEST_F(EditorState, NoMemoryAtAllIsExplained) {
    squatRegion();
    TestPlug& p = makePlug();
    ASSERT_FALSE(p.machine.isOpen());
    open(p);
    const PanelState s = build();
    EXPECT_FALSE(s.memoryAttached);
    EXPECT_EQ(s.liveInstances, 0);
    EXPECT_TRUE(s.chips.empty());
    EXPECT_EQ(s.machineStatus, "no machine memory");
    EXPECT_EQ(s.infoValue, "no memory");
    EXPECT_EQ(s.infoText, qlui::hintText(0, 40));
}

// A default memory stamped now, with no note played, is a first run with nothing carved; one
// played note clears nothingCarved.
TEST_F(EditorState, FirstRunAndNothingCarvedUntilPlayed) {
    TestPlug& p = makePlug();
    open(p);
    mem::MemoryState m = mem::defaultState();
    m.updatedAt = static_cast<uint64_t>(std::time(nullptr));
    p.machine.region()->memory.store(m);
    PanelState s = build();
    EXPECT_TRUE(s.firstRun);
    EXPECT_TRUE(s.nothingCarved);
    EXPECT_EQ(s.infoValue, "first time");
    p.notesPlayed.store(1);
    s = build();
    EXPECT_FALSE(s.nothingCarved);
}

// The override wins over the host's name; clearing it lets trackName follow the host's name again,
// while hostTrackName always shows the host's.
TEST_F(EditorState, NamesTakeTheHostNameAndTheOverride) {
    TestPlug& p = makePlug();
    open(p);
    PanelState s = build();
    EXPECT_EQ(s.hostTrackName, "Quillimore");
    EXPECT_EQ(s.trackName, "Quillimore");
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.trackNameOverride = "Left hand";
    }
    s = build();
    EXPECT_EQ(s.trackName, "Left hand");
    EXPECT_EQ(s.hostTrackName, "Quillimore");
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.hostTrackName = "Piano bus";
        p.trackNameOverride.clear();
    }
    s = build();
    EXPECT_EQ(s.trackName, "Piano bus");
}

// Each hovered control fills only its own field and leaves the rest at -1; rename and delete at
// index 2 give actions 4 and 5, and the map fills none.
TEST_F(EditorState, HoverFillsTheMenusHoverFields) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    const struct {
        Ctrl ctrl;
        int32_t index;
        int32_t row, category, action, memoryRow, memoryDelete, bodyRow;
    } cases[] = {
        {Ctrl::PresetRow, 4, 4, -1, -1, -1, -1, -1},
        {Ctrl::PresetCategory, 3, -1, 3, -1, -1, -1, -1},
        {Ctrl::PresetRename, 2, -1, -1, 4, -1, -1, -1},
        {Ctrl::PresetDelete, 2, -1, -1, 5, -1, -1, -1},
        {Ctrl::MemoryRow, 9, -1, -1, -1, 9, -1, -1},
        {Ctrl::MemoryDelete, 1, -1, -1, -1, -1, 1, -1},
        {Ctrl::BodyRow, 6, -1, -1, -1, -1, -1, 6},
        {Ctrl::Map, -1, -1, -1, -1, -1, -1, -1},
    };
    for (const auto& c : cases) {
        ui.hoverCtrl = c.ctrl;
        ui.hoverIndex = c.index;
        const PanelState s = build();
        EXPECT_EQ(s.presetHoverRow, c.row);
        EXPECT_EQ(s.presetHoverCategory, c.category);
        EXPECT_EQ(s.presetHoverAction, c.action);
        EXPECT_EQ(s.memoryHoverRow, c.memoryRow);
        EXPECT_EQ(s.memoryHoverDelete, c.memoryDelete);
        EXPECT_EQ(s.bodyHoverRow, c.bodyRow);
        EXPECT_EQ(s.hoverCtrl, c.ctrl);
    }
}

// Menu flags, armed rows and both name lists pass from the editor and the instance into the record
// unchanged.
TEST_F(EditorState, MenusAndFieldsReachTheRecord) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    ASSERT_TRUE(p.savePreset("First"));
    ASSERT_TRUE(p.savePreset("Second"));
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.memoryFileNames = {"Autumn", "Winter"};
    }
    ui.presetMenuOpen = true;
    ui.presetCategory = 9;
    ui.presetDeleteArmed = 1;
    ui.renameRow = 0;
    ui.memoryMenuOpen = true;
    ui.memoryDeleteArmed = 1;
    ui.bodyMenuOpen = true;
    PanelState s = build();
    EXPECT_TRUE(s.presetMenuOpen);
    EXPECT_EQ(s.presetCategory, 9);
    EXPECT_EQ(s.presetDeleteArmed, 1);
    EXPECT_EQ(s.presetRenameIndex, 0);
    EXPECT_EQ(s.userPresets, (std::vector<std::string>{"First", "Second"}));
    EXPECT_TRUE(s.memoryMenuOpen);
    EXPECT_EQ(s.memoryDeleteArmed, 1);
    EXPECT_EQ(s.memoryFiles, (std::vector<std::string>{"Autumn", "Winter"}));
    EXPECT_TRUE(s.bodyMenuOpen);
    // The preset name is the last one saved, and it reads as unedited until a parameter moves.
    EXPECT_EQ(s.presetName, "Second");
    EXPECT_FALSE(s.presetEdited);
    p.setParam(kCutoff, 300);
    EXPECT_TRUE(build().presetEdited);

    // Only kSavePresetAs sets savingPreset and only kSaveMemoryAs sets namingMemory; renaming and
    // no field set neither.
    const struct {
        int32_t kind;
        bool saving, naming;
    } fields[] = {{PanelState::kSavePresetAs, true, false},
                  {PanelState::kSaveMemoryAs, false, true},
                  {PanelState::kRenamePreset, false, false},
                  {PanelState::kNone, false, false}};
    for (const auto& f : fields) {
        ui.fieldKind = f.kind;
        s = build();
        EXPECT_EQ(s.fieldKind, f.kind);
        EXPECT_EQ(s.savingPreset, f.saving);
        EXPECT_EQ(s.namingMemory, f.naming);
    }
}

// No held note gives no key; a held note gives one key with its pressure and time, and showPercent
// only while pressureSource is false.
TEST_F(EditorState, HeldKeyAndPressureLabel) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    EXPECT_TRUE(build().heldKeys.empty());
    ui.heldNote = 64;
    ui.heldPressure = 0.5f;
    ui.heldTime = 1.25f;
    p.pressureSource.store(false);
    PanelState s = build();
    ASSERT_EQ(s.heldKeys.size(), 1u);
    EXPECT_EQ(s.heldKeys[0], (PanelState::KeyVoice{64, 0.5f, 1.25f, true}));
    p.pressureSource.store(true);
    EXPECT_FALSE(build().heldKeys[0].showPercent);
}

// LANGUAGE is read before LANG, so its German wins over LANG's French.
TEST_F(EditorState, HintLanguageFromTheFileOverTheEnvironment) {
    TestPlug& p = makePlug();
    ::setenv("LANG", "fr_FR.UTF-8", 1);
    ::setenv("LANGUAGE", "de_DE:en", 1);
    open(p);
    EXPECT_EQ(build().language, 2);  // the desktop's German over LANG=fr
    writeEditorFile("hints-lang.txt", "PT\n");
    // The language is chosen when the editor opens: the file written after that counts only from
    // the next open, where it wins over both variables.
    EXPECT_EQ(build().language, 2);  // chosen once per editor
    open(p);
    EXPECT_EQ(build().language, 5);
}

// One record is built busy and then quiet; it must equal a fresh record, so buildState has to
// clear every list and field a busier frame filled.
TEST_F(EditorState, AReusedRecordReadsLikeAFreshOne) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    ASSERT_TRUE(p.savePreset("Mine one"));
    // A busy frame: menus, a held key, a field, a hover, a program flash.
    PanelState reused;
    ui.presetMenuOpen = true;
    ui.memoryMenuOpen = true;
    ui.heldNote = 60;
    ui.hoverCtrl = Ctrl::PresetRow;
    ui.hoverIndex = 3;
    ui.beginFieldEdit(PanelState::kSaveMemoryAs, "x");
    p.programRecallCount.fetch_add(1);
    ui.buildState(reused);
    // Then a quiet one: everything closed.
    ui.presetMenuOpen = ui.memoryMenuOpen = false;
    ui.heldNote = -1;
    ui.hoverCtrl = Ctrl::NoElement;
    ui.hoverIndex = -1;
    ui.endFieldEdit(false);
    // The flash countdown started by the recall is ended by hand, so the quiet frame shows no
    // flash.
    ui.flashFrames = 0;
    ui.buildState(reused);
    // The blink count is zeroed before the fresh build so both records are made from the same
    // blink state.
    ui.blinkFrames = 0;
    const PanelState fresh = build();
    EXPECT_TRUE(reused == fresh);
    EXPECT_TRUE(fresh.heldKeys.empty());
    EXPECT_FALSE(fresh.programFlash);
    EXPECT_EQ(fresh.userPresets, std::vector<std::string>{"Mine one"});
}

// The busiest record is built once to grow its storage; the next two builds, under the guard, must
// allocate nothing.
TEST_F(EditorState, ABusyFrameAllocatesNothingAfterTheFirst) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    writeEditorFile("first-run-done.txt", "done\n");
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(p.savePreset("A user preset with a long name " + std::to_string(i)));
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        for (int i = 0; i < 5; ++i) p.memoryFileNames.push_back("A saved memory file named at length " + std::to_string(i));
    }
    mem::MachineRegion& r = *p.machine.region();
    // Every slot but this instance's own is filled with a long name, to make the list of chips as
    // long as it gets; the check below expects 64.
    for (int i = 0; i < mem::kSlotCount; ++i) {
        if (i == p.machine.slot()) continue;
        r.slots[i].inUse = 1;
        mem::InstancePayload payload{};
        payload.engravedCount = static_cast<uint32_t>(i);
        std::snprintf(payload.name, sizeof payload.name, "An instance on a long track %d", i);
        r.slots[i].payload.store(payload);
    }
    p.uiSealFromMachine();
    ui.presetMenuOpen = true;
    ui.heldNote = 62;
    ui.hoverCtrl = Ctrl::Param;
    ui.hoverIndex = kForget;
    ui.beginFieldEdit(PanelState::kSavePresetAs, "A name being typed in");

    PanelState state;
    ui.buildState(state);
    // The guard starts after the first build, which may grow the vectors and strings.
    RealtimeGuard guard;
    ui.buildState(state);
    ui.buildState(state);
    const RealtimeCounts c = guard.counts();
    EXPECT_EQ(state.chips.size(), 64u);
    EXPECT_EQ(state.userPresets.size(), 6u);
    // Allocations are only checked when the guard can count them.
    if (RealtimeGuard::enabled()) {
        EXPECT_EQ(c.allocations, 0u);
    }

    // The frame loop keeps its record too: the chips and names of the next frame land in the
    // storage of the last one.
    ui.drawWidth = 960;
    ui.drawHeight = 660;
    ASSERT_TRUE(ui.renderFrame());
    // The buffers of the first frame must be the ones the second frame fills, so renderFrame
    // reuses frameState rather than making a new record.
    const auto* chips = ui.frameState.chips.data();
    const auto* presets = ui.frameState.userPresets.data();
    ASSERT_TRUE(ui.renderFrame());
    EXPECT_EQ(ui.frameState.chips.data(), chips);
    EXPECT_EQ(ui.frameState.userPresets.data(), presets);
    EXPECT_EQ(ui.frameState.chips.size(), 64u);
}

}  // namespace
}  // namespace quillimore::test
