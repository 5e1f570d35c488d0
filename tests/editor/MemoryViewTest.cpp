// The editor's view of the shared memory: cart ages and rows, statuses, chips, snapshot and the
// partials preview, read from a real region of the test's own, hostile values included.
#include "editor/MemoryView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dsp/Body.h"
#include "tests/support/RegionFixture.h"

namespace {

namespace mem = quillimore::mem;
namespace dsp = quillimore::dsp;
using qlui::PanelState;

// 1'800'000'000 / 3600 = 500000 whole hours. This is the unit the cart's hourStamp uses.
constexpr uint64_t kNow = 1'800'000'000;  // a fixed wall clock, whole seconds
constexpr uint32_t kHours = kNow / 3600;

class MemoryViewTest : public quillimore::testing::RegionFixture {
protected:
    // Every fixture test starts from a region opened at kNow. The ASSERT stops the test if opening
    // fails.
    void SetUp() override {
        machine = makeHandle();
        ASSERT_TRUE(machine->open(kNow));
    }
    // The box written as another instance would, values unchecked.
    void publish(const mem::MemoryState& s) { machine->region()->memory.store(s); }
    // Reads through the editor's validating read. The EXPECT records a failure but still returns
    // s, so the test goes on.
    mem::MemoryState readBack() {
        mem::MemoryState s;
        EXPECT_TRUE(qlui::readCheckedMemory(*machine, s));
        return s;
    }
    std::unique_ptr<mem::MachineMemory> machine;
};

// Looks up a body by name and returns -1 when it is absent. Callers that need the body ASSERT the
// index is not negative.
int bodyIndex(const char* name) {
    for (size_t i = 0; i < dsp::bodies().size(); ++i)
        if (std::string(dsp::bodies()[i].name) == name) return static_cast<int>(i);
    return -1;
}

// Cells are indexed row * 12 + column, so 12 + 2 is row 1, column 2, and 24 is row 2, column 0.
TEST_F(MemoryViewTest, CartAgesCountOnlyWeightedCellsForTheirRow) {
    mem::MemoryState s = mem::defaultState();
    s.updatedAt = kNow;
    s.cart.weight[0] = 3.f;  // row 0: two days old
    s.cart.hourStamp[0] = kHours - 48;
    s.cart.weight[1] = 0.f;  // stamped but empty: its age shows, it counts for nothing
    s.cart.hourStamp[1] = kHours;
    s.cart.weight[12 + 2] = 1.f;  // row 1: weighted, never stamped
    s.cart.hourStamp[12 + 2] = 0;
    s.cart.weight[24] = 2.f;  // row 2: stamped ahead of this clock
    s.cart.hourStamp[24] = kHours + 5;
    publish(s);

    PanelState st;
    // Age in days is hours elapsed / 24: 48 hours gives 2.0. A stamp of 0 reads as 999 (never). A
    // stamp ahead of the clock reads as 0. Unweighted cells such as [5][5] also read as 999.
    qlui::cartView(readBack(), kNow, 0, st);
    EXPECT_FLOAT_EQ(st.cartAgeDays[0][0], 2.f);
    EXPECT_FLOAT_EQ(st.cartAgeDays[0][1], 0.f);
    EXPECT_FLOAT_EQ(st.cartAgeDays[1][2], 999.f);
    EXPECT_FLOAT_EQ(st.cartAgeDays[2][0], 0.f);
    EXPECT_FLOAT_EQ(st.cartAgeDays[5][5], 999.f);
    // Intensity is tanh of the row's weight sum / 3: row 0 sums to 3 and gives tanh(1), row 1
    // holds 1 and gives tanh(1/3). The row's minimum age counts only weighted cells, so row 0
    // reports 2 days even though its empty cell 1 is 0 days old.
    EXPECT_FLOAT_EQ(st.rowIntensity[0], std::tanh(1.f));
    EXPECT_FLOAT_EQ(st.rowMinAgeDays[0], 2.f);
    EXPECT_FLOAT_EQ(st.rowIntensity[1], std::tanh(1.f / 3.f));
    EXPECT_FLOAT_EQ(st.rowMinAgeDays[1], 999.f);
    EXPECT_FLOAT_EQ(st.rowMinAgeDays[2], 0.f);
    EXPECT_FLOAT_EQ(st.rowIntensity[3], 0.f);
    EXPECT_FLOAT_EQ(st.rowMinAgeDays[3], 999.f);
    EXPECT_FALSE(st.nothingCarved);
}

// The third argument being nonzero is enough to clear nothingCarved, even though the cart is still
// empty.
TEST_F(MemoryViewTest, AnEmptyMemoryIsNothingCarvedUntilANoteIsPlayed) {
    publish(mem::defaultState());
    PanelState st;
    qlui::cartView(readBack(), kNow, 0, st);
    EXPECT_TRUE(st.nothingCarved);
    for (float age : st.rowMinAgeDays) EXPECT_FLOAT_EQ(age, 999.f);
    qlui::cartView(readBack(), kNow, 1, st);
    EXPECT_FALSE(st.nothingCarved);
}

// Elapsed time is kNow - updatedAt. Under 3600 s, or an update time of 0 or in the future, reads
// as within the hour. Whole hours are shown up to 23 h, and days with one decimal from 86400 s:
// 216000 s gives 2.5 d.
TEST_F(MemoryViewTest, SilenceStatusFromTheLastUpdate) {
    const struct {
        uint64_t updatedAt;
        const char* expected;
    } cases[] = {
        {0, "played within the hour"},
        {kNow, "played within the hour"},
        {kNow + 100, "played within the hour"},
        {kNow - 3599, "played within the hour"},
        {kNow - 3600, "silent for 1 h"},
        {kNow - 23 * 3600, "silent for 23 h"},
        {kNow - 86400, "silent for 1.0 d"},
        {kNow - 86400 * 5 / 2, "silent for 2.5 d"},
    };
    for (const auto& c : cases) {
        mem::MemoryState s = mem::defaultState();
        s.updatedAt = c.updatedAt;
        PanelState st;
        qlui::cartView(s, kNow, 0, st);
        EXPECT_EQ(st.machineStatus, c.expected) << c.updatedAt;
    }
}

// Memory is off only when imprint and sympathy are both 0. Bypass replaces the status text but
// leaves the flags alone. Percentages round half up, so 62.5 gives 63%. The raised flag is sticky:
// nonzero sympathy sets it, and sympathy 0 leaves it as it was. Sympathy reads as silent only when
// imprint is on and the flag was never raised.
TEST(MemorySwitches, StatusAndSympathyFlag) {
    const struct {
        double imprint, sympathy;
        bool bypass, raisedBefore;
        bool off, silent, raisedAfter;
        const char* status;
    } cases[] = {
        {0, 0, false, false, true, false, false, "MEMORY OFF"},
        {0, 0, true, false, true, false, false, "MEMORY BYPASSED"},
        {62, 0, false, false, false, true, false, "memory 62%"},
        {62, 0, false, true, false, false, true, "memory 62%"},
        {62.5, 10, false, false, false, false, true, "memory 63%"},
        {0, 10, false, false, false, false, true, "memory 0%"},
        {80, 30, true, false, false, false, true, "MEMORY BYPASSED"},
    };
    for (const auto& c : cases) {
        qlui::MemoryViewParams p;
        p.imprint = c.imprint;
        p.sympathy = c.sympathy;
        // In-out: memorySwitches reads the previous frame's flag and writes the new one.
        bool raised = c.raisedBefore;
        PanelState st;
        qlui::memorySwitches(p, c.bypass, raised, st);
        EXPECT_EQ(st.memoryOff, c.off) << c.imprint << " " << c.sympathy;
        EXPECT_EQ(st.sympathySilent, c.silent) << c.imprint << " " << c.sympathy;
        EXPECT_EQ(raised, c.raisedAfter) << c.imprint << " " << c.sympathy;
        EXPECT_EQ(st.memoryStatus, c.status);
    }
}

// Share is a slot's count over the total: 10 and 30 give 0.25 and 0.75. An empty payload name
// falls back to the body's name, so q shows "Tine".
TEST_F(MemoryViewTest, ChipsShareTheEngravedCountsInSlotOrder) {
    mem::MachineRegion& r = *machine->region();
    const int mine = machine->slot();
    mem::InstancePayload p{};
    p.body = 3;
    p.engravedCount = 10;
    std::strcpy(p.name, "Lead");
    ASSERT_TRUE(machine->publishPayload(p));
    // Two more live slots written by other instances: one unnamed, one never published.
    const int other = mine == 5 ? 6 : 5;
    const int silent = mine == 9 ? 10 : 9;
    r.slots[other].inUse = 1;
    mem::InstancePayload q{};
    q.body = bodyIndex("Tine");
    q.engravedCount = 30;
    r.slots[other].payload.store(q);
    r.slots[silent].inUse = 1;
    // Marks the payload as never written. The slot is live, but reading it fails and it shows as
    // body 0 with count 0.
    r.slots[silent].payload.resetSequence();

    PanelState st;
    qlui::instanceChips(*machine, st);
    ASSERT_EQ(st.chips.size(), 3u);
    EXPECT_EQ(qlui::liveInstanceCount(*machine), 3);
    float total = 0;
    for (const PanelState::Chip& c : st.chips) {
        total += c.share;
        if (c.isMe) {
            EXPECT_EQ(c.name, "Lead");
            EXPECT_FLOAT_EQ(c.share, 0.25f);
        } else if (c.count == 30) {
            EXPECT_EQ(c.name, "Tine");
            EXPECT_FLOAT_EQ(c.share, 0.75f);
        } else {
            EXPECT_EQ(c.name, "String");  // unreadable: body 0, count 0
            EXPECT_EQ(c.count, 0u);
            EXPECT_FLOAT_EQ(c.share, 0.f);
        }
    }
    EXPECT_FLOAT_EQ(total, 1.f);

    // Fewer live slots next frame: the list shrinks, and all counts 0 give shares 0.
    r.slots[other].inUse = 0;
    p.engravedCount = 0;
    ASSERT_TRUE(machine->publishPayload(p));
    qlui::instanceChips(*machine, st);
    ASSERT_EQ(st.chips.size(), 2u);
    for (const PanelState::Chip& c : st.chips) EXPECT_FLOAT_EQ(c.share, 0.f);
}

// Every slot is live and holds out-of-range values. Weights must be clamped into [0, 20]. The
// unterminated name is cut to 39 bytes. A NaN rate yields played seconds 0 and speed 0. A maximal
// updatedAt reads as within the hour. There are 64 chips, and each name is non-empty and at most
// 47 bytes, even with bodies 99 or -7. Shares must still total 1, which rules out a 32-bit running
// sum of counts of 0xFFFFFFFF.
TEST_F(MemoryViewTest, HostileRegionValuesNeverReachTheScreen) {
    mem::MemoryState s = mem::defaultState();
    s.trace[0] = std::nan("");
    s.trace[1] = -4.0;
    s.trace[2] = 1e300;
    s.cart.weight[0] = std::nanf("");
    s.cart.weight[1] = -5.f;
    s.cart.weight[2] = 1e30f;
    s.cart.hourStamp[2] = 0xFFFFFFFFu;
    std::memset(s.name.name, 'x', sizeof s.name.name);  // no terminator
    s.yours.yours[1] = -1.0;
    s.rate = std::nan("");
    s.updatedAt = ~uint64_t{0};
    publish(s);
    // Hostile payloads: a body far out of the table, a name filling all 48 bytes, huge counts.
    mem::MachineRegion& r = *machine->region();
    for (int i = 0; i < mem::kSlotCount; ++i) {
        if (i == machine->slot()) continue;
        r.slots[i].inUse = 1;
        mem::InstancePayload p{};
        p.body = i % 2 ? 99 : -7;
        p.engravedCount = 0xFFFFFFFFu;
        std::memset(p.name, i % 3 ? 0 : 'n', sizeof p.name);
        r.slots[i].payload.store(p);
    }

    const mem::MemoryState checked = readBack();
    PanelState st;
    qlui::cartView(checked, kNow, 0, st);
    qlui::nameAndSpeed(checked, st);
    qlui::instanceChips(*machine, st);
    qlui::MemoryViewParams params;
    params.imprint = 62;
    params.sympathy = 30;
    params.carve = 50;
    const std::vector<double> ratios = dsp::etendre(dsp::bodies()[0].ratios, dsp::kModeCount);
    // Passes an empty snapshot and pitch class 0. Only the bars' range is checked here.
    qlui::partialsPreview(checked, qlui::SnapshotCopy{}, params, ratios, 0, st);

    for (const auto& row : st.cartWeight)
        for (float w : row) EXPECT_TRUE(w >= 0.f && w <= 20.f);
    for (float v : st.rowIntensity) EXPECT_TRUE(std::isfinite(v));
    for (float v : st.partialBars) EXPECT_TRUE(v >= 0.f && v <= 1.f);
    EXPECT_EQ(st.memoryName, std::string(39, 'x'));
    EXPECT_EQ(st.playedSeconds, 0.0);
    EXPECT_EQ(st.speedIndex, 0);
    EXPECT_EQ(st.machineStatus, "played within the hour");
    ASSERT_EQ(st.chips.size(), 64u);
    float total = 0;
    for (const PanelState::Chip& c : st.chips) {
        EXPECT_LE(c.name.size(), 47u);
        EXPECT_FALSE(c.name.empty());
        EXPECT_TRUE(c.share >= 0.f && c.share <= 1.f) << c.share;
        total += c.share;
    }
    EXPECT_NEAR(total, 1.f, 1e-4f);
}

// A region whose memory was never written makes the validating read return false; the rate check
// shows what s holds after that failed read. A handle that was never opened has no instances, and
// instanceChips empties a list left over from an earlier frame.
TEST_F(MemoryViewTest, NoMemoryMeansNoChipsNoInstancesAndTheEmptyState) {
    machine->region()->memory.resetSequence();  // never written
    mem::MemoryState s;
    EXPECT_FALSE(qlui::readCheckedMemory(*machine, s));
    EXPECT_EQ(s.rate, 1.0);

    auto closed = makeHandle();  // never opened
    EXPECT_FALSE(qlui::readCheckedMemory(*closed, s));
    EXPECT_EQ(qlui::liveInstanceCount(*closed), 0);
    PanelState st;
    st.chips.resize(3);  // left from an earlier frame
    qlui::instanceChips(*closed, st);
    EXPECT_TRUE(st.chips.empty());
    qlui::nameAndSpeed(s, st);
    EXPECT_EQ(st.memoryName, "Untouched");
}

// An unsealed snapshot shows nothing. Once sealed, row 4's weight of 3 gives tanh(1) and row 5's
// negative weight gives 0. An age of 2 days reads "2.0 d ago". Times of 0, now, in the future or
// negative show the bare word with no age.
TEST(Snapshot, RowsAndAge) {
    qlui::SnapshotCopy snap;
    PanelState st;
    qlui::snapshotView(snap, kNow, st);
    EXPECT_FALSE(st.hasSnapshot);
    EXPECT_EQ(st.snapshotText, "");

    snap.sealed = true;
    snap.cart.weight[12 * 4 + 3] = 3.f;
    snap.cart.weight[12 * 5] = -2.f;
    snap.time = static_cast<int64_t>(kNow - 2 * 86400);
    qlui::snapshotView(snap, kNow, st);
    EXPECT_TRUE(st.hasSnapshot);
    EXPECT_FLOAT_EQ(st.snapshotRowIntensity[4], std::tanh(1.f));
    EXPECT_FLOAT_EQ(st.snapshotRowIntensity[5], 0.f);
    EXPECT_EQ(st.snapshotText, "snapshot 2.0 d ago");
    for (int64_t t : {int64_t{0}, static_cast<int64_t>(kNow), static_cast<int64_t>(kNow + 10), int64_t{-5}}) {
        snap.time = t;
        qlui::snapshotView(snap, kNow, st);
        EXPECT_EQ(st.snapshotText, "snapshot") << t;
    }
}

// Every mode's trace is 4, and p keeps imprint 62 and carve 40 across the three blocks; only
// source changes between them.
TEST(PartialsPreview, ShapeBlendAndCutOff) {
    const int tine = bodyIndex("Tine");
    ASSERT_GE(tine, 0);
    mem::MemoryState live = mem::defaultState();
    for (double& v : live.trace) v = 4.0;
    qlui::MemoryViewParams p;
    p.imprint = 62;
    p.carve = 40;

    // Source 100 without a snapshot: nothing carved, bars follow the bare shape.
    {
        PanelState st;
        st.body = 0;
        p.source = 100;
        const auto ratios = dsp::etendre(dsp::bodies()[0].ratios, dsp::kModeCount);
        qlui::partialsPreview(live, qlui::SnapshotCopy{}, p, ratios, 0, st);
        EXPECT_EQ(st.carvedCount, 0);
        EXPECT_FLOAT_EQ(st.partialBars[0], 1.f);
        for (int j = 1; j < 10; ++j) EXPECT_LT(st.partialBars[j], st.partialBars[j - 1]) << j;
    }
    // Bypass: the blend is zero whatever the trace.
    {
        PanelState st;
        st.hearBare = true;
        p.source = 0;
        const auto ratios = dsp::etendre(dsp::bodies()[0].ratios, dsp::kModeCount);
        qlui::partialsPreview(live, qlui::SnapshotCopy{}, p, ratios, 0, st);
        EXPECT_EQ(st.carvedCount, 0);
    }
    // Tine at pitch class 11: partials at or above 21.6 kHz are skipped, their bars stay 0.
    {
        PanelState st;
        st.body = tine;
        p.source = 0;
        const auto ratios = dsp::etendre(dsp::bodies()[static_cast<size_t>(tine)].ratios, dsp::kModeCount);
        qlui::partialsPreview(live, qlui::SnapshotCopy{}, p, ratios, 11, st);
        // Pitch class 11 above 261.63 Hz in equal temperament is about 493.9 Hz.
        const double f0 = 261.63 * std::pow(2.0, 11.0 / 12.0);
        EXPECT_NEAR(f0, 493.9, 0.05);
        int kept = 0;
        while (kept < dsp::kModeCount && ratios[static_cast<size_t>(kept)] * f0 < 21600.0) ++kept;
        // Ensures at least one partial reaches 21.6 kHz, so the zero-bar loop below checks
        // something.
        ASSERT_LT(kept, dsp::kModeCount);
        EXPECT_GT(st.partialBars[0], 0.f);
        for (int j = kept; j < dsp::kModeCount; ++j) EXPECT_EQ(st.partialBars[j], 0.f) << j;
        // Carved modes are counted from the trace alone, so partials cut for pitch still count.
        EXPECT_EQ(st.carvedCount, dsp::kModeCount);  // every mode's trace is 4
    }
}

}  // namespace
