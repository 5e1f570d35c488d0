// InfoLine: the footer's value and sentence for whatever the pointer rests on, and the memory's
// state in a sentence when it rests on nothing with an explanation of its own.
#pragma once

#include <cstdint>

#include "panel/PanelState.h"

namespace qlui {

// What the info line reads besides the frame's record (which must already hold the parameter
// texts, preset fields and the memory flags of this frame).
struct InfoLineInput {
    PanelState::Ctrl hover = PanelState::Ctrl::NoElement;
    int32_t hoverIndex = -1;
    bool clearArmed = false;
    int32_t memoryDeleteArmed = -1;
    int32_t hintLanguage = 0;
    bool hostTakesUIThreadResize = true;
};

// [editor-thread] Writes state.infoValue and state.infoText; a field the hovered kind does not
// name is set to its default, so a record reused from the previous frame reads the same as a
// fresh one. Sentences are read in state.language with the English fallback.
void buildInfoLine(const InfoLineInput& in, PanelState& state);

}  // namespace qlui
