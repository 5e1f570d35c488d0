// Biography: the shipped memories, each a short interval pattern over a base note, and their
// synthesis into a trace and a cart as if someone had played the pattern for some minutes.
#pragma once

#include "dsp/Body.h"
#include "mem/MemoryRecords.h"

#include <cstdint>
#include <span>

namespace quillimore {

struct Biography {
    const char* name;      // UTF-8; also the installed memory's name
    const char* subtitle;  // UTF-8, one line under the name in the memory menu
    int32_t baseNote;      // MIDI note the pattern starts from
    int32_t patternLength; // used entries of pattern, 1..10
    int32_t pattern[10];   // semitones above baseNote, played in a cycle; unused entries 0
};

// Row 0 is the empty memory; the index is the one the memory menu and install requests use.
inline constexpr int kBiographyCount = 9;
inline constexpr Biography kBiographies[kBiographyCount] = {
    {"Untouched", "out of the box", 60, 1, {0}},
    {"Gospel keys", "8 min \u00b7 thirds & sevenths", 63, 10, {0, 4, 7, 11, 14, 7, 4, 0, 5, 9}},
    {"Modal techno", "8 min \u00b7 fourths & fifths", 57, 8, {0, 5, 0, 7, 0, 5, 12, 0}},
    {"Whole-tone", "8 min \u00b7 Marrane", 62, 10, {0, 2, 4, 6, 8, 10, 5, 2, 7, 2}},
    {"Octaves only", "8 min \u00b7 control", 45, 6, {0, 12, 0, 12, 24, 12}},
    {"Delta blues", "8 min \u00b7 blue notes", 57, 10, {0, 3, 5, 6, 7, 10, 12, 10, 7, 5}},
    {"Flamenco", "8 min \u00b7 Phrygian steps", 64, 10, {0, 1, 4, 5, 7, 8, 7, 5, 4, 1}},
    {"Gamelan", "8 min \u00b7 pelog bells", 62, 10, {0, 1, 3, 7, 8, 7, 3, 1, 8, 3}},
    {"Pastorale", "8 min \u00b7 sixths & tenths", 60, 10, {0, 9, 4, 9, 16, 9, 4, 0, 9, 12}},
};

// One note of a synthesised performance.
struct BiographyNote {
    int32_t note;     // MIDI note, 33..92
    int32_t velocity; // 72..115
};

// Note k of the biography's performance (k from 0). Depends only on its arguments.
BiographyNote biographyNote(const Biography& biography, int64_t k) noexcept;

// How many notes `minutes` of playing make, one every 0.28 s (at least 1).
int64_t biographyNoteCount(double minutes) noexcept;

// Overwrites trace and cart with `minutes` of the pattern played over a body with the given
// mode pitch classes, under the Forget and Engrave settings, with the hour stamps of now
// (wall-clock s). Deterministic. Sets neither a name nor the counters. [main-thread]
void synthesizeBiography(const Biography& biography, std::span<const double> bodyPitchClasses, double forgetDays,
                         double engravePct, uint64_t now, double (&trace)[quillimore::dsp::kModeCount],
                         memfmt::MemoryCartV1& cart, double minutes) noexcept;

} // namespace quillimore
