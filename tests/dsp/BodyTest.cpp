// Tests of the body table, ratio extension, pitch classes and the interval kernel.
#include "dsp/Body.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <string>
#include <thread>

using namespace quillimore::dsp;

// Each row gives a body's two names, tilt, dose, ratio count and its first, second and last
// ratios; the tolerances widen from 1e-15 to 1e-12 because later ratios are larger and carry
// larger absolute rounding.
TEST(BodyTable, RowsHaveTheirNamesCountsAndFirstRatios)
{
    struct Row {
        const char* name;
        const char* french;
        double tilt, dose;
        std::size_t count;
        double first, second, last;
    };
    // The piano rows follow n·sqrt(1 + B·n²): for Upright high, n = 2 gives 0.0048 and n = 20
    // gives 0.48, both with B = 0.0012, and n = 1 gives sqrt(1.0012) = 1.0005998.
    const Row rows[] = {
        {"String", "corde idéale", 1.4, 1.0, 20, 1, 2, 20},
        {"Drumhead", "membrane", 0.9, 0.98, 20, 1, 1.5933392381166236, 5.553116020675058},
        {"Bell", "cloche", 0.7, 0.81, 13, 0.5, 1, 6},
        {"Upright high", "piano droit aigu", 1.5, 0.81, 20, 1.0005998201079191, 2 * std::sqrt(1 + 0.0048), 20 * std::sqrt(1 + 0.48)},
        {"Mid piano", "piano médium", 1.4, 0.73, 20, 1.0001249921884765, 2 * std::sqrt(1 + 0.001), 20 * std::sqrt(1 + 0.1)},
        {"Open pipe", "tube ouvert", 1.8, 0.59, 20, 1, 2, 20},
        {"Stopped pipe", "tube fermé", 1.7, 0.55, 20, 1, 3, 39},
        {"Low piano", "piano grave", 1.3, 0.34, 20, 1.0000199998000041, 2 * std::sqrt(1 + 0.00016), 20 * std::sqrt(1 + 0.016)},
        {"Bar", "barre libre-libre", 1.1, 0.32, 8, 1, 2.7565361290810895, 31.871907001372005},
        {"Plate", "plaque libre", 0.8, 0.24, 20, 1, 2.25, 110.25},
        {"Tine", "lamelle encastrée", 1.2, 0.22, 6, 1, 6.26691719722151, 84.91340906952954},
    };
    const auto& table = bodies();
    // Table order matters: later tests pick bodies by index, such as 1 for the drumhead, 8 for the
    // bar and 10 for the tine.
    ASSERT_EQ(table.size(), std::size(rows));
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        const Body& b = table[i];
        EXPECT_EQ(std::string(b.name), rows[i].name);
        EXPECT_EQ(std::string(b.frenchName), rows[i].french);
        EXPECT_DOUBLE_EQ(b.tilt, rows[i].tilt);
        EXPECT_DOUBLE_EQ(b.dose, rows[i].dose);
        ASSERT_EQ(b.ratios.size(), rows[i].count);
        EXPECT_NEAR(b.ratios[0], rows[i].first, 1e-15);
        EXPECT_NEAR(b.ratios[1], rows[i].second, 1e-13);
        EXPECT_NEAR(b.ratios.back(), rows[i].last, 1e-12);
    }
}

// Beyond the endpoints, this checks the drumhead's third and thirteenth entries and every bar and
// tine ratio, none of which follow a whole-number series.
TEST(BodyTable, MembraneKeepsItsVoicedListAndBarsTheirSquares)
{
    const auto& drum = bodies()[1].ratios;
    EXPECT_NEAR(drum[2], 2.1355438845989116, 1e-15);
    EXPECT_NEAR(drum[12], 10.17587 / 2.40483, 1e-15); // the 13th entry is 10.17587
    const double bar[] = {1, 2.7565361290810895, 5.403921459425173, 8.932958863758083,
                          13.344291425625363, 18.637889657363733, 24.81375355897319, 31.871907001372005};
    for (std::size_t i = 0; i < std::size(bar); ++i) EXPECT_NEAR(bodies()[8].ratios[i], bar[i], 1e-13);
    const double tine[] = {1, 6.26691719722151, 17.547569534165046, 34.38620578718371,
                           56.842882548484404, 84.91340906952954};
    for (std::size_t i = 0; i < std::size(tine); ++i) EXPECT_NEAR(bodies()[10].ratios[i], tine[i], 1e-12);
}

// Both threads may reach bodies() at the same time; equal addresses show that they share one table
// instead of each getting its own.
TEST(BodyTable, SameTableWhicheverThreadBuildsItFirst)
{
    const void* fromThread = nullptr;
    std::thread t([&] { fromThread = &bodies(); });
    const void* here = &bodies();
    t.join();
    EXPECT_EQ(fromThread, here);
}

// The ratios of every body, including the shorter lists of Bell (13), Bar (8) and Tine (6), must
// survive as a prefix, and the whole extension must stay strictly increasing.
TEST(Etendre, ExtendsEveryBodyKeepingItsOwnRatios)
{
    for (const Body& b : bodies()) {
        SCOPED_TRACE(b.name);
        const auto ext = etendre(b.ratios, kModeCount);
        ASSERT_EQ(ext.size(), static_cast<std::size_t>(kModeCount));
        for (std::size_t i = 0; i < b.ratios.size(); ++i) EXPECT_EQ(ext[i], b.ratios[i]);
        for (std::size_t i = 1; i < ext.size(); ++i) EXPECT_GT(ext[i], ext[i - 1]);
    }
}

// In these cases each added step is 1.06 times the one before: String goes 20 → 21 (step 1) →
// 22.06 (step 1.06), and Bell goes 6 → 6.67 (0.67) → 7.3802 (0.7102). The end values are given to
// few digits, so they get the looser per-case tolerance.
TEST(Etendre, WorkedEndPoints)
{
    struct Case {
        int body;
        double next1, next2, end, tol;
    };
    const Case cases[] = {
        {0, 21, 22.06, 51.4, 1e-9},
        {2, 6.67, 7.3802, 38.2002, 1e-4},
        {10, 112.98393559057467, 142.73869370288253, 1984.165, 1e-3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(bodies()[static_cast<std::size_t>(c.body)].name);
        const auto& r = bodies()[static_cast<std::size_t>(c.body)].ratios;
        const auto ext = etendre(r, kModeCount);
        EXPECT_NEAR(ext[r.size()], c.next1, 1e-9);
        EXPECT_NEAR(ext[r.size() + 1], c.next2, 1e-9);
        EXPECT_NEAR(ext.back(), c.end, c.tol);
    }
}

// A target at or below the list's length truncates the list, and 0 gives an empty one. A single
// ratio of 2.0 grows to 2, 3, 4.06, 5.18, and an empty list starts again from 1.
TEST(Etendre, CutsSingleEntryAndEmptyLists)
{
    const std::vector<double> r = {1, 2, 3, 4};
    EXPECT_EQ(etendre(r, 2), (std::vector<double>{1, 2}));
    EXPECT_EQ(etendre(r, 4), r);
    EXPECT_TRUE(etendre(r, 0).empty());

    const auto one = etendre({2.0}, 4); // steps 1, 1.06, 1.12
    ASSERT_EQ(one.size(), 4u);
    EXPECT_DOUBLE_EQ(one[1], 3.0);
    EXPECT_DOUBLE_EQ(one[2], 4.06);
    EXPECT_DOUBLE_EQ(one[3], 5.18);

    const auto none = etendre({}, 3);
    ASSERT_EQ(none.size(), 3u);
    EXPECT_DOUBLE_EQ(none[0], 1.0);
    EXPECT_DOUBLE_EQ(none[1], 2.0);
}

TEST(BodyPic, PitchClassesOfRatios)
{
    struct Case {
        double ratio, pc;
    };
    const Case cases[] = {{1, 0},          {0.5, 0},       {2, 0},       {4, 0},
                          {1.5, 7.01955},  {3, 7.01955},   {1.2, 3.15641},
                          {6.26691719722151, 7.77307},     {0.75, 7.01955}, {0, 0}, {-1, 0}};
    std::vector<double> in;
    for (const Case& c : cases) in.push_back(c.ratio);
    const auto pcs = bodyPic(in);
    ASSERT_EQ(pcs.size(), in.size());
    for (std::size_t i = 0; i < pcs.size(); ++i) {
        SCOPED_TRACE(cases[i].ratio);
        EXPECT_NEAR(pcs[i], cases[i].pc, 1e-5);
        EXPECT_GE(pcs[i], 0.0);
        EXPECT_LT(pcs[i], 12.0);
    }
}

// For each interval tried, the first mode gets weight 0, the weights sum to 1, and modes whose
// class lies near the interval take most of the weight.
TEST(IntervalKernel, SumsToOneAndFavoursMatchingModes)
{
    const auto pcs = bodyPic(etendre(bodies()[0].ratios, kModeCount));
    const auto k7 = intervalKernel(pcs.data(), kModeCount, 7);
    EXPECT_EQ(k7[0], 0.0);
    EXPECT_NEAR(std::accumulate(k7.begin(), k7.end(), 0.0), 1.0, 1e-12);
    // Ratios 3, 6 and 12 (indices 2, 5, 11) sit near 7.02 semitones.
    EXPECT_GT(k7[2], 0.1);
    EXPECT_GT(k7[5], 0.1);
    EXPECT_GT(k7[11], 0.1);
    EXPECT_LT(k7[1], 1e-6); // ratio 2: pitch class 0

    // 12 and 0 weigh the octave modes, never the first mode; -5 is the same class as 7.
    for (double i : {0.0, 12.0, -12.0}) {
        const auto k = intervalKernel(pcs.data(), kModeCount, i);
        EXPECT_EQ(k[0], 0.0);
        EXPECT_GT(k[1], 0.1);
        EXPECT_NEAR(std::accumulate(k.begin(), k.end(), 0.0), 1.0, 1e-12);
    }
    const auto km5 = intervalKernel(pcs.data(), kModeCount, -5);
    for (int m = 0; m < kModeCount; ++m) EXPECT_NEAR(km5[m], k7[m], 1e-15);
}

// Intervals −13 to 13 cover every class, both octaves and one step past each. A sum of exactly 0
// is accepted, so a kernel may be all zeros, but no weight may be negative or non-finite.
TEST(IntervalKernel, EveryBodyEveryIntervalIsNormalisedOrZero)
{
    for (const Body& b : bodies()) {
        const auto pcs = bodyPic(etendre(b.ratios, kModeCount));
        for (int i = -13; i <= 13; ++i) {
            const auto k = intervalKernel(pcs.data(), kModeCount, i);
            const double s = std::accumulate(k.begin(), k.end(), 0.0);
            EXPECT_TRUE(s == 0.0 || std::fabs(s - 1.0) < 1e-12) << b.name << " " << i;
            for (double w : k) EXPECT_TRUE(std::isfinite(w) && w >= 0.0);
        }
    }
}

// Counts below 2 leave every weight at 0. With two modes the whole weight goes to mode 1, both
// when its class matches the interval (7 at 7) and when it lies six semitones away (0 at 6).
TEST(IntervalKernel, DegenerateCountsGiveZeros)
{
    const double pcs[2] = {0.0, 7.0};
    for (int count : {-3, 0, 1}) {
        const auto k = intervalKernel(pcs, count, 7);
        for (double w : k) EXPECT_EQ(w, 0.0);
    }
    const auto k2 = intervalKernel(pcs, 2, 7);
    EXPECT_DOUBLE_EQ(k2[1], 1.0);
    // Far from every mode: weights underflow-free but still normalised.
    const double far[2] = {0.0, 0.0};
    const auto kf = intervalKernel(far, 2, 6);
    EXPECT_DOUBLE_EQ(kf[1], 1.0);
}
