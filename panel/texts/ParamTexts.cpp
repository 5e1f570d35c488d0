// ParamTexts.cpp - parameter labels and parameter stories.
#include "panel/texts/ParamTexts.h"

#include "panel/texts/Localised.h"

namespace qlui {

// paramLabel returns these entries without a null check, so every slot up to kParamTextCount must
// hold a string. A parameter added to the plug-in needs a label here and an English story below at
// the same index.
const char* const kParamLabels[kParamTextCount] = {
    /*  0 */ "Imprint",
    /*  1 */ "Bare",
    /*  2 */ "Carve",
    /*  3 */ "Source",
    /*  4 */ "Body",
    /*  5 */ "Exciter",
    /*  6 */ "Decay",
    /*  7 */ "Damper",
    /*  8 */ "Inharm",
    /*  9 */ "Sympathy",
    /* 10 */ "Attack",
    /* 11 */ "Decay",
    /* 12 */ "Sustain",
    /* 13 */ "Release",
    /* 14 */ "Cutoff",
    /* 15 */ "Resonance",
    /* 16 */ "Env amt",
    /* 17 */ "LFO rate",
    /* 18 */ "LFO amt",
    /* 19 */ "Glide",
    /* 20 */ "Voices",
    /* 21 */ "Delay",
    /* 22 */ "Dly mix",
    /* 23 */ "Verb size",
    /* 24 */ "Verb mix",
    /* 25 */ "Level",
    /* 26 */ "Quality",
    /* 27 */ "Forget",
    /* 28 */ "Engrave",
};

// Control names inside the stories (Decay, Damper, Sympathy...) stay in English: they are the
// labels the panel shows whatever the language.
const char* const kParamStoriesL[kLanguageCount][kParamTextCount] = {
    {  // English
        /*  0 */ "How much the memory colours this track. 0 = the plain instrument, 100 = fully carved. Reads the memory, never writes it.",
        /*  1 */ "How much of the tone is left for the memory to add. 0 = full tone at once, 100 = almost a sine until you have played.",
        /*  2 */ "0 = the memory only adds to the sound. 100 = it also removes what you never play, so this track specialises.",
        /*  3 */ "Which memory this track reads: the machine's living one, or the snapshot saved in this project. Blend between them.",
        /*  4 */ "The resonator: string, bell, glass... Each rings with its own overtones and takes the memory differently.",
        /*  5 */ "What strikes or bows the body. Saw and Square replace the noise with an oscillator.",
        /*  6 */ "How long the body rings after each strike, in seconds. Long values turn any exciter into a drone.",
        /*  7 */ "How quickly a released note is silenced. 0 = it rings out on its own, like an undamped string.",
        /*  8 */ "From in tune to metallic: spreads the overtones and adds drive. A little thickens, a lot clangs.",
        /*  9 */ "The strings that answer your playing, tuned to the intervals you carved. Play fifths for a while: the fifth starts answering.",
        /* 10 */ "How fast the exciter comes on.",
        /* 11 */ "How fast the exciter settles to its held level.",
        /* 12 */ "How hard the exciter keeps pushing while the key is held. Everything on Bow and Breath, almost nothing on Mallet.",
        /* 13 */ "How fast the exciter stops when you let go. The ring that follows is Decay; Damper cuts it.",
        /* 14 */ "Where the low-pass filter starts to darken the sound. Follows the keyboard halfway.",
        /* 15 */ "Emphasis at the cutoff. High values growl; above about 130 the filter sings on its own.",
        /* 16 */ "How far the cutoff opens on each note before closing again, in octaves. This is where the pluck comes from.",
        /* 17 */ "How fast the cutoff wobbles. 0 = off.",
        /* 18 */ "How far the LFO moves the cutoff. Needs a rate above 0.",
        /* 19 */ "Portamento: how long a note takes to slide to the next pitch.",
        /* 20 */ "How many notes can sound at once. Past that, the oldest tail is stolen first.",
        /* 21 */ "Delay time.",
        /* 22 */ "Delay level.",
        /* 23 */ "Reverb size.",
        /* 24 */ "Reverb level.",
        /* 25 */ "Output level.",
        /* 26 */ "Oversampling of the filter. x4 and x8 sound cleaner at high resonance, cost CPU, add no latency.",
        /* 27 */ "How many days of silence it takes to forget what you played. Counts even while your DAW is closed. There is no off.",
        /* 28 */ "How deeply playing writes into the memory. With MPE, pressing harder writes deeper.",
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

// Only the id is checked, because labels have one row and no language. For example, paramLabel(11)
// gives "Decay", the same text as id 6, and paramLabel(29) or any negative id gives "".
const char* paramLabel(int32_t param) noexcept {
  if (param < 0 || param >= kParamTextCount) return "";
  return kParamLabels[param];
}

// This follows the same fallback rule as the hints. paramStory(2, 17) finds the German entry null
// and returns the English "How fast the cutoff wobbles. 0 = off.". A language index of 7 also
// reads English. Out-of-range ids give "".
const char* paramStory(int32_t language, int32_t param) noexcept {
  return localised(kParamStoriesL, language, param);
}

}  // namespace qlui
