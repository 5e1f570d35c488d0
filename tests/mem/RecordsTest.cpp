// The shared records: text fields and the value check.
#include "mem/FixedText.h"
#include "mem/InstancePayload.h"
#include "mem/MemoryState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace qm = quillimore::mem;

// Each case writes a run of 'x' into fields of 40, 48 and 64 bytes and expects at most size minus
// one bytes back, so the last byte always stays free for the terminator.
TEST(FixedText, CutsByteWiseAtTheFieldSizeLessOne)
{
    char name40[40];
    char label48[48];
    char preset64[64];
    struct Case {
        size_t length;
        size_t kept40, kept48, kept64;
    };
    // Rows read length, then kept in 40, 48 and 64. For example, 48 bytes of text keep 39, 47 and
    // 48, and 100 bytes keep 39, 47 and 63.
    const Case cases[] = {{0, 0, 0, 0}, {10, 10, 10, 10}, {39, 39, 39, 39}, {40, 39, 40, 40},
                          {47, 39, 47, 47}, {48, 39, 47, 48}, {63, 39, 47, 63}, {100, 39, 47, 63}};
    for (const Case& c : cases) {
        const std::string text(c.length, 'x');
        qm::setFixedText(name40, text);
        qm::setFixedText(label48, text);
        qm::setFixedText(preset64, text);
        EXPECT_EQ(qm::fixedText(name40).size(), c.kept40) << c.length;
        EXPECT_EQ(qm::fixedText(label48).size(), c.kept48) << c.length;
        EXPECT_EQ(qm::fixedText(preset64).size(), c.kept64) << c.length;
        // Even after a 100-byte write, the final byte of the 40-byte field must still be the
        // terminator.
        EXPECT_EQ(name40[39], '\0');
    }
}

TEST(FixedText, ClearsStaleBytesAndNeverReadsPastAnUnterminatedField)
{
    char field[8];
    qm::setFixedText(field, "abcdefg");
    // The shorter write must zero every byte after "ab", so nothing from "abcdefg" lingers behind
    // the new terminator.
    qm::setFixedText(field, "ab");
    for (int i = 2; i < 8; ++i)
        EXPECT_EQ(field[i], '\0');
    // With no terminator anywhere, fixedText is expected to stop at the field's end and return all
    // 8 bytes.
    for (char& c : field)
        c = 'z';
    EXPECT_EQ(qm::fixedText(field), "zzzzzzzz");
}

TEST(NameRecord, AFortyByteNameLosesItsLastByte)
{
    quillimore::memfmt::MemoryNameV3 name;
    for (char& c : name.name)
        c = 'n';
    // The 40 'n' bytes have no room left for a terminator, so terminateName must give up the last
    // one, leaving 39.
    qm::terminateName(name);
    EXPECT_EQ(qm::fixedText(name.name), std::string(39, 'n'));
}

TEST(DefaultState, IsZeroSaveItsThreeSettings)
{
    const qm::MemoryState s = qm::defaultState();
    EXPECT_EQ(s.forgetDays, 7.0);
    EXPECT_EQ(s.engravePct, 120.0);
    EXPECT_EQ(s.rate, 1.0);
    EXPECT_EQ(s.updatedAt, 0u);
    for (double v : s.trace)
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(s.name.name[0], '\0');
}

TEST(SanitizeState, ClampsEveryValueThatCanSpoil)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double in;
        double out;
    };
    // Each pair is input then expected output. NaN, both infinities and negatives become 0,
    // anything above 20 is cut to 20 (25 gives 20), and values in range stay.
    const Case inks[] = {{nan, 0}, {-3, 0}, {25, 20}, {7, 7}, {inf, 0}, {-inf, 0}, {20, 20}, {0, 0}};
    qm::MemoryState s = qm::defaultState();
    for (size_t i = 0; i < std::size(inks); ++i) {
        s.trace[i] = inks[i].in;
        // The same values go into the trace and into the cart weights as floats, so both arrays
        // are checked against one table.
        s.cart.weight[i] = static_cast<float>(inks[i].in);
    }
    s.forgetDays = inf;
    // Both fields get infinity but are expected back differently: forgetDays as 0, engravePct as
    // -1.
    s.engravePct = inf;
    s.yours.yours[0] = -5;
    s.yours.yours[1] = -1;
    s.rate = 0.5;
    s.cart.hourStamp[3] = 77;
    s.updatedAt = 1234;
    qm::sanitizeState(s);
    for (size_t i = 0; i < std::size(inks); ++i) {
        EXPECT_EQ(s.trace[i], inks[i].out) << i;
        EXPECT_EQ(s.cart.weight[i], static_cast<float>(inks[i].out)) << i;
    }
    EXPECT_EQ(s.forgetDays, 0.0);
    EXPECT_EQ(s.engravePct, -1.0);
    EXPECT_EQ(s.yours.yours[0], -5.0); // carried, never checked
    EXPECT_EQ(s.yours.yours[1], 0.0);
    // A rate of 0.5 comes back as 1, while the table below keeps 100.
    EXPECT_EQ(s.rate, 1.0);
    // The hour stamp and update time pass through untouched.
    EXPECT_EQ(s.cart.hourStamp[3], 77u);
    EXPECT_EQ(s.updatedAt, 1234u);

    const struct {
        double rate, yours1, expectedRate, expectedYours1;
    } more[] = {{nan, nan, 1, 0}, {100, 5, 100, 5}, {1, inf, 1, 0}, {-inf, 0, 1, 0}};
    for (const auto& c : more) {
        qm::MemoryState t = qm::defaultState();
        t.rate = c.rate;
        t.yours.yours[1] = c.yours1;
        qm::sanitizeState(t);
        EXPECT_EQ(t.rate, c.expectedRate);
        EXPECT_EQ(t.yours.yours[1], c.expectedYours1);
    }
}
