// Pointer input and keys through a headless editor, by pressing at the rectangles of the last
// drawn frame: knob drags with gestures and undo, the keyboard strip, the memory map, presets,
// menus, the armed clear, the language chip, the tour, and the text fields' commits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "tests/editor/EditorFixture.h"
#include "framework/EditorRequestQueue.h"
#include "mem/MemoryState.h"
#include "plugin/EditorNoteEvent.h"
#include "plugin/FactoryPreset.h"
#include "plugin/ParamId.h"
#include "tests/support/RealtimeGuard.h"
#include "window/Keys.h"

namespace quillimore::test {
namespace {

using qlui::PanelState;

// Adds two drains to the editor fixture, one for each queue the editor fills on the plug-in's
// side. Each drain pops until its queue is empty. A test that drains just before an action
// therefore sees only what that action sent.
class EditorInput : public EditorFixture {
protected:
    // The host's side of the editor's requests, oldest first.
    std::vector<iplug::EditorRequest> drainRequests(TestPlug& p) {
        // The requests come out in the order they were popped, oldest first. The knob tests rely
        // on this when they expect kBeginEdit at the front and kEndEdit at the back.
        std::vector<iplug::EditorRequest> out;
        iplug::EditorRequest r;
        while (p.editorRequests().pop(r)) out.push_back(r);
        return out;
    }
    // Drains the note events that the keyboard strip pushes into the plug-in's note ring, oldest
    // first, so the last element is the most recent note event.
    std::vector<EditorNoteEvent> drainNotes(TestPlug& p) {
        std::vector<EditorNoteEvent> out;
        EditorNoteEvent e;
        while (p.noteRing.pop(e)) out.push_back(e);
        return out;
    }
};

// The expected values below follow from 160 canvas units covering the full range, starting at 0.5.
// At scale 1, 80 pixels is 80 units, so 0.5 + 0.5 gives 1.0. With Shift the travel counts a fifth:
// 16 units gives 0.6. A drag of 400 pixels downward overshoots and clamps to 0.0. At scale 2, 80
// pixels is only 40 units, giving 0.75, and 160 pixels gives 1.0.
TEST_F(EditorInput, KnobDragFollowsTheTravelAndLeavesOneUndoStep) {
    const struct {
        float scale;
        float pixelsUp;
        bool fine;
        double expected;
    } cases[] = {
        {1.f, 80.f, false, 1.0},  // 160 canvas units sweep the whole range
        {1.f, 80.f, true, 0.6},   // Shift: five times finer
        {1.f, -400.f, false, 0.0},
        {2.f, 80.f, false, 0.75},  // at scale 2 the same value needs twice the pixels
        {2.f, 160.f, false, 1.0},
    };
    for (const auto& c : cases) {
        TestPlug& p = makePlug();
        QuillimoreUI& ui = open(p);
        // 960x660 times the scale fits the panel at exactly that scale with no offsets; the
        // PanelFit cases show 960x660 at 1 and 1920x1320 at 2. The pixel travel therefore converts
        // to canvas units by the scale alone.
        ui.drawWidth = 960.f * c.scale;
        ui.drawHeight = 660.f * c.scale;
        p.GetParam(kCarve)->SetNormalized(0.5);
        const auto knob = find(Ctrl::Param, kCarve);
        ASSERT_TRUE(knob && knob->drag);
        const auto [x, y] = at(*knob);
        // Clears requests left from opening the editor and setting the value, so the checks below
        // see only this drag's gesture.
        drainRequests(p);
        const size_t stepsBefore = p.undoHistory.undoCount();
        ui.onPress(x, y, false);
        // Two drag steps, with the final value depending on the whole travel from the press point.
        // The extra step guarantees at least one kValue request between the begin and the end.
        ui.onDrag(x, y - c.pixelsUp / 2, c.fine);
        ui.onDrag(x, y - c.pixelsUp, c.fine);
        ui.onRelease();
        EXPECT_NEAR(p.GetParam(kCarve)->GetNormalized(), c.expected, 1e-3) << c.scale << " " << c.pixelsUp;
        // The whole press, drag and release adds exactly one undo step, not one per drag event.
        EXPECT_EQ(p.undoHistory.undoCount(), stepsBefore + 1);
        const auto requests = drainRequests(p);
        ASSERT_GE(requests.size(), 3u);
        EXPECT_EQ(requests.front().kind, iplug::EditorRequest::kBeginEdit);
        EXPECT_EQ(requests.front().paramIdx, kCarve);
        EXPECT_EQ(requests.back().kind, iplug::EditorRequest::kEndEdit);
        for (size_t i = 1; i + 1 < requests.size(); ++i) EXPECT_EQ(requests[i].kind, iplug::EditorRequest::kValue);
    }
}

// Closing the editor part-way through must still end what was started. A held key gets its
// note-off, and a knob drag gets its kEndEdit and its single undo step.
TEST_F(EditorInput, ClosingInTheMiddleOfAGestureFinishesIt) {
    {
        TestPlug& p = makePlug();
        QuillimoreUI& ui = open(p);
        const auto key = find(Ctrl::Key, 64);
        ASSERT_TRUE(key);
        const auto [x, y] = at(*key, 0.5f, 0.3f);
        ui.onPress(x, y, false);
        ASSERT_EQ(ui.heldNote, 64);
        // Close while note 64 is held; the last note event sent must be that note's note-off.
        ui.Close();
        const auto notes = drainNotes(p);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.back().kind, EditorNoteEvent::kNoteOff);
        EXPECT_EQ(notes.back().note, 64);
    }
    {
        TestPlug& p = makePlug();
        QuillimoreUI& ui = open(p);
        const auto knob = find(Ctrl::Param, kCarve);
        ASSERT_TRUE(knob && knob->drag);
        const auto [x, y] = at(*knob);
        drainRequests(p);
        const size_t stepsBefore = p.undoHistory.undoCount();
        ui.onPress(x, y, false);
        // A 40-pixel move is enough to turn the press into a drag, as the next assertion checks,
        // before Close interrupts it.
        ui.onDrag(x, y - 40, false);
        ASSERT_TRUE(ui.dragging);
        ui.Close();
        const auto requests = drainRequests(p);
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests.back().kind, iplug::EditorRequest::kEndEdit);
        EXPECT_EQ(requests.back().paramIdx, kCarve);
        EXPECT_EQ(p.undoHistory.undoCount(), stepsBefore + 1);
    }
}

TEST_F(EditorInput, DoubleClickResetsToTheDefaultAsOneStep) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    // The undo count of 1 after the reset shows that this direct setParam left no undo step of its
    // own.
    p.setParam(kCutoff, 9000);
    // A double click on the knob resets it to the default of 2400 as one undo step, and starts no
    // drag. The single undo then brings back 9000.
    ASSERT_TRUE(click(Ctrl::Param, kCutoff, /*doubleClick=*/true));
    EXPECT_NEAR(p.GetParam(kCutoff)->Value(), 2400, 0.01);
    EXPECT_EQ(p.undoHistory.undoCount(), 1u);
    EXPECT_FALSE(ui.dragging);
    p.uiUndo();
    EXPECT_NEAR(p.GetParam(kCutoff)->Value(), 9000, 0.01);
}

// Looks only at the exciter's non-drag hits, the cells; the drag hit for the same parameter is
// skipped. Each cell's press must set the parameter to the value carried by that hit. The find
// call first draws a frame so the hit map holds the cells.
TEST_F(EditorInput, CellsSetTheirValueOnce) {
    TestPlug& p = makePlug();
    open(p);
    const auto cell = find(Ctrl::Param, kExciter);
    ASSERT_TRUE(cell);
    // The topmost exciter cell is the last one drawn; any cell sets its own value.
    for (const qlui::Hit& h : current().hitMap.items) {
        if (h.ctrl != Ctrl::Param || h.index != kExciter || h.drag) continue;
        const auto [x, y] = at(h);
        current().onPress(x, y, false);
        current().onRelease();
        EXPECT_DOUBLE_EQ(p.GetParam(kExciter)->Value(), h.value);
    }
    EXPECT_FALSE(current().dragging);
}

// The cases give the fraction of the way down the key's pressure zone and the pressure expected
// there; higher on the key means more pressure. 0.1 down gives 0.9 and halfway gives 0.5. Near the
// bottom, 0.95 down gives 0.08 rather than 0.05.
TEST_F(EditorInput, KeyStripPlaysWithPressureFromTheHeight) {
    const struct {
        float fraction;
        float pressure;
    } cases[] = {{0.95f, 0.08f}, {0.5f, 0.5f}, {0.1f, 0.9f}};
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    for (const auto& c : cases) {
        const auto key = find(Ctrl::Key, 61);
        ASSERT_TRUE(key);
        // Pressure is measured down the first 39 units from the key's top at 591.
        const float gy = 591.f + c.fraction * std::min(key->rect.h, 39.f);
        // The canvas coordinates go straight to onPress as window coordinates. This holds only
        // while the default fit is scale 1 with no offsets, as the map test below also assumes.
        ui.onPress(key->rect.x + key->rect.w * 0.5f, gy, false);
        EXPECT_EQ(ui.heldNote, 61);
        // Pressing a key also selects its pitch class: 61 mod 12 is 1.
        EXPECT_EQ(ui.selectedPc, 1);
        EXPECT_NEAR(ui.heldPressure, c.pressure, 1e-4);
        ui.onRelease();
        EXPECT_EQ(ui.heldNote, -1);
        const auto notes = drainNotes(p);
        // One press and release sends exactly two events, a note-on carrying the pressure as its
        // value and then a note-off.
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[0].kind, EditorNoteEvent::kNoteOn);
        EXPECT_EQ(notes[0].note, 61);
        EXPECT_NEAR(notes[0].value, c.pressure, 1e-4);
        EXPECT_EQ(notes[1].kind, EditorNoteEvent::kNoteOff);
    }
    // Held time grows with pressure on every drawn frame.
    ui.keyPress(64, 0.0f);
    for (int i = 0; i < 60; ++i) ui.renderFrame();
    EXPECT_NEAR(ui.heldTime, 1.0f, 1e-3);
    // A drag on the held key sends pressure only while pressure is not taken from velocity.
    p.pressureSource.store(true);
    // With pressureSource true, the drag updates heldPressure locally, to 0.5, but sends nothing.
    // The three events counted below contain only one pressure event, from the second drag.
    ui.onDrag(10.f, 591.f + 0.5f * 39.f, false);
    EXPECT_NEAR(ui.heldPressure, 0.5f, 1e-4);
    p.pressureSource.store(false);
    ui.onDrag(10.f, 591.f + 0.25f * 39.f, false);
    ui.onRelease();
    const auto notes = drainNotes(p);
    ASSERT_EQ(notes.size(), 3u);  // on, one pressure, off
    EXPECT_EQ(notes[1].kind, EditorNoteEvent::kPressure);
    // The second drag was a quarter of the way down the zone, so its pressure is 1 - 0.25 = 0.75.
    EXPECT_NEAR(notes[1].value, 0.75f, 1e-4);
}

TEST_F(EditorInput, APressedKeySoundsInTheNextBlockWithoutLockOrAllocation) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    Outputs out(512);
    p.ProcessBlock(nullptr, out.ptr, 512);  // the first block prepares what it needs
    const auto key = find(Ctrl::Key, 60);
    ASSERT_TRUE(key);
    const auto [x, y] = at(*key, 0.5f, 0.3f);
    ui.onPress(x, y, false);
    ASSERT_EQ(ui.heldNote, 60);

    // The guard spans only the block right after the key press. The measured block must sound the
    // note, with a peak above 1e-4, and must not allocate, lock or open files. Those counts are
    // checked only when the guard is enabled in this build.
    RealtimeGuard guard;
    p.ProcessBlock(nullptr, out.ptr, 512);
    const RealtimeCounts c = guard.counts();
    double peak = 0;
    for (int i = 0; i < 512; ++i) peak = std::max(peak, std::fabs(out.data[0][static_cast<size_t>(i)]));
    EXPECT_GT(peak, 1e-4);
    if (RealtimeGuard::enabled()) {
        EXPECT_EQ(c.allocations, 0u);
        EXPECT_EQ(c.locks, 0u);
        EXPECT_EQ(c.fileOpens, 0u);
    }
    // Releasing the key ends the held note, so no note stays held at the end of the test.
    ui.onRelease();
}

// Presses at radius 60 around the map's centre (138, 192), at angles measured clockwise from
// straight up. -15 and 345 degrees name the same point and both must select pitch class 5.
TEST_F(EditorInput, MapAngleSelectsThePitchClass) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    ASSERT_TRUE(find(Ctrl::Map));
    const float pi = 3.14159265f;
    const struct {
        float degreesFromUp;
        int32_t pc;
    } cases[] = {{0.5f, 0}, {15, 0}, {45, 7}, {105, 9}, {195, 6}, {345, 5}, {-15, 5}};
    for (const auto& c : cases) {
        const float a = c.degreesFromUp * pi / 180.f;
        const float r = 60.f;
        // The sine goes to x and the minus cosine to y because screen y grows downward. At 0
        // degrees the point lies straight above the centre.
        ui.onPress(138.f + r * std::sin(a), 192.f - r * std::cos(a), false);
        ui.onRelease();
        EXPECT_EQ(ui.selectedPc, c.pc) << c.degreesFromUp;
    }
}

// The absolute index counts "Init" as 0, then the factory rows, then the user presets from
// kFactoryPresetCount. With one user preset, "Zed", stepping wraps both ways between Init and Zed.
// The category follows: 0 for Init and 9 for a user preset.
TEST_F(EditorInput, PresetSteppingWrapsThroughTheCombinedList) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    ui.stepPreset(-1);  // from "Init" (0) with no user presets: the last factory row
    EXPECT_EQ(p.uiPresetAbsIndex(), kFactoryPresetCount - 1);
    ASSERT_TRUE(p.savePreset("Zed"));
    EXPECT_EQ(p.uiPresetAbsIndex(), kFactoryPresetCount);
    ui.stepPreset(+1);  // the last user preset wraps to "Init"
    EXPECT_EQ(p.uiPresetAbsIndex(), 0);
    EXPECT_EQ(ui.presetCategory, 0);
    ui.stepPreset(-1);
    EXPECT_EQ(p.uiPresetAbsIndex(), kFactoryPresetCount);
    EXPECT_EQ(ui.presetCategory, 9);
    {
        // presetName is shared with the plug-in and is guarded by its mutex, so the test takes the
        // lock to set it.
        std::lock_guard<std::mutex> lock(p.mutex);
        p.presetName = "not a preset";
    }
    // With a current name that matches no preset, +1 lands on Init, and the Prev button below
    // lands on the last user row.
    ui.stepPreset(+1);
    EXPECT_EQ(p.uiPresetAbsIndex(), 0);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.presetName = "not a preset";
    }
    ASSERT_TRUE(click(Ctrl::PresetPrev));
    EXPECT_EQ(p.uiPresetAbsIndex(), kFactoryPresetCount);
    // The preset box opens the menu on the current preset's category.
    ASSERT_TRUE(click(Ctrl::PresetBox));
    EXPECT_TRUE(ui.presetMenuOpen);
    EXPECT_EQ(ui.presetCategory, 9);
    // With no current preset name the menu opens on the category it showed last.
    ASSERT_TRUE(click(Ctrl::PresetBox));
    EXPECT_FALSE(ui.presetMenuOpen);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.presetName.clear();
    }
    ui.presetCategory = 4;
    ASSERT_TRUE(click(Ctrl::PresetBox));
    EXPECT_TRUE(ui.presetMenuOpen);
    EXPECT_EQ(ui.presetCategory, 4);
}

// A second plug-in instance shares the user preset file. Each save, rename and delete here must
// reach it after its next OnIdle.
TEST_F(EditorInput, PresetMenuSavesRenamesAndDeletesForEveryInstance) {
    TestPlug& p = makePlug();
    TestPlug& other = makePlug();
    QuillimoreUI& ui = open(p);
    ASSERT_TRUE(click(Ctrl::PresetBox));
    ASSERT_TRUE(click(Ctrl::PresetSaveAs));
    EXPECT_EQ(ui.fieldKind, PanelState::kSavePresetAs);
    EXPECT_EQ(ui.fieldText, "");  // the current preset is a factory one
    // The leading blanks and the trailing tab are trimmed, so the saved name is "Night pad" and it
    // lands in category 9.
    type("  Night pad\t");
    ui.onKey(window::kKeyReturn, 0);
    EXPECT_EQ(ui.fieldKind, PanelState::kNone);
    EXPECT_EQ(ui.presetCategory, 9);
    EXPECT_EQ(p.uiUserPresetNames(), std::vector<std::string>{"Night pad"});
    other.OnIdle();  // the shared revision moved: the other instance reloads the file
    EXPECT_EQ(other.uiUserPresetNames(), std::vector<std::string>{"Night pad"});

    // A factory name is refused: the field opens again with the name.
    ASSERT_TRUE(click(Ctrl::PresetSaveAs));
    // The current preset is now the user preset, so Save As opens with its name prefilled.
    EXPECT_EQ(ui.fieldText, "Night pad");
    // Ctrl+A selects the whole field, so the typed text replaces it.
    ui.onKey('a', window::kModCtrl);
    type("Init");
    ui.onKey(window::kKeyReturn, 0);
    EXPECT_EQ(ui.fieldKind, PanelState::kSavePresetAs);
    EXPECT_EQ(ui.fieldText, "Init");
    ui.onKey(window::kKeyEscape, 0);
    EXPECT_EQ(ui.fieldKind, PanelState::kNone);

    // Renaming row 0 opens the field on that row's name; the commit clears renameRow back to -1.
    ASSERT_TRUE(click(Ctrl::PresetRename, 0));
    EXPECT_EQ(ui.fieldText, "Night pad");
    type("Dawn pad");
    ui.onKey(window::kKeyReturn, 0);
    EXPECT_EQ(p.uiUserPresetNames(), std::vector<std::string>{"Dawn pad"});
    EXPECT_EQ(ui.renameRow, -1);

    // Delete asks twice; anything in between disarms.
    ASSERT_TRUE(click(Ctrl::PresetDelete, 0));
    EXPECT_EQ(ui.presetDeleteArmed, 0);
    EXPECT_EQ(build().presetDeleteArmed, 0);
    // Switching category disarms the delete; going back to category 9 shows the user row again,
    // and the next two clicks delete it.
    ASSERT_TRUE(click(Ctrl::PresetCategory, 2));
    EXPECT_EQ(ui.presetDeleteArmed, -1);
    ASSERT_TRUE(click(Ctrl::PresetCategory, 9));
    ASSERT_TRUE(click(Ctrl::PresetDelete, 0));
    ASSERT_TRUE(click(Ctrl::PresetDelete, 0));
    EXPECT_TRUE(p.uiUserPresetNames().empty());
    other.OnIdle();
    EXPECT_TRUE(other.uiUserPresetNames().empty());
    // The backdrop, pressed where no row lies, closes the menu.
    const auto backdrop = find(Ctrl::Backdrop);
    ASSERT_TRUE(backdrop);
    // Pressed near the backdrop's lower-left corner, away from any menu row.
    const auto [bx, by] = at(*backdrop, 0.01f, 0.99f);
    ui.onPress(bx, by, false);
    EXPECT_FALSE(ui.presetMenuOpen);
}

// The armed delete is tied to the name the row held when it was armed. After another instance
// renames the preset and this one reloads, the second click only disarms and "Omega" stays.
TEST_F(EditorInput, ASecondDeleteClickActsOnlyOnTheArmedName) {
    TestPlug& p = makePlug();
    TestPlug& other = makePlug();
    QuillimoreUI& ui = open(p);
    ASSERT_TRUE(p.savePreset("Alpha"));
    ASSERT_TRUE(click(Ctrl::PresetBox));
    ASSERT_TRUE(click(Ctrl::PresetDelete, 0));
    EXPECT_EQ(ui.presetDeleteArmed, 0);
    // Meanwhile another instance renames it: the row now holds another name.
    other.OnIdle();
    ASSERT_TRUE(other.renamePresetByName("Alpha", "Omega"));
    p.OnIdle();
    ASSERT_TRUE(click(Ctrl::PresetDelete, 0));
    EXPECT_EQ(ui.presetDeleteArmed, -1);
    EXPECT_EQ(p.uiUserPresetNames(), std::vector<std::string>{"Omega"});
    // A row beyond the list disarms without deleting.
    ui.presetDeleteArmed = 0;
    // The hit map is replaced by hand so the press can reach row 5, which the drawn one-item list
    // would not offer. A press at (5, 5) lands inside the 10x10 rectangle.
    ui.hitMap.items = {qlui::Hit{Ctrl::PresetDelete, 5, {0, 0, 10, 10}}};
    ui.onPress(5, 5, false);
    EXPECT_EQ(ui.presetDeleteArmed, -1);
    EXPECT_EQ(p.uiUserPresetNames().size(), 1u);
}

// Memory saves, loads and deletes are requests that the editor leaves in memoryRequest under the
// mutex. The plug-in carries each one out on its next OnIdle, after which uiMemoryNames reflects
// it.
TEST_F(EditorInput, MemoryMenuSavesLoadsAndDeletesMemoryFiles) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    ASSERT_TRUE(click(Ctrl::MemoryPicker));
    EXPECT_TRUE(ui.memoryMenuOpen);
    // A name of blanks saves nothing.
    ASSERT_TRUE(click(Ctrl::MemorySaveAs));
    // A name made only of blanks closes the field and leaves no request behind.
    type(" \t ");
    ui.onKey(window::kKeyReturn, 0);
    EXPECT_EQ(ui.fieldKind, PanelState::kNone);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        EXPECT_EQ(p.memoryRequest.kind, MemoryRequest::kNone);
    }
    ASSERT_TRUE(click(Ctrl::MemorySaveAs));
    EXPECT_EQ(ui.fieldKind, PanelState::kSaveMemoryAs);
    type("Winter");
    ui.onKey(window::kKeyReturn, 0);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        EXPECT_EQ(p.memoryRequest.kind, MemoryRequest::kSaveLive);
        EXPECT_EQ(p.memoryRequest.name, "Winter");
    }
    p.OnIdle();
    const std::vector<std::string> names = p.uiMemoryNames();
    ASSERT_FALSE(names.empty());
    size_t row = 0;
    while (row < names.size() && names[row].find("Winter") == std::string::npos) ++row;
    ASSERT_LT(row, names.size());
    const int32_t index = static_cast<int32_t>(row);

    // The row's hit index is the list position plus 9, as the memory rows are drawn here.
    ASSERT_TRUE(click(Ctrl::MemoryRow, 9 + index));
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        EXPECT_EQ(p.memoryRequest.kind, MemoryRequest::kLoadFile);
        EXPECT_EQ(p.memoryRequest.name, names[row]);
    }
    EXPECT_FALSE(ui.memoryMenuOpen);
    p.OnIdle();

    // Loading backed the live memory up first: the list has grown, the row may have moved.
    const std::vector<std::string> after = p.uiMemoryNames();
    // The row is searched again by its full name, because the backup made by the load can shift
    // positions.
    const auto winter = std::find(after.begin(), after.end(), names[row]);
    ASSERT_NE(winter, after.end());
    const auto deleted = static_cast<int32_t>(winter - after.begin());
    ASSERT_TRUE(click(Ctrl::MemoryPicker));
    // The first click arms the delete on that row and the second sends kDeleteFile and disarms;
    // OnIdle then removes the file from the list.
    ASSERT_TRUE(click(Ctrl::MemoryDelete, deleted));
    EXPECT_EQ(ui.memoryDeleteArmed, deleted);
    ASSERT_TRUE(click(Ctrl::MemoryDelete, deleted));
    EXPECT_EQ(ui.memoryDeleteArmed, -1);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        EXPECT_EQ(p.memoryRequest.kind, MemoryRequest::kDeleteFile);
    }
    p.OnIdle();
    for (const std::string& n : p.uiMemoryNames()) EXPECT_NE(n, names[row]);
}

// Erasing needs two clicks on Clear in a row. A click on another control, or a press on nothing,
// disarms it without erasing.
TEST_F(EditorInput, ClearNeedsItsSecondClick) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    ASSERT_TRUE(click(Ctrl::ClearMemory));
    EXPECT_TRUE(ui.clearArmed);
    EXPECT_FALSE(p.eraseRequested.load());
    ASSERT_TRUE(click(Ctrl::Map));
    EXPECT_FALSE(ui.clearArmed);
    ASSERT_TRUE(click(Ctrl::ClearMemory));
    EXPECT_FALSE(p.eraseRequested.load());
    ui.onPress(-50.f, -50.f, false);  // on nothing: disarms too
    EXPECT_FALSE(ui.clearArmed);
    ASSERT_TRUE(click(Ctrl::ClearMemory));
    ASSERT_TRUE(click(Ctrl::ClearMemory));
    EXPECT_TRUE(p.eraseRequested.load());
    EXPECT_FALSE(ui.clearArmed);
}

// The fixture unsets the locale variables, so the chip starts at EN (0). Six clicks cycle FR, DE,
// ES, IT, PT and back to EN, and each one rewrites the file with the new code and a newline.
TEST_F(EditorInput, LanguageChipCyclesAndRewritesItsFile) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    build();
    const char* codes[] = {"FR", "DE", "ES", "IT", "PT", "EN"};
    for (const char* code : codes) {
        ASSERT_TRUE(click(Ctrl::Language));
        EXPECT_EQ(readEditorFile("hints-lang.txt"), std::string(code) + "\n");
    }
    EXPECT_EQ(ui.hintLanguage, 0);
}

// As the steps below show, button 1 leaves the welcome card (-1) for step 0 and 2 goes back.
// Button 3 advances, 4 switches to the long tour at step 8, and 5 closes the tour. Short cards run
// 0 to 7 and long cards up to 17.
TEST_F(EditorInput, TourStepsAndItsFile) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p, /*tourSeen=*/false);
    ASSERT_TRUE(build().tourVisible);
    ASSERT_TRUE(click(Ctrl::TourButton, 1));
    EXPECT_EQ(ui.tourStep, 0);
    ASSERT_TRUE(click(Ctrl::TourButton, 2));  // Previous from the first card: the welcome card
    EXPECT_EQ(ui.tourStep, -1);
    EXPECT_TRUE(ui.tourVisible);
    ASSERT_TRUE(click(Ctrl::TourButton, 1));
    // Seven Next presses from step 0 reach the last short card, 7.
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(click(Ctrl::TourButton, 3));
    EXPECT_EQ(ui.tourStep, 7);
    EXPECT_FALSE(find(Ctrl::TourButton, 3));  // the last short card offers "See everything"
    ASSERT_TRUE(click(Ctrl::TourButton, 4));
    EXPECT_TRUE(ui.tourLong);
    EXPECT_EQ(ui.tourStep, 8);
    // Nine Next presses from step 8 reach the last long card, 17.
    for (int i = 0; i < 9; ++i) ASSERT_TRUE(click(Ctrl::TourButton, 3));
    EXPECT_EQ(ui.tourStep, 17);
    // "Next" never passes a tour's last card, even pressed where the card no longer offers it.
    const qlui::Hit next{Ctrl::TourButton, 3, {0, 0, 10, 10}};
    for (const bool longTour : {true, false}) {
        ui.tourLong = longTour;
        ui.tourStep = longTour ? 17 : 7;
        ui.hitMap.items = {next};
        ui.onPress(5, 5, false);
        EXPECT_EQ(ui.tourStep, longTour ? 17 : 7);
    }
    ui.tourLong = true;
    ui.tourStep = 17;
    ASSERT_TRUE(click(Ctrl::TourButton, 2));
    EXPECT_EQ(ui.tourStep, 16);
    ASSERT_TRUE(click(Ctrl::TourButton, 3));
    // Reaching the last card writes nothing; only the close button (5) below writes tour-done.txt.
    EXPECT_EQ(readEditorFile("tour-done.txt"), std::nullopt);
    ASSERT_TRUE(click(Ctrl::TourButton, 5));
    EXPECT_FALSE(ui.tourVisible);
    EXPECT_TRUE(readEditorFile("tour-done.txt").has_value());
    // Replay shows the tour again from the welcome card, at step -1.
    ASSERT_TRUE(click(Ctrl::TourReplay));
    EXPECT_TRUE(ui.tourVisible);
    EXPECT_EQ(ui.tourStep, -1);
}

// The typed text is trimmed before it is stored as the override. A blank text, or one equal to the
// host's track name "Strings", stores an empty override instead, as the second and third cases
// show.
TEST_F(EditorInput, TrackNameFieldCommitsAsOneUndoStep) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    {
        std::lock_guard<std::mutex> lock(p.mutex);
        p.hostTrackName = "Strings";
    }
    const struct {
        const char* typed;
        const char* override;
    } cases[] = {{"Violins", "Violins"}, {" \t ", ""}, {"Strings", ""}, {"  Viola ", "Viola"}};
    const auto overrideNow = [&p] {
        std::lock_guard<std::mutex> lock(p.mutex);
        return p.trackNameOverride;
    };
    for (const auto& c : cases) {
        const size_t steps = p.undoHistory.undoCount();
        const std::string before = overrideNow();
        ASSERT_TRUE(click(Ctrl::TrackName));
        ASSERT_EQ(ui.fieldKind, PanelState::kTrackName);
        // Ctrl+A then Delete empties the field, so only the typed text is committed.
        ui.onKey('a', window::kModCtrl);
        ui.onKey(window::kKeyDelete, 0);
        type(c.typed);
        ui.onKey(window::kKeyReturn, 0);
        EXPECT_EQ(overrideNow(), c.override) << c.typed;
        // Exactly one step: one undo gives back the name from before the field opened, and one
        // redo the committed one (both also keep the next commit from merging into this step).
        EXPECT_EQ(p.undoHistory.undoCount(), steps + 1) << c.typed;
        p.uiUndo();
        EXPECT_EQ(overrideNow(), before) << c.typed;
        p.uiRedo();
        EXPECT_EQ(overrideNow(), c.override) << c.typed;
    }
    // A press on nothing commits an open field too.
    ASSERT_TRUE(click(Ctrl::TrackName));
    type("Cello");
    // The press at (-50, -50) hits nothing, which commits the open field instead of cancelling it.
    ui.onPress(-50.f, -50.f, false);
    std::lock_guard<std::mutex> lock(p.mutex);
    EXPECT_EQ(p.trackNameOverride, "Cello");  // the field opened with "Viola" all selected
}

// onKey returns true only for a key it handled. Escape with nothing open and Ctrl+Y are not
// handled. Ctrl+Z undoes and Ctrl+Shift+Z redoes the double-click reset of the cutoff.
TEST_F(EditorInput, KeysWithoutAField) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    EXPECT_FALSE(ui.onKey(window::kKeyEscape, 0));  // nothing open: left to the host
    ASSERT_TRUE(click(Ctrl::BodyBox));
    EXPECT_TRUE(ui.bodyMenuOpen);
    EXPECT_TRUE(ui.onKey(window::kKeyEscape, 0));
    EXPECT_FALSE(ui.bodyMenuOpen);

    p.setParam(kCutoff, 5000);
    ASSERT_TRUE(click(Ctrl::Param, kCutoff, /*doubleClick=*/true));
    EXPECT_NEAR(p.GetParam(kCutoff)->Value(), 2400, 0.01);
    EXPECT_TRUE(ui.onKey('z', window::kModCtrl));
    EXPECT_NEAR(p.GetParam(kCutoff)->Value(), 5000, 0.01);
    EXPECT_TRUE(ui.onKey('Z', window::kModCtrl | window::kModShift));
    EXPECT_NEAR(p.GetParam(kCutoff)->Value(), 2400, 0.01);
    EXPECT_FALSE(ui.onKey('y', window::kModCtrl));
    EXPECT_NEAR(p.GetParam(kCutoff)->Value(), 2400, 0.01);
}

TEST_F(EditorInput, SwitchesAndButtonsActOnThePlugIn) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    // Stores a memory state with updatedAt set to 1; with it stored, build() reports the first-run
    // hint.
    mem::MemoryState m = mem::defaultState();
    m.updatedAt = 1;
    p.machine.region()->memory.store(m);
    EXPECT_TRUE(build().firstRun);

    // Speed: the request for the idle tick, and the first-run hint is done for good.
    ASSERT_TRUE(click(Ctrl::Speed, 2));
    EXPECT_EQ(p.pendingSpeed.load(), 100.0);
    EXPECT_TRUE(readEditorFile("first-run-done.txt").has_value());
    EXPECT_FALSE(build().firstRun);
    ASSERT_TRUE(click(Ctrl::Speed, 1));
    EXPECT_EQ(p.pendingSpeed.load(), 10.0);

    // The pressure source and Program Change follow their segments, and undo takes them back.
    ASSERT_TRUE(click(Ctrl::PressureSource, 1));
    EXPECT_FALSE(p.pressureSource.load());
    ASSERT_TRUE(click(Ctrl::Undo));
    EXPECT_TRUE(p.pressureSource.load());
    ASSERT_TRUE(click(Ctrl::Redo));
    EXPECT_FALSE(p.pressureSource.load());
    ASSERT_TRUE(click(Ctrl::ProgramChange, 0));
    EXPECT_FALSE(p.followProgramChange.load());
    ASSERT_TRUE(click(Ctrl::Undo));
    EXPECT_TRUE(p.followProgramChange.load());

    // Bypass toggles; freeze takes the live memory into the project.
    ASSERT_TRUE(click(Ctrl::BypassMemory));
    EXPECT_TRUE(p.hearBare.load());
    EXPECT_EQ(build().memoryStatus, "MEMORY BYPASSED");
    ASSERT_TRUE(click(Ctrl::BypassMemory));
    EXPECT_FALSE(p.hearBare.load());
    ASSERT_TRUE(click(Ctrl::FreezeMemory));
    EXPECT_TRUE(build().hasSnapshot);

    // A/B: the switch moves to B.
    ASSERT_TRUE(click(Ctrl::AbSlot, 1));
    EXPECT_EQ(build().abSide, 1);
    (void)ui;
}

// A body row sets kBody to the row's index and closes the menu. It does so as one undo step,
// bracketed by a kBeginEdit and a kEndEdit request.
TEST_F(EditorInput, BodyMenuRowSetsTheBody) {
    TestPlug& p = makePlug();
    QuillimoreUI& ui = open(p);
    ASSERT_TRUE(click(Ctrl::BodyBox));
    drainRequests(p);
    ASSERT_TRUE(click(Ctrl::BodyRow, 7));
    EXPECT_EQ(p.GetParam(kBody)->Int(), 7);
    EXPECT_FALSE(ui.bodyMenuOpen);
    EXPECT_EQ(p.undoHistory.undoCount(), 1u);
    const auto requests = drainRequests(p);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().kind, iplug::EditorRequest::kBeginEdit);
    EXPECT_EQ(requests.back().kind, iplug::EditorRequest::kEndEdit);
}

}  // namespace
}  // namespace quillimore::test
