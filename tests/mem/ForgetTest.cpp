// Wall-clock forgetting.
#include "mem/WallClockForget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qm = quillimore::mem;

// Each case gives the forget time, the elapsed wall-clock seconds and the rate, and the expected
// fade factor. For example, 16 h 48 min is 60480 s, and at rate 10 that counts as 604800 s, which
// is 7 days. The cases also show that a rate below 1 counts as 1, and that a clock that did not
// move forward or went back leaves the values as they are. A Forget value of zero, below zero or
// NaN does the same.
TEST(WallClockForget, FadesTraceAndCartByTheElapsedTimeAtTheMemorysSpeed)
{
    // The factor expected when the elapsed time, times the rate, equals exactly forgetDays.
    const double e1 = std::exp(-1.0);
    const uint64_t t0 = 1'700'000'000;
    struct Case {
        const char* what;
        double forgetDays;
        uint64_t last, now;
        double rate;
        double factor;
    };
    const Case cases[] = {
        {"7 days at rate 1", 7, t0, t0 + 7 * 86400, 1, e1},
        {"16 h 48 min at rate 10", 7, t0, t0 + 16 * 3600 + 48 * 60, 10, e1},
        {"rate 0.5 counts as 1", 7, t0, t0 + 7 * 86400, 0.5, e1},
        {"now equals last", 7, t0, t0, 1, 1},
        {"clock went back", 7, t0, t0 - 100, 1, 1},
        {"Forget 0", 0, t0, t0 + 86400, 1, 1},
        {"Forget negative", -3, t0, t0 + 86400, 1, 1},
        {"Forget NaN", std::nan(""), t0, t0 + 86400, 1, 1},
    };
    for (const Case& c : cases) {
        qm::MemoryFileBodyV1 body{};
        quillimore::memfmt::MemoryCartV1 cart{};
        body.forgetDays = c.forgetDays;
        body.engravePct = 120;
        body.trace[3] = 10;
        body.trace[39] = 20;
        cart.weight[5] = 4;
        cart.hourStamp[5] = 99;
        qm::applyWallClockForget(body, cart, c.last, c.now, c.rate);
        EXPECT_NEAR(body.trace[3], 10 * c.factor, 1e-9) << c.what;
        EXPECT_NEAR(body.trace[39], 20 * c.factor, 1e-9) << c.what;
        // The tolerance is looser here because cart weights are floats, while trace values are
        // doubles.
        EXPECT_NEAR(cart.weight[5], 4 * c.factor, 1e-6) << c.what;
        // Only values fade: the hour stamp and engravePct must come through unchanged.
        EXPECT_EQ(cart.hourStamp[5], 99u) << c.what;
        EXPECT_EQ(body.engravePct, 120) << c.what;
    }
}

// One second of a 7-day forget barely fades anything, yet the results are exact. So values above
// 20 end at 20, and values below 0 end at 0, for both the trace and the cart.
TEST(WallClockForget, ClampsValuesThatWereOutOfRange)
{
    qm::MemoryFileBodyV1 body{};
    quillimore::memfmt::MemoryCartV1 cart{};
    body.forgetDays = 7;
    body.trace[0] = 50;
    body.trace[1] = -2;
    cart.weight[0] = 40;
    qm::applyWallClockForget(body, cart, 0, 1, 1);
    EXPECT_EQ(body.trace[0], 20);
    EXPECT_EQ(body.trace[1], 0);
    EXPECT_EQ(cart.weight[0], 20.0f);
}
