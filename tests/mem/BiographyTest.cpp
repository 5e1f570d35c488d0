// Biographies and their synthesis.
#include "mem/Biography.h"

#include "dsp/Body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace qd = quillimore::dsp;
using quillimore::Biography;
using quillimore::kBiographies;
using quillimore::memfmt::MemoryCartV1;

namespace {

// Pitch classes for synthesis: the ratios of the first entry of qd::bodies(), run through
// qd::etendre to qd::kModeCount values and then through qd::bodyPic.
std::vector<double> stringPitchClasses() { return qd::bodyPic(qd::etendre(qd::bodies()[0].ratios, qd::kModeCount)); }

// Both outputs sit in one object, so a single memset can fill them and a single memcmp can compare
// two runs byte for byte.
struct Synth {
    double trace[qd::kModeCount];
    MemoryCartV1 cart;
};

// Runs synthesizeBiography with the given Forget in days, Engrave in percent and length in
// minutes, at a fixed wall-clock second. The 0x5A fill makes any output byte left unwritten show
// up in allZero or in a memcmp.
Synth synth(const Biography& b, double forgetDays, double engravePct, double minutes, uint64_t now = 1'700'000'000)
{
    Synth s;
    std::memset(&s, 0x5A, sizeof s); // every output byte must be overwritten
    const auto pcs = stringPitchClasses();
    quillimore::synthesizeBiography(b, pcs, forgetDays, engravePct, now, s.trace, s.cart, minutes);
    return s;
}

// True when every trace mode and all 144 cart cells hold neither weight nor hour stamp. The cart
// is a 12 by 12 grid indexed 12 * row + column.
bool allZero(const Synth& s)
{
    for (double v : s.trace)
        if (v != 0.0)
            return false;
    for (int i = 0; i < 144; ++i)
        if (s.cart.weight[i] != 0.0f || s.cart.hourStamp[i] != 0)
            return false;
    return true;
}

} // namespace

TEST(Biographies, TableRowsAreTheShippedMemories)
{
    EXPECT_STREQ(kBiographies[0].name, "Untouched");
    EXPECT_STREQ(kBiographies[1].name, "Gospel keys");
    EXPECT_STREQ(kBiographies[1].subtitle, "8 min \xc2\xb7 thirds & sevenths");
    EXPECT_STREQ(kBiographies[8].name, "Pastorale");
    // Each row's pattern uses between 1 and 10 of its 10 slots, and every slot past patternLength
    // holds 0.
    for (const Biography& b : kBiographies) {
        EXPECT_GE(b.patternLength, 1);
        EXPECT_LE(b.patternLength, 10);
        for (int i = b.patternLength; i < 10; ++i)
            EXPECT_EQ(b.pattern[i], 0) << b.name;
    }
}

TEST(BiographySynthesis, GospelKeysOpensWithTheKnownNotesAndVelocities)
{
    const int notes[] = {51, 67, 58, 62, 77, 82, 79, 63};
    const int velocities[] = {111, 91, 92, 77, 76, 112, 110, 110};
    for (int k = 0; k < 8; ++k) {
        const auto n = quillimore::biographyNote(kBiographies[1], k);
        EXPECT_EQ(n.note, notes[k]) << k;
        EXPECT_EQ(n.velocity, velocities[k]) << k;
    }
}

// The expected counts are the whole 0.28 s steps in the length, with at least one note. For
// example, 1/3 min is 20 s, 71.4 steps, so 71 notes; 0.01 min is 0.6 s, so 2 notes; 0.004 min is
// 0.24 s, still 1.
TEST(BiographySynthesis, MinutesBecomeNotesEvery028Seconds)
{
    const struct {
        double minutes;
        int64_t notes;
    } cases[] = {{1.0 / 3.0, 71}, {8, 1714}, {0, 1}, {-2, 1}, {0.004, 1}, {0.01, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(quillimore::biographyNoteCount(c.minutes), c.notes) << c.minutes;
}

// A lone note forms no pair, so zero, negative or tiny lengths that yield one note must leave
// every output zero. The Untouched row must too.
TEST(BiographySynthesis, UntouchedAndSingleNoteLengthsEngraveNothing)
{
    const Synth untouched = synth(kBiographies[0], 7, 120, 8);
    EXPECT_TRUE(allZero(untouched));
    for (double minutes : {0.0, -1.0, 0.004})
        EXPECT_TRUE(allZero(synth(kBiographies[1], 7, 120, minutes))) << minutes;
}

TEST(BiographySynthesis, OneRepeatedPitchClassFillsOnlyColumnZero)
{
    // Pattern {0} with length 1 repeats one pitch class, so every interval is 0 and any weight
    // lands in column 0, whatever the row.
    const Biography drone{"Drone", "", 60, 1, {0}};
    const Synth s = synth(drone, 7, 120, 2);
    float total = 0;
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 12; ++c) {
            if (c != 0) {
                EXPECT_EQ(s.cart.weight[12 * r + c], 0.0f) << r << "," << c;
            }
            total += s.cart.weight[12 * r + c];
        }
    }
    EXPECT_GT(total, 0.0f);
}

TEST(BiographySynthesis, IsDeterministicAndShapedByItsSettings)
{
    const Synth a = synth(kBiographies[5], 7, 120, 8);
    const Synth b = synth(kBiographies[5], 7, 120, 8);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    EXPECT_FALSE(allZero(a));
    for (double v : a.trace) {
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 20.0);
    }
    EXPECT_EQ(a.trace[0], 0.0); // the first mode never takes ink

    // Forget below one day decays like one day.
    const Synth half = synth(kBiographies[5], 0.5, 120, 8);
    const Synth one = synth(kBiographies[5], 1, 120, 8);
    EXPECT_EQ(std::memcmp(&half, &one, sizeof half), 0);

    // Engrave 0: no ink anywhere, but the visited cells carry the hour.
    const uint64_t now = 1'700'003'600;
    const Synth dry = synth(kBiographies[1], 7, 0, 8, now);
    int stamped = 0;
    for (int i = 0; i < 144; ++i) {
        EXPECT_EQ(dry.cart.weight[i], 0.0f);
        if (dry.cart.hourStamp[i] != 0) {
            EXPECT_EQ(dry.cart.hourStamp[i], now / 3600);
            ++stamped;
        }
    }
    for (double v : dry.trace)
        EXPECT_EQ(v, 0.0);
    EXPECT_GT(stamped, 0);
}

TEST(BiographySynthesis, InkDecaysPerNoteAndLandsOnEachPairsCell)
{
    // Gospel keys opens 51 (velocity 111), 67 (91), 58: intervals +16 and -9. Three notes
    // (a little over 0.84 s) make two pairs; the figures follow from the note table alone.
    const uint64_t now = 1'700'003'600;
    // Ink per note scales with velocity / 127. The 1.2 matches the 120 % Engrave used in the synth
    // call below.
    const double ink0 = 111 / 127.0 * (1.2 * 0.156);
    const double ink1 = 91 / 127.0 * (1.2 * 0.156);
    const struct {
        double forgetDays;
        double decayPerNote;
    } cases[] = {
        {7, std::exp(-0.28 / (7 * 86400.0))},
        {1, 0.9999967592645105},
        {0.5, 0.9999967592645105}, // below one day counts as one day
    };
    for (const auto& c : cases) {
        // 3.5 * 0.28 s is 0.98 s, three whole steps, so three notes and two pairs.
        const Synth s = synth(kBiographies[1], c.forgetDays, 120, 3.5 * 0.28 / 60.0, now);
        const double d = c.decayPerNote;
        double total = 0;
        for (double v : s.trace)
            total += v;
        // The first pair's ink goes through two note steps of decay and the second pair's through
        // one. For one day, d = exp(-0.28 / 86400) = 0.9999967592645105.
        EXPECT_NEAR(total, (ink0 * d + ink1) * d, 1e-13) << c.forgetDays; // each kernel spreads its whole ink
        EXPECT_EQ(s.trace[0], 0.0);

        const int first = 12 * (51 % 12) + 16 % 12; // row 3, column 4
        const int second = 12 * (67 % 12) + 3;      // row 7, column -9 mod 12 = 3
        // Every other cell must stay without weight and stamp, so exactly two cells are touched.
        int touched = 0;
        for (int cell = 0; cell < 144; ++cell) {
            if (cell == first) {
                EXPECT_EQ(s.cart.weight[cell], static_cast<float>(ink0)); // not decayed by the later pair
            } else if (cell == second) {
                EXPECT_EQ(s.cart.weight[cell], static_cast<float>(ink1));
            } else {
                EXPECT_EQ(s.cart.weight[cell], 0.0f) << cell;
                EXPECT_EQ(s.cart.hourStamp[cell], 0u) << cell;
                continue;
            }
            EXPECT_EQ(s.cart.hourStamp[cell], now / 3600) << cell;
            ++touched;
        }
        EXPECT_EQ(touched, 2);
    }
}
