// TourTexts.cpp - tour step titles and texts, tour and welcome buttons, welcome card lines.
#include "panel/texts/TourTexts.h"

#include "panel/texts/Localised.h"

namespace qlui {

// Body texts wrap inside a 292-wide column; each translation keeps close to the English length so
// that the card still fits beside its control.
const char* const kTourTitle[kLanguageCount][kTourStepCount] = {
    {  // English
        /*  0 */ "Play something",
        /*  1 */ "What you played, engraved",
        /*  2 */ "The strings that answer",
        /*  3 */ "How much this track reads it",
        /*  4 */ "It lives in real time",
        /*  5 */ "Hear the difference",
        /*  6 */ "One memory per machine",
        /*  7 */ "A preset is only the sound",
        /*  8 */ "Forgetting",
        /*  9 */ "How deep you write",
        /* 10 */ "What counts as pressing",
        /* 11 */ "Machine, or project",
        /* 12 */ "Freeze it",
        /* 13 */ "Start again",
        /* 14 */ "Which object rings",
        /* 15 */ "What sets it in motion",
        /* 16 */ "Carving away",
        /* 17 */ "Everything explains itself",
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

// Laid out like kTourTitle: one row per language, in the order English, French, German, Spanish,
// Italian, Portuguese, and one column per tour step. A row written as empty braces leaves every
// pointer in it null, so each of the five non-English rows here holds only nullptr. Callers
// therefore read it through tourBody, which hands the table to localised, and never index it
// directly.
const char* const kTourBody[kLanguageCount][kTourStepCount] = {
    {  // English
        /*  0 */ "Quillimore plays what it receives: this keyboard, or a MIDI clip on this track. It never invents a note of its own.",
        /*  1 */ "One sector per note. The lines across are the intervals between the notes you held. This circle is the memory.",
        /*  2 */ "Sympathy tunes them to the intervals you carved. Play fifths for a while and the fifth starts answering on its own.",
        /*  3 */ "At Imprint 0 you hear the plain instrument. Turn it up and the memory colours the sound.",
        /*  4 */ "The memory wears in over days, like a real instrument. Set Speed to x100 to hear a day of playing in a minute.",
        /*  5 */ "Hold Bypass memory: the instrument with no memory at all. Let go and yours comes back.",
        /*  6 */ "Every instance of Quillimore shares this one, and it survives the session. It is not a preset.",
        /*  7 */ "The knobs of this track, nothing else. The memory never travels inside a preset.",
        /*  8 */ "Forget sets how many days of silence it takes to lose what you played. It counts even while your DAW is closed.",
        /*  9 */ "Engrave sets how deeply playing carves. With an MPE controller, pressing harder writes deeper.",
        /* 10 */ "How hard and how long you hold a key, or the pressure your MPE controller sends.",
        /* 11 */ "Which memory this track reads: the living one of the machine, or the snapshot kept in this project. Drag it sideways.",
        /* 12 */ "Freeze memory here keeps a copy of the MEMORY in the project - not the knobs, which is what a preset is for. That copy never changes again.",
        /* 13 */ "Clear memory erases what the machine remembers. What you played is backed up first, and it asks twice.",
        /* 14 */ "String, bell, plate... Each has its own overtones, and each takes the memory its own way.",
        /* 15 */ "Breath, mallet, bow, grain. Saw and Square replace the noise with an oscillator.",
        /* 16 */ "Turn Carve up and the memory also removes what you never play. This track ends up specialised.",
        /* 17 */ "Hover anything and the bar underneath says what it does. This chip changes the language of those lines.",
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

// The only tour table with every row filled: six captions per language, in the order of the
// kTourBtn constants. For example, kTourBtnNext (3) gives "Next" in row 0 (English) and "Weiter"
// in row 2 (German), and kTourBtnDone (5) gives "Terminé" in row 1 (French).
const char* const kTourBtn[kLanguageCount][kTourButtonCount] = {
    {  // English
        /*  0 */ "Skip",
        /*  1 */ "Take the tour",
        /*  2 */ "Previous",
        /*  3 */ "Next",
        /*  4 */ "See everything",
        /*  5 */ "Done",
    },
    {  // French
        /*  0 */ "Passer",
        /*  1 */ "Démarrer le tour",
        /*  2 */ "Précédent",
        /*  3 */ "Suivant",
        /*  4 */ "Voir tout",
        /*  5 */ "Terminé",
    },
    {  // German
        /*  0 */ "Überspringen",
        /*  1 */ "Tour starten",
        /*  2 */ "Zurück",
        /*  3 */ "Weiter",
        /*  4 */ "Alles ansehen",
        /*  5 */ "Fertig",
    },
    {  // Spanish
        /*  0 */ "Omitir",
        /*  1 */ "Empezar el recorrido",
        /*  2 */ "Anterior",
        /*  3 */ "Siguiente",
        /*  4 */ "Ver todo",
        /*  5 */ "Hecho",
    },
    {  // Italian
        /*  0 */ "Salta",
        /*  1 */ "Inizia il tour",
        /*  2 */ "Precedente",
        /*  3 */ "Successivo",
        /*  4 */ "Vedi tutto",
        /*  5 */ "Fatto",
    },
    {  // Portuguese
        /*  0 */ "Saltar",
        /*  1 */ "Começar a visita",
        /*  2 */ "Anterior",
        /*  3 */ "Seguinte",
        /*  4 */ "Ver tudo",
        /*  5 */ "Concluído",
    },
};

// One entry per language, and each is the product name unchanged. So welcomeTitle returns the same
// text for every language index the array covers.
const char* const kWelcomeTitle[kLanguageCount] = {
    "Quillimore", "Quillimore", "Quillimore", "Quillimore", "Quillimore", "Quillimore",
};

const char* const kWelcomeLine[kLanguageCount][kWelcomeLineCount] = {
    {  // English
        /*  0 */ "An instrument that remembers what you play.",
        /*  1 */ "Not the notes: the intervals between them.",
        /*  2 */ "What it does to the sound: the intervals you play most grow louder inside the tone, and strings tuned to them start answering on their own. What you stop playing fades out of it.",
        /*  3 */ "One memory per machine, shared by every instance, kept between sessions.",
    },
    {  // French
        /*  0 */ "Un instrument qui se souvient de ce que vous jouez.",
        /*  1 */ nullptr,
        /*  2 */ nullptr,
        /*  3 */ nullptr,
    },
    {  // German
        /*  0 */ "Ein Instrument, das sich merkt, was Sie spielen.",
        /*  1 */ nullptr,
        /*  2 */ nullptr,
        /*  3 */ nullptr,
    },
    {  // Spanish
        /*  0 */ "Un instrumento que recuerda lo que usted toca.",
        /*  1 */ nullptr,
        /*  2 */ nullptr,
        /*  3 */ nullptr,
    },
    {  // Italian
        /*  0 */ "Uno strumento che ricorda ciò che lei suona.",
        /*  1 */ nullptr,
        /*  2 */ nullptr,
        /*  3 */ nullptr,
    },
    {  // Portuguese
        /*  0 */ "Um instrumento que se lembra do que você toca.",
        /*  1 */ nullptr,
        /*  2 */ nullptr,
        /*  3 */ nullptr,
    },
};

// The step picks a column of kTourTitle. Checking the language and the step, and choosing among
// entries, is left wholly to localised; this wrapper only names which table to read.
const char* tourTitle(int32_t language, int32_t step) noexcept {
  return localised(kTourTitle, language, step);
}

// Same lookup as tourTitle, over kTourBody, with the same language and step indices, so a step's
// title and body always come from matching columns.
const char* tourBody(int32_t language, int32_t step) noexcept {
  return localised(kTourBody, language, step);
}

// The index is meant to be one of the kTourBtn constants, which number the columns of kTourBtn
// from 0 to 5.
const char* tourButton(int32_t language, int32_t index) noexcept {
  return localised(kTourBtn, language, index);
}

// Uses the one-index form of localised, since kWelcomeTitle has a single dimension (language
// only).
const char* welcomeTitle(int32_t language) noexcept { return localised(kWelcomeTitle, language); }

// The line picks one of the kWelcomeLineCount columns of kWelcomeLine; the lookup goes through
// localised like the tour tables.
const char* welcomeLine(int32_t language, int32_t line) noexcept {
  return localised(kWelcomeLine, language, line);
}

}  // namespace qlui
