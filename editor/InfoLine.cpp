// InfoLine: one row per kind of control; unknown kinds and indexes out of range fall to the
// memory's status or to the defaults, never to a table read out of bounds.
#include "editor/InfoLine.h"

#include <algorithm>
#include <cstdio>

#include "dsp/Body.h"
#include "panel/texts/Hints.h"
#include "panel/texts/Languages.h"
#include "panel/texts/ParamTexts.h"
#include "plugin/FactoryPreset.h"
#include "plugin/ParamId.h"

namespace qlui {
namespace {

using Ctrl = PanelState::Ctrl;

// One default-built PanelState, made on first use and shared; its infoValue and infoText are what
// a reset field takes.
const PanelState& defaults() {
    static const PanelState fresh;
    return fresh;
}

void setDefaultValue(PanelState& s) { s.infoValue.assign(defaults().infoValue); }
void setDefaultText(PanelState& s) { s.infoText.assign(defaults().infoText); }

// snprintf returns the length it wanted to write, so the assigned length is clamped to the buffer
// minus its terminator and a negative result gives an empty value; the dose shows two decimals,
// 1.5 giving 1.50.
void doseValue(double dose, std::string& out) {
    char buffer[24];
    const int n = std::snprintf(buffer, sizeof buffer, "dose \xC3\x97%.2f", dose);
    out.assign(buffer, n < 0 ? 0 : std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

// The machine memory's state, the first that applies.
void memoryState(PanelState& s) {
    // Each flag is checked in turn, and the first one that is set writes both fields and returns;
    // with none set the value falls to its default and hint 37 is shown.
    const int32_t lang = s.language;
    const auto both = [&](const char* value, int32_t hint) {
        s.infoValue.assign(value);
        s.infoText.assign(hintText(lang, hint));
    };
    // The order ranks the states: a missing memory outranks first run, first run outranks nothing
    // carved, and so on; memory off together with sympathy silent shows "memory off".
    if (!s.memoryAttached) return both("no memory", 40);
    if (s.firstRun) return both("first time", 38);
    if (s.nothingCarved) return both("listening", 29);
    if (s.memoryOff) return both("memory off", 30);
    if (s.sympathySilent) return both("sympathy 0", 31);
    setDefaultValue(s);
    s.infoText.assign(hintText(lang, 37));
}

// Precondition: p is already checked against kParamCount, because it indexes paramText directly.
void paramLine(int32_t p, PanelState& s) {
    using namespace quillimore;
    s.infoValue.assign(paramLabel(p));
    s.infoValue.append("  ");
    s.infoValue.append(s.paramText[static_cast<size_t>(p)]);
    s.infoText.assign(paramStory(s.language, p));
    // Forget and Engrave get an extra clause after a separator.
    if (p == kForget || p == kEngrave) s.infoText.append("  \xC2\xB7  shared by every instance");
    // The hovered LFO control's partner (amount for rate, rate for amount) at or below 0 appends
    // hint 42 after a separator.
    const bool lfoAlone = (p == kLfoRate && s.paramNorm[kLfoAmt] <= 0.f) || (p == kLfoAmt && s.paramNorm[kLfoRate] <= 0.f);
    if (lfoAlone) {
        s.infoText.append("  \xC2\xB7  ");
        s.infoText.append(hintText(s.language, 42));
    }
}

}  // namespace

// Every case writes both fields before returning, so nothing from the last frame survives; kinds
// not listed, NoElement among them, show the memory state.
void buildInfoLine(const InfoLineInput& in, PanelState& s) {
    const int32_t i = in.hoverIndex;
    const int32_t lang = s.language;
    // Most kinds keep the default value and show one hint.
    const auto hintOnly = [&](int32_t hint) {
        setDefaultValue(s);
        s.infoText.assign(hintText(lang, hint));
    };
    char buffer[24];
    switch (in.hover) {
        case Ctrl::Param:
            // An index out of range takes both defaults instead of reading paramText out of
            // bounds.
            if (i >= 0 && i < quillimore::kParamCount) return paramLine(i, s);
            setDefaultValue(s);
            return setDefaultText(s);
        case Ctrl::Map: return hintOnly(0);
        case Ctrl::Key: return hintOnly(1);
        case Ctrl::FreezeMemory: return hintOnly(2);
        // The clear button's hint depends on whether a first press has armed it.
        case Ctrl::ClearMemory: return hintOnly(in.clearArmed ? 4 : 3);
        case Ctrl::BypassMemory: return hintOnly(5);
        case Ctrl::PressureSource: return hintOnly(6);
        case Ctrl::MemoryPicker:
            s.infoValue.assign("~2 kB each");
            s.infoText.assign(hintText(lang, 7));
            return;
        // Rows up to index 8 share hint 8; later rows show hint 9.
        case Ctrl::MemoryRow: return hintOnly(i <= 8 ? 8 : 9);
        // Only the row whose index equals memoryDeleteArmed shows hint 11.
        case Ctrl::MemoryDelete: return hintOnly(i == in.memoryDeleteArmed ? 11 : 10);
        case Ctrl::MemorySaveAs: return hintOnly(12);
        case Ctrl::Speed: return hintOnly(13);
        case Ctrl::AbSlot: return hintOnly(14);
        case Ctrl::Undo: return hintOnly(15);
        case Ctrl::Redo: return hintOnly(16);
        case Ctrl::PresetBox:
            // An empty preset name wins over the edited flag.
            s.infoValue.assign(s.presetName.empty() ? "no preset" : (s.presetEdited ? "edited" : "saved"));
            s.infoText.assign(hintText(lang, 17));
            return;
        case Ctrl::ProgramChange:
            // A negative lastProgram means none has been received; 5 gives "last: PC 5". Nine
            // characters plus any int's at most eleven fit the 24 bytes.
            if (s.lastProgram < 0) {
                s.infoValue.assign("none received");
            } else {
                const int n = std::snprintf(buffer, sizeof buffer, "last: PC %d", s.lastProgram);
                s.infoValue.assign(buffer, n < 0 ? 0 : static_cast<size_t>(n));
            }
            s.infoText.assign(hintText(lang, 18));
            return;
        case Ctrl::PresetCategory: return hintOnly(19);
        case Ctrl::PresetSaveAs: return hintOnly(20);
        case Ctrl::PresetRename: return hintOnly(21);
        case Ctrl::PresetDelete: return hintOnly(i == s.presetDeleteArmed ? 23 : 22);
        case Ctrl::TrackName:
            s.infoValue.assign("no \"unnamed\" state");
            s.infoText.assign(hintText(lang, 24));
            return;
        // The hint depends on whether the host takes a resize from the UI thread.
        case Ctrl::ResizeGrip: return hintOnly(in.hostTakesUIThreadResize ? 26 : 27);
        case Ctrl::BodyBox:
            s.infoValue.assign(s.doseText);
            s.infoText.assign(hintText(lang, 28));
            return;
        case Ctrl::BodyRow:
            // Checked against kBodyCount before indexing bodies().
            if (i >= 0 && i < quillimore::dsp::kBodyCount) {
                doseValue(quillimore::dsp::bodies()[static_cast<size_t>(i)].dose, s.infoValue);
                s.infoText.assign(hintText(lang, 28));
                return;
            }
            setDefaultValue(s);
            return setDefaultText(s);
        case Ctrl::Language:
            s.infoValue.assign(langName(in.hintLanguage));
            s.infoText.assign(hintText(lang, 32));
            return;
        case Ctrl::PresetPrev:
        case Ctrl::PresetNext: return hintOnly(39);
        case Ctrl::TourReplay: return hintOnly(41);
        case Ctrl::PresetRow:
            // The PC number is the row index itself, so the first factory preset reads "PC 0"; a
            // subtitle is appended only when it is present and non-empty.
            if (i >= 0 && i < quillimore::kFactoryPresetCount) {
                const quillimore::FactoryPreset& row = quillimore::kFactoryPresets[static_cast<size_t>(i)];
                const int n = std::snprintf(buffer, sizeof buffer, "PC %d", i);
                s.infoValue.assign(buffer, n < 0 ? 0 : static_cast<size_t>(n));
                s.infoText.assign(row.name);
                if (row.subtitle != nullptr && row.subtitle[0] != 0) {
                    s.infoText.append(" - ");
                    s.infoText.append(row.subtitle);
                }
                return;
            }
            setDefaultValue(s);
            return setDefaultText(s);
        default: return memoryState(s);
    }
}

}  // namespace qlui
