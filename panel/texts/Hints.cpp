// Hints.cpp - hint sentences of the info line and the keyboard caption pieces, six languages.
#include "panel/texts/Hints.h"

#include "panel/texts/Localised.h"

namespace qlui {

// Each row translates the English row id for id. Sentences are drawn on one unclipped footer line,
// so a translation stays about as long as its English original.
const char* const kHints[kLanguageCount][kHintCount] = {
    {  // English
        /*  0 */ "The memory: one sector per note, the lines across are the intervals you played. Click a sector to see what it does to the sound.",
        /*  1 */ "Hold two notes: the interval between them is what gets remembered. Click higher on a key to press harder.",
        /*  2 */ "Keep a copy of the MEMORY inside this project - not the knobs. The live memory goes on changing; this copy never moves again.",
        /*  3 */ "Erase the machine's memory. If you had played on it, a backup lands in Your memories first. Asks twice.",
        /*  4 */ "Click again to erase. What you played is backed up first, into Your memories; settings stay.",
        /*  5 */ "Hold to hear the instrument with no memory at all.",
        /*  6 */ "What counts as pressing on a note: how hard and how long you hold the key, or your MPE controller's pressure.",
        /*  7 */ "Load a memory: one someone else carved, or one of yours. The current one is backed up first.",
        /*  8 */ "Load this memory - it REPLACES the one every instance shares. The current one is backed up first, into Your memories.",
        /*  9 */ "Load this memory - every instance plays it. The current one is backed up first.",
        /* 10 */ "Delete this saved memory. Asks twice; the live memory is untouched.",
        /* 11 */ "Click again to delete this memory file. The machine's live memory is untouched.",
        /* 12 */ "Save the current memory under a name, to load back later in any project.",
        /* 13 */ "Make the instrument remember and forget faster, to try things out. x1 is real time.",
        /* 14 */ "Two slots for this track's sound and the memory settings. Leaving a slot keeps what you leave.",
        /* 15 */ "Undo (Ctrl+Z) - every knob and setting. What you played is not undone: the memory is history, not a setting.",
        /* 16 */ "Redo (Ctrl+Shift+Z).",
        /* 17 */ "A preset is this track's sound only. The memory is shared by every instance and never travels in a preset.",
        /* 18 */ "Let MIDI Program Change pick presets by number. Never a memory: that would replace what every instance shares.",
        /* 19 */ "Categories filter the list. Program Change numbers never move.",
        /* 20 */ "Save this track's sound under a name. It lands in Yours, available to every instance on this machine.",
        /* 21 */ "Rename this preset. Projects and Program Change follow the new name.",
        /* 22 */ "Delete this preset. Asks twice.",
        /* 23 */ "Click again to delete. Deleting never changes the sound.",
        /* 24 */ "The track name comes from the DAW. Rewrite it, or empty it to get the DAW name back.",
        /* 25 */ "",
        /* 26 */ "Drag to resize - 70 to 320 %. The size is yours: it survives reopening and travels with the project.",
        /* 27 */ "This host resizes the window itself - the grip stays quiet here.",
        /* 28 */ "Which object rings: string, bell, plate... Each has its own overtones, and takes the memory at its own measured dose, so 62 % means the same thing on every body.",
        /* 29 */ "Nothing carved yet. Quillimore plays what it receives - a keyboard, or a MIDI clip on this track - and every interval you play wears its sound a little more.",
        /* 30 */ "Imprint and Sympathy are at 0: this track plays the plain instrument. Turn either up to hear what you carved.",
        /* 31 */ "The memory colours the tone, but nothing answers your melody yet. Turn Sympathy up to hear the carved intervals ring.",
        /* 32 */ "Language of these hints. Click to change - the choice is kept for every instance on this machine.",
        /* 33 */ "Hold two notes - ",
        /* 34 */ "the interval is what gets carved",
        /* 35 */ " · higher on the key = harder · ",
        /* 36 */ "drag while holding to lean on it",
        /* 37 */ "Hold two notes on the keyboard - the interval between them is what gets carved.",
        /* 38 */ "First time here: the memory lives in real time - it wears in over days, like a real instrument. Set Speed to x100 at the top to hear it now.",
        /* 39 */ "Previous and next preset, without opening the list. Same order as Program Change; your own come after the 85.",
        /* 40 */ "This host blocks the machine memory: nothing is being carved or shared. The instrument still plays, and the project snapshot still works.",
        /* 41 */ "Take the tour again: a card moves beside each control and says, in a line, what it is for.",
        /* 42 */ "Nothing will move until the other half is up: LFO rate and LFO amt only work together.",
    },
    {  // French
    },
    {  // German
    },
    {  // Spanish
    },
    {  // Italian
    },
    {  // Portuguese
    },
};

// Lookup goes through localised. Rows given as empty braces are value-initialised to null
// pointers, so every French, German, Spanish, Italian or Portuguese request falls back to the
// English entry. For example, hintText(1, 5) yields "Hold to hear the instrument with no memory at
// all." and hintText(9, 13) also yields English. Id 25 is empty in English as well and gives "".
// An id of 43 or more, or a negative one, gives "" before any row is read.
const char* hintText(int32_t language, int32_t id) noexcept { return localised(kHints, language, id); }

}  // namespace qlui
