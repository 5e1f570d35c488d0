// Tests of the hot-loop kernels: each build against plain scalar arithmetic with the C library,
// the fast build against the baseline one, and the choice between them.
#include "DspTestSupport.h"
#include "ReferenceRender.h"

#include "dsp/Kernels.h"
#include "dsp/ModePower.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

using namespace dsptest;

namespace {

// Both builds where the processor runs the fast one, else the baseline alone.
std::vector<const Kernels*> builds()
{
    std::vector<const Kernels*> all{&baselineKernels()};
    if (fastKernels() != nullptr) all.push_back(fastKernels());
    return all;
}

// Distance in units in the last place between two finite doubles of the same sign.
double ulpDistance(double a, double b)
{
    if (a == b) return 0;
    const auto key = [](double v) {
        const auto bits = std::bit_cast<int64_t>(v);
        return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
    };
    const int64_t ka = key(a);
    const int64_t kb = key(b);
    // Subtract as integers: the keys are near 2^62, where a double cannot tell neighbours apart.
    return static_cast<double>(ka > kb ? static_cast<uint64_t>(ka) - static_cast<uint64_t>(kb)
                                       : static_cast<uint64_t>(kb) - static_cast<uint64_t>(ka));
}

// Deterministic values spread over the whole double range: every binade from 2^-1074 to 2^1023
// several times, both signs.
std::vector<double> wholeRange()
{
    std::vector<double> v;
    uint64_t state = 12345;
    for (int e = -1074; e <= 1023; ++e) {
        for (int k = 0; k < 8; ++k) {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            const double m = 1.0 + static_cast<double>(state >> 11) * 0x1.0p-53;
            const double x = std::ldexp(m, e);
            v.push_back((k & 1) ? -x : x);
        }
    }
    // Dense where tanh bends and where it reaches +-1.
    for (double x = -25; x <= 25; x += 0.0037) v.push_back(x);
    for (double x : {0.0, -0.0, 0.3465735902799726, 0.6931471805599453, 19.06, 22.0, 44.0, 710.0, 1e308,
                     std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
                     std::numeric_limits<double>::max()})
        v.insert(v.end(), {x, -x});
    return v;
}

// The recurrence the bank runs, one mode at a time in plain scalar code.
void scalarBank(int modes, int n, const double* x, const double* b0, const double* b2, const double* a1,
                const double* a2, double* z1, double* z2, double* y)
{
    for (int i = 0; i < n; ++i) {
        y[i] = 0;
        for (int k = 0; k < modes; ++k) {
            const double v = b0[k] * x[i] + z1[k];
            z1[k] = z2[k] - a1[k] * v;
            z2[k] = b2[k] * x[i] - a2[k] * v;
            y[i] += v;
        }
    }
}

struct BankFixture {
    int modes;
    std::vector<double> b0, b2, a1, a2, z1, z2, x;
    BankFixture(int count, int n) : modes(count)
    {
        uint64_t s = 99;
        auto next = [&s] {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            return static_cast<double>(s >> 11) * 0x1.0p-53;
        };
        for (int k = 0; k < count; ++k) {
            // Stable resonators from 20 Hz to nearly Nyquist, Q up to a few thousand.
            const double w = 0.003 + 3.1 * next();
            const double r = 1.0 - 0.0005 - 0.02 * next();
            const double g = 0.001 + 0.01 * next();
            b0.push_back(g);
            b2.push_back(-g * r);
            a1.push_back(-2.0 * r * std::cos(w));
            a2.push_back(r * r);
            z1.push_back(0.0);
            z2.push_back(0.0);
        }
        for (int i = 0; i < n; ++i) x.push_back(i < 64 ? next() - 0.5 : 0.05 * (next() - 0.5));
    }
};

// Points lane l of a job at one voice's state and its buffers from sample `at` on.
struct LaneBuffers {
    double* stages;
    double* prev;
    double drive;
    const std::vector<double>& u;
    const std::vector<double>& fc;
    const std::vector<double>& res;
    std::vector<double>& out;
};

void setLane(LadderJob& job, int l, const LaneBuffers& b, int at = 0)
{
    job.stages[l] = b.stages;
    job.prevInput[l] = b.prev;
    job.drive[l] = b.drive;
    job.u[l] = b.u.data() + at;
    job.fc[l] = b.fc.data() + at;
    job.res[l] = b.res.data() + at;
    job.out[l] = b.out.data() + at;
}

} // namespace

TEST(VectorMath, EachFunctionStaysWithinItsUlpBoundOfTheLibraryOverTheWholeRange)
{
    struct Row {
        const char* name;
        void (*Kernels::*kernel)(const double*, double*, int) noexcept;
        double (*library)(double);
        double ulps;
        bool subnormalIsZero;
    };
    const Row rows[] = {
        {"tanh", &Kernels::tanh, [](double v) { return std::tanh(v); }, 4, false},
        {"exp", &Kernels::exp, [](double v) { return std::exp(v); }, 2, true},
        {"exp2", &Kernels::exp2, [](double v) { return std::exp2(v); }, 2, true},
    };
    const std::vector<double> x = wholeRange();
    for (const Row& row : rows) {
        for (const Kernels* k : builds()) {
            SCOPED_TRACE(std::string(k->name) + " " + row.name);
            std::vector<double> y(x.size());
            (k->*row.kernel)(x.data(), y.data(), static_cast<int>(x.size()));
            double worst = 0;
            double worstAt = 0;
            for (std::size_t i = 0; i < x.size(); ++i) {
                const double want = row.library(x[i]);
                // The exponentials give 0 where the true result would be subnormal.
                if (row.subnormalIsZero && want != 0 && std::fabs(want) < std::numeric_limits<double>::min()) {
                    EXPECT_EQ(y[i], 0.0) << "at " << x[i];
                    continue;
                }
                ASSERT_EQ(std::signbit(y[i]), std::signbit(want)) << "at " << x[i];
                if (std::isinf(want)) {
                    EXPECT_EQ(y[i], want) << "at " << x[i];
                    continue;
                }
                const double d = ulpDistance(y[i], want);
                if (d > worst) {
                    worst = d;
                    worstAt = x[i];
                }
            }
            EXPECT_LE(worst, row.ulps) << "worst at " << worstAt;
        }
    }
}

// The ladder's tanh trades the last bits for latency: its bound is relative, and it must
// still be exact where tanh is (0, the sign, +-1 far out) so a silent or saturated ladder stays so.
TEST(VectorMath, FastTanhStaysWithinItsRelativeBoundOverTheWholeRange)
{
    const std::vector<double> x = wholeRange();
    for (const Kernels* k : builds()) {
        SCOPED_TRACE(k->name);
        std::vector<double> y(x.size());
        k->tanhFast(x.data(), y.data(), static_cast<int>(x.size()));
        double worst = 0;
        double worstAt = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const double want = std::tanh(x[i]);
            ASSERT_EQ(std::signbit(y[i]), std::signbit(want)) << "at " << x[i];
            if (want == 0 || std::fabs(want) == 1) {
                EXPECT_EQ(y[i], want) << "at " << x[i];
                continue;
            }
            const double d = std::fabs(y[i] - want) / std::fabs(want);
            if (d > worst) {
                worst = d;
                worstAt = x[i];
            }
        }
        EXPECT_LE(worst, 1e-12) << "worst at " << worstAt;
    }
}

TEST(VectorMath, CutoffEnvelopeFollowsTheLibraryFormula)
{
    // A note's first seconds and a stretch hours into a held note (where the envelope has long
    // reached the key-tracked cutoff), ages summed sample by sample as a voice sums them, cut
    // into calls of ragged lengths: each value follows the formula at its own age, and the same
    // samples give the very same values however they are cut. A huge depth and a very low rate
    // take the sample-by-sample exponential instead of the series.
    struct Row {
        double from, rate;
        std::vector<double> depths;
    };
    const Row rows[] = {{0.0, 48000, {0.0, 2.8, 6.0, -3.0, 300.0}},
                        {1e6, 48000, {2.8, -3.0}},
                        {0.0, 200, {2.8, -3.0}}};
    for (const Row& row : rows) {
        const double step = 1 / row.rate;
        std::vector<double> ages;
        for (double a = row.from; ages.size() < 3 * 48000; a += step) ages.push_back(a);
        const int total = static_cast<int>(ages.size());
        for (const Kernels* k : builds()) {
            for (double envAmt : row.depths) {
                SCOPED_TRACE(std::string(k->name) + " from " + std::to_string(row.from) + " rate "
                             + std::to_string(row.rate) + " envAmt " + std::to_string(envAmt));
                std::vector<std::vector<double>> runs;
                for (const std::vector<int>& cuts : {std::vector<int>{512}, std::vector<int>{1, 31, 33, 7, 100, 512, 4},
                                                     std::vector<int>{1000, 3, 64}}) {
                    std::vector<double> fc(static_cast<std::size_t>(total) + 1, -1.0);
                    double anchor = 1.0;
                    int done = 0;
                    for (std::size_t c = 0; done < total; ++c) {
                        const int len = std::min(cuts[c % cuts.size()], total - done);
                        k->cutoff(ages.data() + done, len, done % kCutoffSpan, step, 1234.5, envAmt, &anchor,
                                  fc.data() + done);
                        done += len;
                    }
                    ASSERT_EQ(fc.back(), -1.0) << "wrote past the last sample";
                    fc.pop_back();
                    runs.push_back(fc);
                }
                // The exponent envAmt e^(-3.2 age) carries the ulps of e^(-3.2 age) times envAmt.
                const double tolerance = 1e-14 * std::max(1.0, std::fabs(envAmt) / 3);
                for (int i = 0; i < total; ++i) {
                    const double want = 1234.5 * std::exp2(envAmt * std::exp(-3.2 * ages[static_cast<std::size_t>(i)]));
                    ASSERT_NEAR(runs[0][static_cast<std::size_t>(i)], want, tolerance * want) << "sample " << i;
                }
                for (std::size_t r = 1; r < runs.size(); ++r) ASSERT_EQ(runs[r], runs[0]) << "cut " << r;
            }
        }
    }
}

TEST(ResonatorKernel, MatchesTheScalarCoefficientsAndWritesOnlyItsModes)
{
    // Ordinary modes, one past the 0.45 x rate guard, a negative and a NaN frequency (both held
    // at 0 Hz), a Q below 0.5 and one so high that sqrt(1 - r) takes its floor; ragged counts.
    const double freq[] = {82.4, 440, 3000, 30000, -5, std::nan(""), 1200, 20, 9000};
    const double amp[] = {1, 0.5, 0.25, 0.1, 0.3, 0.2, 0.7, 0.9, 0};
    const double q[] = {200, 3000, 40, 500, 80, 80, 0.3, 1e12, 120};
    const double rate = 48000, mul = 1.01, gain = 0.6;
    for (const Kernels* k : builds()) {
        for (int count : {1, 4, 5, 9}) {
            SCOPED_TRACE(std::string(k->name) + " count " + std::to_string(count));
            std::vector<double> b0(12, 7.0), b2(12, 7.0), a1(12, 7.0), a2(12, 7.0);
            k->resonators(freq, amp, q, count, mul, gain, rate, b0.data(), b2.data(), a1.data(), a2.data());
            for (int m = 0; m < count; ++m) {
                const ResonatorCoefs c = resonatorCoefs(freq[m] * mul, amp[m], q[m], rate);
                const double want[4] = {gain * c.b0, -(gain * c.b0) * c.r, c.a1, c.r * c.r};
                const double got[4] = {b0[m], b2[m], a1[m], a2[m]};
                for (int j = 0; j < 4; ++j) {
                    if (want[j] == 0) {
                        EXPECT_EQ(got[j], 0.0) << "mode " << m << " coefficient " << j;
                        continue;
                    }
                    EXPECT_LE(ulpDistance(got[j], want[j]), 8.0) << "mode " << m << " coefficient " << j;
                }
            }
            for (std::size_t m = static_cast<std::size_t>(count); m < b0.size(); ++m)
                EXPECT_TRUE(b0[m] == 7.0 && b2[m] == 7.0 && a1[m] == 7.0 && a2[m] == 7.0) << "wrote past mode " << m;
        }
    }
}

TEST(VectorMath, TanhOfNonFiniteInputsAndRaggedLengths)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Row {
        const char* name;
        void (*Kernels::*kernel)(const double*, double*, int) noexcept;
        double relative; // bound at 0.5
    };
    const Row rows[] = {{"tanh", &Kernels::tanh, 4 * 0x1.0p-53}, {"tanhFast", &Kernels::tanhFast, 1e-12}};
    for (const Row& row : rows) {
        for (const Kernels* k : builds()) {
            SCOPED_TRACE(std::string(k->name) + " " + row.name);
            // Seven values: one whole vector and a tail of three; the slot after them stays untouched.
            const double x[7] = {inf, -inf, nan, -nan, 0.5, -1e-300, 30};
            double y[8];
            y[7] = 42;
            (k->*row.kernel)(x, y, 7);
            EXPECT_EQ(y[0], 1.0);
            EXPECT_EQ(y[1], -1.0);
            EXPECT_TRUE(std::isnan(y[2]));
            EXPECT_TRUE(std::isnan(y[3]));
            EXPECT_NEAR(y[4], std::tanh(0.5), row.relative * std::tanh(0.5));
            EXPECT_EQ(y[5], -1e-300);
            EXPECT_EQ(y[6], 1.0);
            EXPECT_EQ(y[7], 42);
        }
    }
}

TEST(BankKernel, MatchesTheScalarRecurrenceForEveryGroupingAndLength)
{
    struct Row {
        int modes, n;
    };
    // Mode counts that leave every rest of groups of four after the fast build's passes of
    // five groups, alone or after full passes (a rest of one or two shares the last full
    // pass); lengths across the kernels' 512-sample chunk.
    const Row rows[] = {{0, 5},   {4, 1},    {8, 7},   {12, 512}, {16, 513},  {20, 77},  {24, 9},  {28, 33},
                        {36, 130}, {40, 300}, {44, 1100}, {48, 2}, {320, 96}, {1280, 64}};
    for (const Row& row : rows) {
        for (const Kernels* k : builds()) {
            SCOPED_TRACE(std::string(k->name) + " modes " + std::to_string(row.modes) + " n " + std::to_string(row.n));
            BankFixture want(row.modes, row.n), got(row.modes, row.n);
            // Whatever y held before is replaced.
            std::vector<double> yWant(static_cast<std::size_t>(row.n), 0.25), yGot(yWant);
            scalarBank(row.modes, row.n, want.x.data(), want.b0.data(), want.b2.data(), want.a1.data(),
                       want.a2.data(), want.z1.data(), want.z2.data(), yWant.data());
            k->bank(row.modes, row.n, got.x.data(), got.b0.data(), got.b2.data(), got.a1.data(), got.a2.data(),
                    got.z1.data(), got.z2.data(), yGot.data());
            const double scale = peak(yWant) + 1e-300;
            double worst = 0;
            for (int i = 0; i < row.n; ++i) worst = std::max(worst, std::fabs(yGot[i] - yWant[i]) / scale);
            EXPECT_LT(worst, 1e-12);
            // The state carries on where the scalar one does, so the next block continues it.
            for (int m = 0; m < row.modes; ++m) {
                EXPECT_NEAR(got.z1[m], want.z1[m], 1e-12 * scale);
                EXPECT_NEAR(got.z2[m], want.z2[m], 1e-12 * scale);
            }
        }
    }
}

TEST(LadderKernel, EveryLaneCountMatchesTheScalarLadder)
{
    constexpr double rate = 48000;
    // One run longer than the kernel's 512-sample pieces.
    const std::pair<int, int> runs[] = {{2, 1100}, {8, 300}, {16, 300}};
    for (const auto& [steps, n] : runs) {
        for (int lanes = 1; lanes <= kMaxLadderLanes; ++lanes) {
            std::vector<std::vector<double>> u(lanes), fc(lanes), res(lanes);
            for (int l = 0; l < lanes; ++l)
                for (int i = 0; i < n; ++i) {
                    u[l].push_back(0.8 * std::sin(0.05 * (l + 1) * i) + (i % 17 == 0 ? 1.5 : 0.0));
                    // Sweeps past the 0.45 x rate limit; one lane gets a bad cutoff.
                    fc[l].push_back(l == 5 && i % 50 == 0 ? (i % 100 ? -300.0 : std::nan(""))
                                                          : 40.0 * std::pow(1.03, (i + 13 * l) % 220));
                    res[l].push_back(0.3 * (l % 6) + 0.001 * i);
                }
            for (const Kernels* k : builds()) {
                SCOPED_TRACE(std::string(k->name) + " steps " + std::to_string(steps) + " lanes " + std::to_string(lanes));
                std::vector<ScalarLadder> want(lanes);
                std::vector<std::array<double, 4>> stages(lanes);
                std::vector<double> prev(lanes, 0.0);
                std::vector<std::vector<double>> outWant(lanes, std::vector<double>(n)), outGot = outWant;
                LadderJob job;
                job.lanes = lanes;
                job.n = n;
                job.steps = steps;
                job.rate = rate;
                for (int l = 0; l < lanes; ++l) {
                    // Start from a ringing state, so the state is read in, not assumed zero.
                    for (int s = 0; s < 4; ++s) want[l].st[s] = stages[l][s] = 0.1 * (s + 1) * (l % 2 ? -1 : 1);
                    want[l].prev = prev[l] = 0.2;
                    setLane(job, l, {stages[l].data(), &prev[l], 0.5 + 0.4 * l, u[l], fc[l], res[l], outGot[l]});
                    want[l].run(n, steps, rate, job.drive[l], u[l].data(), fc[l].data(), res[l].data(),
                                outWant[l].data());
                }
                k->ladder(job);
                for (int l = 0; l < lanes; ++l) {
                    ASSERT_TRUE(allFinite(outGot[l]));
                    const double scale = peak(outWant[l]);
                    ASSERT_GT(scale, 0.01);
                    double worst = 0;
                    for (int i = 0; i < n; ++i) worst = std::max(worst, std::fabs(outGot[l][i] - outWant[l][i]));
                    EXPECT_LT(worst, 1e-10 * scale) << "lane " << l;
                    for (int s = 0; s < 4; ++s) EXPECT_NEAR(stages[l][s], want[l].st[s], 1e-10) << "lane " << l;
                    EXPECT_EQ(prev[l], u[l][n - 1]);
                }
            }
        }
    }
}

// The engine runs a voice's ladder beside whichever voices share its oversampling, over whatever
// piece of a block is due: a voice must sound the same to the bit whatever its neighbours and
// however its samples are cut into calls.
TEST(LadderKernel, NeitherTheNeighbourLanesNorTheCutsBetweenCallsChangeABit)
{
    constexpr int n = 700;
    constexpr int lanes = kMaxLadderLanes;
    const int cuts[] = {1, 7, 300, 392}; // adds up to n
    std::vector<std::vector<double>> u(lanes), fc(lanes), res(lanes);
    for (int l = 0; l < lanes; ++l)
        for (int i = 0; i < n; ++i) {
            u[l].push_back(0.9 * std::sin(0.031 * (l + 2) * i));
            fc[l].push_back(60.0 * std::pow(1.02, (i + 29 * l) % 300)); // past the 0.45 x rate limit too
            res[l].push_back(0.1 * (l % 13));
        }
    for (int steps : {2, 16}) {
        for (const Kernels* k : builds()) {
            SCOPED_TRACE(std::string(k->name) + " steps " + std::to_string(steps));
            // All lanes in one call over the whole run.
            std::vector<std::array<double, 4>> stagesAll(lanes, {0.3, -0.2, 0.1, 0.05});
            std::vector<double> prevAll(lanes, 0.1);
            std::vector<std::vector<double>> outAll(lanes, std::vector<double>(n));
            LadderJob all;
            all.lanes = lanes;
            all.n = n;
            all.steps = steps;
            for (int l = 0; l < lanes; ++l) {
                setLane(all, l, {stagesAll[l].data(), &prevAll[l], 0.7 + 0.1 * l, u[l], fc[l], res[l], outAll[l]});
            }
            k->ladder(all);
            // Each lane on its own, the run cut into pieces.
            for (int l = 0; l < lanes; ++l) {
                std::array<double, 4> stages{0.3, -0.2, 0.1, 0.05};
                double prev = 0.1;
                std::vector<double> out(n);
                int at = 0;
                for (int len : cuts) {
                    LadderJob one;
                    one.lanes = 1;
                    one.n = len;
                    one.steps = steps;
                    setLane(one, 0, {stages.data(), &prev, all.drive[l], u[l], fc[l], res[l], out}, at);
                    k->ladder(one);
                    at += len;
                }
                ASSERT_EQ(at, n);
                EXPECT_TRUE(out == outAll[l]) << "lane " << l;
                EXPECT_TRUE(stages == stagesAll[l]) << "lane " << l;
                EXPECT_EQ(prev, prevAll[l]) << "lane " << l;
            }
        }
    }
}

namespace {

// Restores the kernels chosen at load whatever the test does.
struct BaselineForced {
    BaselineForced() { forceBaselineKernels(true); }
    ~BaselineForced() { forceBaselineKernels(false); }
};

} // namespace

TEST(KernelChoice, ForcingTheBaselineIsHonouredAndUndone)
{
    const Kernels* atLoad = &activeKernels();
    {
        BaselineForced forced;
        EXPECT_EQ(&activeKernels(), &baselineKernels());
    }
    EXPECT_EQ(&activeKernels(), atLoad);
    const char* env = std::getenv("QUILLIMORE_KERNELS");
    const bool baselineAsked = env != nullptr && std::string(env) == "baseline";
    if (baselineAsked) {
        EXPECT_EQ(atLoad, &baselineKernels());
    } else if (fastKernels() != nullptr) {
        EXPECT_EQ(atLoad, fastKernels());
    }
}

TEST(KernelChoice, FastAndBaselineEnginesAgreeWithin120dB)
{
    if (fastKernels() == nullptr) GTEST_SKIP() << "this processor runs the baseline build only";
    using namespace dsptest::reference;
    forceBaselineKernels(false);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        std::vector<Channel> fast, base;
        {
            BaselineForced forced;
            base = renderCase(c);
        }
        fast = renderCase(c);
        ASSERT_EQ(fast.size(), base.size());
        for (std::size_t k = 0; k < fast.size(); ++k) {
            double worst = 0;
            for (std::size_t i = 0; i < fast[k].kept.size(); ++i)
                worst = std::max(worst, std::fabs(static_cast<double>(fast[k].kept[i]) - base[k].kept[i]));
            EXPECT_LE(worst, 1e-6 * base[k].peak) << "channel " << k;
        }
    }
}

TEST(NormalDraws, AFirstDrawOfZeroIsDrawnAgainAsTheScalarGeneratorDoes)
{
    // SplitMix64 maps 0 to 0, so the state -k x golden makes draw k (from 1) exactly 0: as a
    // pair's first draw it must be drawn again, which shifts every later pair; as a second draw
    // it is an angle of 0 and stays.
    constexpr uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    struct Row {
        uint64_t draw;
        int n;
    };
    const Row rows[] = {{1, 512}, {11, 64}, {401, 512}, {2, 9}, {30, 64}, {5, 3}};
    for (const Kernels* k : builds()) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(k->name) + " zero at draw " + std::to_string(row.draw) + " n " + std::to_string(row.n));
            forceBaselineKernels(k == &baselineKernels());
            Rng scalar{0 - row.draw * kGolden, false, 0.0};
            Rng batch = scalar;
            std::vector<double> got(static_cast<std::size_t>(row.n));
            drawNormals(batch, got.data(), row.n);
            for (int i = 0; i < row.n; ++i) {
                const double want = scalar.normal();
                ASSERT_NEAR(got[static_cast<std::size_t>(i)], want, 1e-15 * std::max(1.0, std::fabs(want))) << i;
            }
            EXPECT_EQ(batch.state, scalar.state);
            EXPECT_EQ(batch.hasSpare, scalar.hasSpare);
            forceBaselineKernels(false);
        }
    }
}

TEST(NormalDraws, MatchTheScalarGeneratorValueForValueAndLeaveItsState)
{
    // Odd and even counts, with and without a cached spare, up to a whole block; each build.
    for (const Kernels* k : builds()) {
        for (int n : {1, 2, 3, 7, 64, 511, 512}) {
            for (bool spareFirst : {false, true}) {
                SCOPED_TRACE(std::string(k->name) + " n " + std::to_string(n) + (spareFirst ? " spare" : ""));
                const bool baselineAsked = k == &baselineKernels();
                forceBaselineKernels(baselineAsked);
                Rng scalar{12345, false, 0.0};
                if (spareFirst) scalar.normal();
                Rng batch = scalar;
                std::vector<double> got(static_cast<std::size_t>(n));
                drawNormals(batch, got.data(), n);
                for (int i = 0; i < n; ++i) {
                    const double want = scalar.normal();
                    ASSERT_NEAR(got[static_cast<std::size_t>(i)], want, 1e-15 * std::max(1.0, std::fabs(want))) << i;
                }
                EXPECT_EQ(batch.state, scalar.state);
                EXPECT_EQ(batch.hasSpare, scalar.hasSpare);
                if (scalar.hasSpare) {
                    EXPECT_NEAR(batch.spare, scalar.spare, 1e-15 * std::max(1.0, std::fabs(scalar.spare)));
                }
                forceBaselineKernels(false);
            }
        }
    }
}
