// The info line: value and sentence for every kind of control, and the memory's state when the
// pointer rests on nothing with an explanation of its own.
#include "editor/InfoLine.h"

#include <gtest/gtest.h>

#include <string>

#include "panel/texts/Hints.h"
#include "panel/texts/ParamTexts.h"
#include "plugin/FactoryPreset.h"
#include "plugin/ParamId.h"

namespace {

using qlui::InfoLineInput;
using qlui::PanelState;
using Ctrl = PanelState::Ctrl;

// Builds the sentence a case expects, in English (language 0) unless another language is passed.
std::string hint(int id, int lang = 0) { return qlui::hintText(lang, id); }
// These are what a fresh PanelState holds. A control with nothing of its own must leave these
// defaults, even over the stale strings each case writes first.
const std::string kDefaultValue = PanelState{}.infoValue;
const std::string kDefaultText = PanelState{}.infoText;

// A frame as the earlier steps leave it: memory loaded, something played, Imprint and Sympathy up.
PanelState playingFrame() {
    PanelState s;
    s.memoryAttached = true;
    // Each parameter's text is "v<index>", so a value ending in "  v27" shows which index was
    // read. Both LFO norms at 0.5 are nonzero, which is the state in which the LFO test expects no
    // note.
    for (int p = 0; p < quillimore::kParamCount; ++p) {
        s.paramText[static_cast<size_t>(p)] = "v" + std::to_string(p);
        s.paramNorm[static_cast<size_t>(p)] = 0.5f;
    }
    // The literal is split because a hex escape keeps taking hex digits: "\x971" would be read as
    // one escape, not as an escape followed by '1'.
    s.doseText = "dose \xC3\x97" "1.00";
    s.presetName = "Glass Keys";
    // Shown by the program-change case as "last: PC 12"; -1 reads as "none received".
    s.lastProgram = 12;
    return s;
}

struct Case {
    const char* name;
    Ctrl ctrl;
    int32_t index;
    std::string value;
    std::string text;
};

TEST(InfoLine, EveryKindOfControl) {
    const std::string shared = "  \xC2\xB7  shared by every instance";
    // Factory row 0 has an empty subtitle, so its text is the bare name. Row 1 joins name and
    // subtitle with " - ".
    const quillimore::FactoryPreset& init = quillimore::kFactoryPresets[0];
    const quillimore::FactoryPreset& second = quillimore::kFactoryPresets[1];
    // Index and state pick the sentence. Parameter 29 and body row 11 fall back to the defaults,
    // and so does user preset row 85. Memory row 8 reads as shipped and row 9 as saved. Memory
    // delete is armed only at index 2, which matches the input's memoryDeleteArmed. The last five
    // rows (nothing, chip, backdrop, text field, tour button) all show the memory-state sentence.
    // With playingFrame's flags that sentence is hint 37.
    const Case cases[] = {
        {"imprint knob", Ctrl::Param, quillimore::kImprint, "Imprint  v0", qlui::paramStory(0, quillimore::kImprint)},
        {"forget knob", Ctrl::Param, quillimore::kForget, std::string(qlui::paramLabel(quillimore::kForget)) + "  v27",
         qlui::paramStory(0, quillimore::kForget) + shared},
        {"engrave knob", Ctrl::Param, quillimore::kEngrave, std::string(qlui::paramLabel(quillimore::kEngrave)) + "  v28",
         qlui::paramStory(0, quillimore::kEngrave) + shared},
        {"parameter out of range", Ctrl::Param, 29, kDefaultValue, kDefaultText},
        {"map", Ctrl::Map, -1, kDefaultValue, hint(0)},
        {"key", Ctrl::Key, 60, kDefaultValue, hint(1)},
        {"freeze", Ctrl::FreezeMemory, -1, kDefaultValue, hint(2)},
        {"clear, not armed", Ctrl::ClearMemory, -1, kDefaultValue, hint(3)},
        {"bypass", Ctrl::BypassMemory, -1, kDefaultValue, hint(5)},
        {"pressure source", Ctrl::PressureSource, 0, kDefaultValue, hint(6)},
        {"memory picker", Ctrl::MemoryPicker, -1, "~2 kB each", hint(7)},
        {"shipped memory row", Ctrl::MemoryRow, 8, kDefaultValue, hint(8)},
        {"saved memory row", Ctrl::MemoryRow, 9, kDefaultValue, hint(9)},
        {"memory delete, not armed", Ctrl::MemoryDelete, 0, kDefaultValue, hint(10)},
        {"memory delete, armed", Ctrl::MemoryDelete, 2, kDefaultValue, hint(11)},
        {"save memory as", Ctrl::MemorySaveAs, -1, kDefaultValue, hint(12)},
        {"speed", Ctrl::Speed, 1, kDefaultValue, hint(13)},
        {"A/B", Ctrl::AbSlot, 0, kDefaultValue, hint(14)},
        {"undo", Ctrl::Undo, -1, kDefaultValue, hint(15)},
        {"redo", Ctrl::Redo, -1, kDefaultValue, hint(16)},
        {"preset box", Ctrl::PresetBox, -1, "saved", hint(17)},
        {"program change", Ctrl::ProgramChange, 1, "last: PC 12", hint(18)},
        {"category", Ctrl::PresetCategory, 3, kDefaultValue, hint(19)},
        {"save as", Ctrl::PresetSaveAs, -1, kDefaultValue, hint(20)},
        {"rename", Ctrl::PresetRename, 0, kDefaultValue, hint(21)},
        {"preset delete, not armed", Ctrl::PresetDelete, 0, kDefaultValue, hint(22)},
        {"track name", Ctrl::TrackName, -1, "no \"unnamed\" state", hint(24)},
        {"grip", Ctrl::ResizeGrip, -1, kDefaultValue, hint(26)},
        {"body box", Ctrl::BodyBox, -1, "dose \xC3\x97" "1.00", hint(28)},
        {"body row 10", Ctrl::BodyRow, 10, "dose \xC3\x97" "0.22", hint(28)},
        {"body row out of range", Ctrl::BodyRow, 11, kDefaultValue, kDefaultText},
        {"language", Ctrl::Language, -1, "English", hint(32)},
        {"previous preset", Ctrl::PresetPrev, -1, kDefaultValue, hint(39)},
        {"next preset", Ctrl::PresetNext, -1, kDefaultValue, hint(39)},
        {"tour again", Ctrl::TourReplay, -1, kDefaultValue, hint(41)},
        {"factory row 0, empty subtitle", Ctrl::PresetRow, 0, "PC 0", init.name},
        {"factory row 1", Ctrl::PresetRow, 1, "PC 1", std::string(second.name) + " - " + second.subtitle},
        {"user preset row", Ctrl::PresetRow, 85, kDefaultValue, kDefaultText},
        {"nothing: how to carve", Ctrl::NoElement, -1, kDefaultValue, hint(37)},
        {"chip: memory state", Ctrl::InstanceChip, 0, kDefaultValue, hint(37)},
        {"backdrop: memory state", Ctrl::Backdrop, -1, kDefaultValue, hint(37)},
        {"text field: memory state", Ctrl::TextField, -1, kDefaultValue, hint(37)},
        {"tour button: memory state", Ctrl::TourButton, 1, kDefaultValue, hint(37)},
    };
    for (const Case& c : cases) {
        PanelState s = playingFrame();
        // A record reused from a frame that showed something else reads the same as a fresh one.
        s.infoValue = "stale value";
        s.infoText = "stale text";
        InfoLineInput in;
        in.hover = c.ctrl;
        in.hoverIndex = c.index;
        // Held at 2 for every row, so only the MemoryDelete row with index 2 expects the armed
        // sentence.
        in.memoryDeleteArmed = 2;
        qlui::buildInfoLine(in, s);
        EXPECT_EQ(s.infoValue, c.value) << c.name;
        EXPECT_EQ(s.infoText, c.text) << c.name;
    }
}

// in = {} resets the input between checks while s carries over. The order matters: presetEdited is
// set before the name is cleared, which shows that an empty name outranks "edited".
TEST(InfoLine, ArmedStatesAndHostAndPresetValues) {
    PanelState s = playingFrame();
    InfoLineInput in;
    in.hover = Ctrl::ClearMemory;
    in.clearArmed = true;
    qlui::buildInfoLine(in, s);
    EXPECT_EQ(s.infoText, hint(4));

    in = {};
    in.hover = Ctrl::PresetDelete;
    in.hoverIndex = 2;
    s.presetDeleteArmed = 2;
    qlui::buildInfoLine(in, s);
    EXPECT_EQ(s.infoText, hint(23));

    in = {};
    in.hover = Ctrl::ResizeGrip;
    // Turning this off selects the grip's other sentence, 27 instead of the 26 the default input
    // gives.
    in.hostTakesUIThreadResize = false;
    qlui::buildInfoLine(in, s);
    EXPECT_EQ(s.infoText, hint(27));

    in = {};
    in.hover = Ctrl::PresetBox;
    s.presetEdited = true;
    qlui::buildInfoLine(in, s);
    EXPECT_EQ(s.infoValue, "edited");
    s.presetName.clear();
    qlui::buildInfoLine(in, s);
    EXPECT_EQ(s.infoValue, "no preset");

    // in is not reset here; only the hovered control changes.
    in.hover = Ctrl::ProgramChange;
    s.lastProgram = -1;
    qlui::buildInfoLine(in, s);
    EXPECT_EQ(s.infoValue, "none received");
}

// As tested, a note follows the hovered LFO knob's story only when the other LFO knob sits at
// zero. Cutoff with both at zero gets no note, so the note belongs to the LFO knobs alone.
TEST(InfoLine, LfoHalfAloneGetsItsNote) {
    const std::string note = "  \xC2\xB7  " + hint(42);
    const struct {
        int32_t hovered;
        float rate, amount;
        bool noted;
    } cases[] = {
        {quillimore::kLfoRate, 0.5f, 0.f, true},
        {quillimore::kLfoRate, 0.5f, 0.3f, false},
        {quillimore::kLfoAmt, 0.f, 0.4f, true},
        {quillimore::kLfoAmt, 0.2f, 0.4f, false},
        {quillimore::kCutoff, 0.f, 0.f, false},
    };
    for (const auto& c : cases) {
        PanelState s = playingFrame();
        s.paramNorm[quillimore::kLfoRate] = c.rate;
        s.paramNorm[quillimore::kLfoAmt] = c.amount;
        InfoLineInput in;
        in.hover = Ctrl::Param;
        in.hoverIndex = c.hovered;
        qlui::buildInfoLine(in, s);
        const std::string expected = std::string(qlui::paramStory(0, c.hovered)) + (c.noted ? note : "");
        EXPECT_EQ(s.infoText, expected) << c.hovered << " " << c.rate << " " << c.amount;
    }
}

// The flags are checked in the order attached, firstRun, nothingCarved, memoryOff, sympathySilent.
// Each row clears one more flag and leaves every later one set, so the first flag that applies
// wins. The default input, which hovers on no control with a sentence of its own, shows this
// state.
TEST(InfoLine, MemoryStateFirstThatApplies) {
    const struct {
        bool attached, firstRun, nothing, off, silent;
        std::string value;
        int hintId;
    } cases[] = {
        {false, true, true, true, true, "no memory", 40},
        {true, true, true, true, true, "first time", 38},
        {true, false, true, true, true, "listening", 29},
        {true, false, false, true, true, "memory off", 30},
        {true, false, false, false, true, "sympathy 0", 31},
        {true, false, false, false, false, kDefaultValue, 37},
    };
    for (const auto& c : cases) {
        PanelState s = playingFrame();
        s.memoryAttached = c.attached;
        s.firstRun = c.firstRun;
        s.nothingCarved = c.nothing;
        s.memoryOff = c.off;
        s.sympathySilent = c.silent;
        qlui::buildInfoLine(InfoLineInput{}, s);
        EXPECT_EQ(s.infoValue, c.value);
        EXPECT_EQ(s.infoText, hint(c.hintId));
    }
}

TEST(InfoLine, SentencesInTheFrameLanguageWithEnglishFallback) {
    PanelState s = playingFrame();
    s.language = 2;
    InfoLineInput in;
    in.hover = Ctrl::Map;
    in.hintLanguage = 2;
    qlui::buildInfoLine(in, s);
    EXPECT_EQ(s.infoText, hint(0, 2));
    // Checks that the German sentence really differs from the English one, so the equality above
    // is not vacuous.
    EXPECT_NE(s.infoText, hint(0, 0));
    in.hover = Ctrl::Language;
    qlui::buildInfoLine(in, s);
    EXPECT_EQ(s.infoValue, "Deutsch");
    in.hover = Ctrl::Param;
    in.hoverIndex = quillimore::kBody;
    qlui::buildInfoLine(in, s);
    EXPECT_EQ(s.infoText, qlui::paramStory(2, quillimore::kBody));
}

}  // namespace
