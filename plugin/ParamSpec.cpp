// ParamSpec: the table of the 29 host parameters.
#include "plugin/ParamSpec.h"

namespace quillimore {
namespace {

using K = ParamSpec::Kind;
using S = ParamSpec::Shape;

// The body texts follow the rows of the body table; the engine indexes bodies by this value.
constexpr const char* kBodyTexts[] = {"String",      "Drumhead",     "Bell",      "Upright high",
                                      "Mid piano",   "Open pipe",    "Stopped pipe", "Low piano",
                                      "Bar",         "Plate",        "Tine"};
// Position is the value: the Exciter default of 2 selects "Bow".
constexpr const char* kExciterTexts[] = {"Breath", "Mallet", "Bow", "Grain", "Saw", "Square"};
// Values 0..2 in this order, so the Quality default of 0 is "x1".
constexpr const char* kQualityTexts[] = {"x1", "x4", "x8"};

// Builds a double row with no value texts and a count of 0; the shape is linear unless one is
// given, as for Decay, Release and Cutoff.
constexpr ParamSpec dbl(const char* name, double min, double max, double def, double step,
                        const char* label, S shape = S::Linear) {
    return {name, min, max, def, step, label, K::Double, shape, nullptr, 0};
}

// N comes from the array's size, so the range is 0..N-1 with step 1 and an empty label; the 11
// body texts give 0..10 and the 3 quality texts 0..2.
template <int N>
constexpr ParamSpec enumeration(const char* name, double def, const char* const (&texts)[N]) {
    return {name, 0, N - 1, def, 1, "", K::Enum, S::Linear, texts, N};
}

}  // namespace

// Rows sit in ParamId order, so a row's position is its parameter index; Voices is written out as
// an integer row because neither helper builds one.
const std::array<ParamSpec, kParamSpecCount> kParamSpecs = {{
    dbl("Imprint", 0, 100, 62, 0.1, "%"),
    dbl("Bare", 0, 100, 0, 0.1, "%"),
    dbl("Carve", 0, 100, 55, 0.1, "%"),
    dbl("Source", 0, 100, 0, 0.1, "%"),
    enumeration("Body", 0, kBodyTexts),
    enumeration("Exciter", 2, kExciterTexts),
    dbl("Decay", 15, 3000, 143, 1, "", S::Exp),
    dbl("Damper", 0, 100, 30, 0.1, "%"),
    dbl("Inharm", 0, 100, 12, 0.1, "%"),
    dbl("Sympathy", 0, 100, 25, 0.1, "%"),
    dbl("Attack", 0, 2000, 12, 1, "ms"),
    dbl("Decay", 5, 6000, 400, 1, "ms", S::Exp),
    dbl("Sustain", 0, 100, 70, 0.1, "%"),
    dbl("Release", 20, 8000, 900, 1, "ms", S::Exp),
    dbl("Cutoff", 80, 18000, 2400, 1, "Hz", S::Exp),
    dbl("Resonance", 0, 150, 68, 0.1, ""),
    dbl("Env amt", 0, 6, 2.8, 0.01, "oct"),
    dbl("LFO rate", 0, 12, 0, 0.01, "Hz"),
    dbl("LFO amt", 0, 5, 0, 0.01, "oct"),
    dbl("Glide", 0, 800, 0, 1, "ms"),
    {"Voices", 1, 16, 8, 1, "", K::Int, S::Linear, nullptr, 0},
    dbl("Delay", 20, 1500, 340, 1, "ms", S::Exp),
    dbl("Dly mix", 0, 100, 18, 0.1, "%"),
    dbl("Verb size", 0, 100, 50, 0.1, "%"),
    dbl("Verb mix", 0, 100, 24, 0.1, "%"),
    dbl("Level", -24, 12, 0, 0.1, "dB"),
    enumeration("Quality", 0, kQualityTexts),
    dbl("Forget", 1, 90, 7, 0.1, "d", S::Exp),
    dbl("Engrave", 0, 200, 120, 1, "%"),
}};

}  // namespace quillimore
