// Engraving, replacing and flushing the shared memory.
#include "mem/FixedText.h"
#include "mem/MachineMemory.h"
#include "mem/MemoryFile.h"
#include "platform/Folders.h"
#include "platform/Report.h"
#include "tests/support/RegionFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <numeric>

namespace qm = quillimore::mem;
namespace qd = quillimore::dsp;
using quillimore::testing::RegionFixture;

namespace {

// One fixed wall-clock second for the fixture and most events, so no time passes between engraving
// and reading back.
constexpr uint64_t kNow = 1'765'000'000;

std::vector<double> stringPitchClasses() { return qd::bodyPic(qd::etendre(qd::bodies()[0].ratios, qd::kModeCount)); }

// Sum over all modes; it grows by an event's whole ink when pitch classes are given.
double traceSum(const qm::MemoryState& s) { return std::accumulate(std::begin(s.trace), std::end(s.trace), 0.0); }

} // namespace

// An open handle on an empty memory with Engrave 100 %, all at the same wall-clock second, so
// no forgetting blurs the figures.
class Engrave : public RegionFixture {
protected:
    // Tests that need a fresh memory for each case call this again. Each call makes a new handle,
    // opens it and resets the state to defaults with Engrave 100 %, carrying over only the stored
    // rate.
    void SetUp() override
    {
        h = makeHandle();
        ASSERT_TRUE(h->open(kNow));
        ASSERT_TRUE(h->withMachine(kNow, [](qm::MemoryState& s) {
            const double rate = s.rate;
            s = qm::defaultState();
            s.engravePct = 100;
            s.rate = rate;
        }));
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function
    // that returns a value.
    qm::MemoryState state()
    {
        qm::MemoryState s;
        EXPECT_TRUE(h->readMemory(s));
        return s;
    }
    void setRate(double rate)
    {
        ASSERT_TRUE(h->withMachine(kNow, [rate](qm::MemoryState& s) { s.rate = rate; }));
    }
    std::unique_ptr<qm::MachineMemory> h;
};

// An InkEvent here is {interval, weight, previous note, played seconds}. At Engrave 100 %, weight
// 1 gives ink 0.6. That ink goes to the trace and to the cell at row 60 % 12 = 0, column 7.
TEST_F(Engrave, OneEventAddsItsInkToTheModesAndToOneCartCell)
{
    const auto pcs = stringPitchClasses();
    const qd::InkEvent e{7.0, 1.0, 60, 0.5};
    ASSERT_TRUE(h->engrave(&e, 1, pcs, kNow));
    const qm::MemoryState s = state();
    EXPECT_NEAR(traceSum(s), 0.6, 1e-12);
    EXPECT_EQ(s.trace[0], 0.0);
    EXPECT_GT(s.trace[2], 0.05); // ratio 3: pitch class 7.02
    EXPECT_LT(s.trace[1], 1e-9); // ratio 2: pitch class 0, far from a fifth
    EXPECT_NEAR(s.cart.weight[12 * 0 + 7], 0.6f, 1e-6);
    EXPECT_EQ(s.cart.hourStamp[7], kNow / 3600);
    EXPECT_EQ(s.yours.yours[1], 0.5);
    EXPECT_EQ(s.updatedAt, kNow);
}

// Worked cases: -6.5 becomes -7, which is 5 mod 12, and 6.5 becomes 7, so halves round away from
// zero. A previous note of -1 lands in row 11, and 25 folds to column 1.
TEST_F(Engrave, TheCellIsThePreviousPitchClassAndTheRoundedIntervalClass)
{
    const struct {
        double interval;
        int prevNote;
        int row, column;
    } cases[] = {{-5, 60, 0, 7}, {-6.5, 60, 0, 5}, {6.5, 60, 0, 7}, {7, 61, 1, 7},
                 {0, 59, 11, 0}, {-12, -1, 11, 0}, {25, 72, 0, 1}};
    const auto pcs = stringPitchClasses();
    for (const auto& c : cases) {
        const qm::MemoryState before = state();
        const qd::InkEvent e{c.interval, 1.0, c.prevNote, 0};
        ASSERT_TRUE(h->engrave(&e, 1, pcs, kNow));
        const qm::MemoryState after = state();
        // Cases build on each other's memory, so only each cell's change is compared.
        for (int cell = 0; cell < 144; ++cell) {
            const float added = after.cart.weight[cell] - before.cart.weight[cell];
            if (cell == 12 * c.row + c.column) {
                EXPECT_NEAR(added, 0.6f, 1e-5) << c.interval << " from " << c.prevNote;
            } else {
                EXPECT_EQ(added, 0.0f) << c.interval << " cell " << cell;
            }
        }
    }
}

// The modes take the interval folded into one octave without rounding, so -5 and 19 give 7 and
// -6.5 gives 5.5. The cart column uses the rounded value instead.
TEST_F(Engrave, AnIntervalWearsTheModesOfItsPitchClass)
{
    // A downward fourth is a fifth's pitch class; a quarter-tone interval keeps its fraction.
    const struct {
        double interval;
        double pitchClass;
    } cases[] = {{-5, 7}, {-6.5, 5.5}, {6.5, 6.5}, {-12, 0}, {19, 7}};
    const auto pcs = stringPitchClasses();
    for (const auto& c : cases) {
        // Fresh memory before each run, so a and b each hold one event on an empty trace.
        SetUp();
        const qd::InkEvent played{c.interval, 1.0, 60, 0};
        ASSERT_TRUE(h->engrave(&played, 1, pcs, kNow));
        const qm::MemoryState a = state();
        SetUp();
        const qd::InkEvent reference{c.pitchClass, 1.0, 60, 0};
        ASSERT_TRUE(h->engrave(&reference, 1, pcs, kNow));
        const qm::MemoryState b = state();
        for (int m = 0; m < qd::kModeCount; ++m)
            EXPECT_NEAR(a.trace[m], b.trace[m], 1e-12) << c.interval << " mode " << m;
        EXPECT_GT(traceSum(a), 0.5) << c.interval;
    }
}

// Played seconds add seconds times the memory's rate to yours[1], and negative seconds add
// nothing. For example, 2 s at rate 10 add 20.
TEST_F(Engrave, PlayedSecondsCountAtTheMemorysSpeed)
{
    const double pcs[] = {0, 7};
    const qd::InkEvent negative{7, 1, 60, -3};
    ASSERT_TRUE(h->engrave(&negative, 1, pcs, kNow));
    EXPECT_EQ(state().yours.yours[1], 0.0);
    setRate(10);
    const qd::InkEvent two{7, 1, 60, 2};
    ASSERT_TRUE(h->engrave(&two, 1, pcs, kNow));
    EXPECT_EQ(state().yours.yours[1], 20.0);
}

// Mode 1 would reach 25 from its 20. The whole trace is then scaled by the one factor that brings
// the largest mode to exactly 20, which keeps the ratios between modes.
TEST_F(Engrave, ATraceAboveTwentyIsScaledAsAWhole)
{
    // Two modes: the kernel puts all the ink on mode 1 (pitch class 7).
    ASSERT_TRUE(h->withMachine(kNow, [](qm::MemoryState& s) {
        s.trace[1] = 20;
        s.trace[2] = 10;
        s.engravePct = 5.0 / (2 * 0.6) * 100; // ink 5 for a weight of 2
    }));
    const double pcs[] = {0, 7};
    const qd::InkEvent e{7, 2, 60, 0};
    ASSERT_TRUE(h->engrave(&e, 1, pcs, kNow));
    const qm::MemoryState s = state();
    EXPECT_NEAR(s.trace[1], 20.0, 1e-9);
    EXPECT_NEAR(s.trace[2], 8.0, 1e-9); // 25 -> 20: everything times 0.8
}

// An empty span of pitch classes leaves the trace alone. The cell's 19.9 plus ink 0.5 is clamped
// to 20, yet its stamp still moves from 5 to the hour two hours later.
TEST_F(Engrave, ACartCellStopsAtTwentyButTakesTheHourStamp)
{
    ASSERT_TRUE(h->withMachine(kNow, [](qm::MemoryState& s) {
        s.cart.weight[7] = 19.9f;
        s.cart.hourStamp[7] = 5;
    }));
    const qd::InkEvent e{7, 0.5 / 0.6, 60, 0}; // ink 0.5
    ASSERT_TRUE(h->engrave(&e, 1, std::span<const double>{}, kNow + 7200));
    const qm::MemoryState s = state();
    EXPECT_EQ(s.cart.weight[7], 20.0f);
    EXPECT_EQ(s.cart.hourStamp[7], (kNow + 7200) / 3600);
}

// Interval 4 from note 60 lands in row 0, column 4.
TEST_F(Engrave, WithoutPitchClassesOnlyTheCartAndTheCountersChange)
{
    ASSERT_TRUE(h->withMachine(kNow, [](qm::MemoryState& s) { s.trace[3] = 2; }));
    const qd::InkEvent e{4, 1, 60, 1.5};
    ASSERT_TRUE(h->engrave(&e, 1, {}, kNow));
    const qm::MemoryState s = state();
    EXPECT_EQ(traceSum(s), 2.0);
    EXPECT_GT(s.cart.weight[4], 0.0f);
    EXPECT_EQ(s.yours.yours[1], 1.5);
}

// Each case is seven days of the memory's own time, elapsed seconds times rate: 604800, 10 * 60480
// and 100 * 6048. With Forget at its default 7 days, trace and cart both fall by exp(-1). The call
// still counts as one revision and marks the memory dirty.
TEST_F(Engrave, NoEventsStillForgetsStampsAndCounts)
{
    // Forgetting runs at the stored memory's own speed, from its own last change.
    const struct {
        double rate;
        uint64_t elapsed;
    } cases[] = {{1, 7 * 86400}, {10, 16 * 3600 + 48 * 60}, {100, 7 * 864}};
    for (const auto& c : cases) {
        SetUp();
        setRate(c.rate);
        ASSERT_TRUE(h->withMachine(kNow, [](qm::MemoryState& s) {
            s.trace[3] = 10;
            s.cart.weight[20] = 5;
        }));
        const uint64_t revision = h->revision();
        ASSERT_TRUE(h->engrave(nullptr, 0, {}, kNow + c.elapsed));
        const qm::MemoryState s = state();
        EXPECT_NEAR(s.trace[3], 10 * std::exp(-1.0), 1e-9) << c.rate;
        EXPECT_NEAR(s.cart.weight[20], 5 * std::exp(-1.0), 1e-6) << c.rate;
        EXPECT_EQ(s.rate, c.rate);
        EXPECT_EQ(s.updatedAt, kNow + c.elapsed);
        EXPECT_EQ(h->revision(), revision + 1);
        EXPECT_TRUE(h->dirty());
    }
}

// Events with NaN in interval, weight or seconds are dropped whole, and the call still succeeds.
// Only the last event's ink 0.6 and its 1 s remain.
TEST_F(Engrave, AnEventWithNonFiniteValuesIsSkipped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const qd::InkEvent events[] = {{nan, 1, 60, 0}, {7, nan, 60, 0}, {7, 1, 60, nan}, {7, 1, 60, 1}};
    ASSERT_TRUE(h->engrave(events, 4, stringPitchClasses(), kNow));
    const qm::MemoryState s = state();
    EXPECT_NEAR(traceSum(s), 0.6, 1e-12);
    EXPECT_EQ(s.yours.yours[1], 1.0);
}

// Invalid settings (Forget 0, Engrave -1) keep the live values, and the live rate stays even
// against 100. updatedAt becomes the replace time, a NaN trace mode is stored as 0, and finite
// modes and the name come through.
TEST_F(Engrave, ReplacingKeepsTheLiveSettingsWhereTheNewOnesAreNotValid)
{
    setRate(10);
    qm::MemoryState next = qm::defaultState();
    next.forgetDays = 0;
    next.engravePct = -1;
    next.rate = 100;
    next.updatedAt = 5;
    next.trace[4] = std::numeric_limits<double>::quiet_NaN();
    next.trace[5] = 3;
    qm::setFixedText(next.name.name, "Loaded");
    ASSERT_TRUE(h->replaceMemory(next, kNow + 1));
    qm::MemoryState s = state();
    EXPECT_EQ(s.forgetDays, 7.0);
    EXPECT_EQ(s.engravePct, 100.0);
    EXPECT_EQ(s.rate, 10.0);
    EXPECT_EQ(s.updatedAt, kNow + 1);
    EXPECT_EQ(s.trace[4], 0.0);
    EXPECT_EQ(s.trace[5], 3.0);
    EXPECT_EQ(qm::fixedText(s.name.name), "Loaded");

    // A valid Forget of 30 is taken while the infinite Engrave beside it is refused, so each
    // setting is checked on its own.
    next.forgetDays = 30;
    next.engravePct = std::numeric_limits<double>::infinity();
    ASSERT_TRUE(h->replaceMemory(next, kNow + 2));
    s = state();
    EXPECT_EQ(s.forgetDays, 30.0);
    EXPECT_EQ(s.engravePct, 100.0);
}

// After releaseSlot, and for a handle that was never opened, reading and writing both report
// failure.
TEST_F(Engrave, AClosedHandleNeitherReadsNorWrites)
{
    h->releaseSlot();
    qm::MemoryState s;
    EXPECT_FALSE(h->readMemory(s));
    EXPECT_FALSE(h->engrave(nullptr, 0, {}, kNow));
    qm::MachineMemory never(store.path(), regionName + ".never");
    EXPECT_FALSE(never.readMemory(s));
    EXPECT_FALSE(never.replaceMemory(qm::defaultState(), kNow));
}

// written tells whether a flush left a file at the live path. forgetFile removes that file so the
// next flush's write can be seen.
class Flush : public Engrave {
protected:
    bool written() { return quillimore::platform::pathExists(livePath()); }
    void forgetFile() { std::remove(livePath().c_str()); }
};

// From a flush at kNow, an unforced flush of a dirty memory is skipped 14 s later and written 15 s
// later. A forced flush writes 1 s after that, and an unforced one at no elapsed time is skipped.
TEST_F(Flush, WritesOnlyAChangedMemoryAndAtMostEvery14Seconds)
{
    // SetUp's write made the memory dirty; the first flush after it goes at once.
    h->flush(kNow, false);
    ASSERT_TRUE(written());
    EXPECT_FALSE(h->dirty());
    EXPECT_EQ(h->lastFlush(), kNow);

    forgetFile();
    h->flush(kNow + 100, false); // clean: nothing to write
    EXPECT_FALSE(written());

    const struct {
        uint64_t after;
        bool force;
        bool writes;
    } cases[] = {{14, false, false}, {15, false, true}, {1, true, true}, {0, false, false}};
    // last advances only when a case writes, so each interval is measured from the most recent
    // real write.
    uint64_t last = kNow;
    for (const auto& c : cases) {
        ASSERT_TRUE(h->engrave(nullptr, 0, {}, last + c.after));
        forgetFile();
        h->flush(last + c.after, c.force);
        EXPECT_EQ(written(), c.writes) << c.after << (c.force ? " forced" : "");
        EXPECT_EQ(h->dirty(), !c.writes);
        if (c.writes)
            last += c.after;
    }
    // A clock that went back flushes at once.
    ASSERT_TRUE(h->engrave(nullptr, 0, {}, last));
    h->flush(last - 1000, false);
    EXPECT_FALSE(h->dirty());
}

TEST_F(Flush, WritesTheLiveMemoryAsTheFileFormat)
{
    // withMachine at kNow + 3 makes the memory dirty, and the forced flush writes it.
    // loadMemoryFile must read every part back, with savedAt equal to the flush time.
    ASSERT_TRUE(h->withMachine(kNow + 3, [](qm::MemoryState& s) {
        s.trace[9] = 4.5;
        s.yours.yours[0] = 2;
        s.yours.yours[1] = 77;
        qm::setFixedText(s.name.name, "Evening");
    }));
    h->flush(kNow + 3, true);
    quillimore::memfmt::MemoryFileHeader header{};
    qm::MemoryFileBodyV1 body{};
    quillimore::memfmt::MemoryCartV1 cart{};
    quillimore::memfmt::MemoryNameV3 name{};
    quillimore::memfmt::MemoryYours yours{};
    ASSERT_TRUE(qm::loadMemoryFile(livePath(), header, body, cart, &name, &yours));
    EXPECT_EQ(header.savedAt, kNow + 3);
    EXPECT_EQ(body.trace[9], 4.5);
    EXPECT_EQ(body.engravePct, 100.0);
    EXPECT_EQ(qm::fixedText(name.name), "Evening");
    EXPECT_EQ(yours.yours[0], 2.0);
    EXPECT_EQ(yours.yours[1], 77.0);
}

namespace {

// Messages received through the report sink, cleared whenever a HeardReports is made.
std::vector<std::string> gHeard;
void collect(quillimore::platform::Severity, const char* message) { gHeard.emplace_back(message); }

// Collects what is reported while it lives, instead of standard error.
struct HeardReports {
    // The destructor passes nullptr to setReportSink, so reports made after the test no longer go
    // to collect.
    HeardReports()
    {
        gHeard.clear();
        quillimore::platform::setReportSink(&collect);
    }
    ~HeardReports() { quillimore::platform::setReportSink(nullptr); }
    const std::vector<std::string>& messages() const { return gHeard; }
};

} // namespace

// A forced flush over an unreadable file keeps that file under a name with an .unreadable- suffix
// and writes a fresh memory file in its place, leaving two files. It reports once where the old
// file went, and the fresh file loads.
TEST_F(Flush, NeverWritesOverAMemoryBinItCannotReadAndSaysWhereItWent)
{
    // Another program (or a newer version of this one) left a file this build cannot read.
    std::ofstream(livePath()) << "VAQM but not really";
    HeardReports heard;
    h->flush(kNow, true);
    EXPECT_FALSE(h->dirty());
    const auto names = quillimore::platform::listFiles(store.path());
    EXPECT_EQ(names.size(), 2u);
    ASSERT_EQ(heard.messages().size(), 1u);
    EXPECT_NE(heard.messages()[0].find(livePath() + " could not be read as a memory file; it was kept as " +
                                       livePath() + ".unreadable-"),
              std::string::npos)
        << heard.messages()[0];
    quillimore::memfmt::MemoryFileHeader header{};
    qm::MemoryFileBodyV1 body{};
    quillimore::memfmt::MemoryCartV1 cart{};
    EXPECT_TRUE(qm::loadMemoryFile(livePath(), header, body, cart, nullptr, nullptr));
}

// At one instant nothing forgets. Engrave 200 % with 400 varied intervals, weights and previous
// notes pushes the trace over 20 again and again, and every mode is checked after each event.
TEST_F(Engrave, AScaledTraceNeverExceedsTwentyEvenByRounding)
{
    // Scaling the largest value v by 20 / v can round to one ulp above 20; many different
    // overflows make sure some of them would.
    setRate(100);
    ASSERT_TRUE(h->withMachine(kNow, [](qm::MemoryState& s) { s.engravePct = 200; }));
    const auto pcs = stringPitchClasses();
    for (int i = 0; i < 400; ++i) {
        const qd::InkEvent e{static_cast<double>(1 + i % 11), 0.05 + 0.0137 * (i % 97), 60 + i % 12, 0};
        ASSERT_TRUE(h->engrave(&e, 1, pcs, kNow));
        const qm::MemoryState s = state();
        for (int m = 0; m < qd::kModeCount; ++m)
            ASSERT_LE(s.trace[m], 20.0) << "event " << i << " mode " << m;
    }
}

// other is given a path that is a file, so every save fails. Five failed forced flushes leave it
// dirty and report only once.
TEST_F(Flush, AMemoryThatCannotBeSavedIsReportedOnceAndAgainAfterItWasSavedOnce)
{
    // A file where the data folder should be: every save fails, on every idle tick.
    const std::string blocked = store / "blocked";
    std::ofstream(blocked) << "not a folder";
    qm::MachineMemory other(blocked, regionName);
    ASSERT_TRUE(other.open(kNow));
    HeardReports heard;
    ASSERT_TRUE(other.engrave(nullptr, 0, {}, kNow));
    for (int tick = 0; tick < 5; ++tick)
        other.flush(kNow + tick, true);
    EXPECT_TRUE(other.dirty()) << "kept for the next try";
    ASSERT_EQ(heard.messages().size(), 1u);
    EXPECT_EQ(heard.messages()[0],
              "Quillimore: the memory cannot be saved to " + blocked + "/memory.bin: Not a directory");

    // With the file gone the next flush saves and reports nothing. That save leaves a folder at
    // blocked, which is why remove_all is used below.
    std::remove(blocked.c_str());
    other.flush(kNow + 10, true);
    EXPECT_FALSE(other.dirty());
    EXPECT_EQ(heard.messages().size(), 1u) << "a success says nothing";

    std::filesystem::remove_all(blocked);
    std::ofstream(blocked) << "not a folder again";
    // A new failure after a success is reported again, but only once for the two failing flushes.
    ASSERT_TRUE(other.engrave(nullptr, 0, {}, kNow + 20));
    other.flush(kNow + 20, true);
    other.flush(kNow + 21, true);
    EXPECT_EQ(heard.messages().size(), 2u) << "failing anew is news";
    other.releaseSlot();
}
