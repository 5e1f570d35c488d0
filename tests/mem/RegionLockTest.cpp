// The region lock: the write rule without the lock, the back-off, and recovery from a holder
// that died, also in the middle of a store; two processes engraving at once.
#include "mem/FixedText.h"
#include "mem/MachineMemory.h"
#include "mem/SharedAccess.h"
#include "tests/support/RegionFixture.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace qm = quillimore::mem;
using quillimore::test::kPatience;
using quillimore::test::waitUntil;
using quillimore::testing::RegionFixture;
using quillimore::testing::runInChild;

namespace {

constexpr uint64_t kNow = 1'765'000'000;

std::atomic<uint64_t> gSteadyMs{1'000'000};
uint64_t fakeSteady() { return gSteadyMs.load(); }

// A child that opens the region, takes the lock, optionally spoils the memory as a writer
// killed mid-store would, tells the parent, and waits to be killed.
pid_t childHoldingTheLock(const std::string& store, const std::string& name, bool midStore)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        qm::MachineMemory h(store, name);
        if (!h.open(kNow))
            ::_exit(1);
        qm::RegionLock lock(h.region());
        if (!h.tryLockWithRetry(lock))
            ::_exit(2);
        if (midStore) {
            qm::MachineRegion* r = h.region();
            qm::MemoryState s;
            r->memory.load(s);
            s.trace[1] = 5.0;
            s.trace[2] = std::numeric_limits<double>::quiet_NaN();
            r->memory.seq |= 1; // a store under way ...
            std::memcpy(r->memory.value, &s, sizeof s);
        }
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        ::pause(); // ... that never ends
        ::_exit(0);
    }
    char c = 0;
    (void)!::read(ready[0], &c, 1);
    ::close(ready[0]);
    ::close(ready[1]);
    return c == 1 ? child : -1;
}

} // namespace

class RegionLockTest : public RegionFixture {};

std::atomic<int64_t> gPausedUs{0};
void countPause(int us) { gPausedUs += us; }

TEST_F(RegionLockTest, AWriteWithoutTheLockChangesNothingAndBacksOff)
{
    auto holder = makeHandle();
    auto writer = makeHandle();
    ASSERT_TRUE(holder->open(kNow));
    ASSERT_TRUE(writer->open(kNow));
    writer->setSteadyClockForTests(fakeSteady);
    holder->setSteadyClockForTests(fakeSteady);

    {
        qm::RegionLock held(holder->region());
        ASSERT_TRUE(holder->tryLockWithRetry(held));
        EXPECT_FALSE(holder->tryLockWithRetry(held)); // already owned: refused, not deadlocked
        EXPECT_FALSE(writer->engrave(nullptr, 0, {}, kNow + 5));
        EXPECT_EQ(writer->revision(), 1u);
        EXPECT_FALSE(writer->dirty()); // clean it was, clean it stays
        qm::MemoryState s;
        ASSERT_TRUE(writer->readMemory(s)); // readers never wait for the lock
        EXPECT_EQ(s.updatedAt, kNow);
    }
    {
        // The pause after the writer's failed try is the module's: the holder waits it out too.
        EXPECT_FALSE(holder->engrave(nullptr, 0, {}, kNow + 1));
        EXPECT_EQ(holder->revision(), 1u);
        gSteadyMs += qm::MachineMemory::kBackoffFirstMs;
        // The holder's own earlier write left it dirty: a refused write leaves that as it was.
        ASSERT_TRUE(holder->engrave(nullptr, 0, {}, kNow + 1));
        ASSERT_TRUE(holder->dirty());
        qm::RegionLock held(writer->region());
        gSteadyMs += qm::MachineMemory::kLockBackoffMaxMs; // past the writer's pause
        ASSERT_TRUE(writer->tryLockWithRetry(held));
        EXPECT_FALSE(holder->engrave(nullptr, 0, {}, kNow + 2));
        EXPECT_TRUE(holder->dirty());
        EXPECT_EQ(holder->revision(), 2u);
        holder->flush(kNow + 2, true); // the flush takes no lock
        EXPECT_FALSE(holder->dirty());
    }
    gSteadyMs += qm::MachineMemory::kLockBackoffMaxMs;
    ASSERT_TRUE(writer->engrave(nullptr, 0, {}, kNow + 5));
    {
        qm::RegionLock held(holder->region());
        ASSERT_TRUE(holder->tryLockWithRetry(held));
        EXPECT_FALSE(writer->engrave(nullptr, 0, {}, kNow + 5));
    }
    // Free again, but the writer pauses before its next try instead of trying on every tick.
    EXPECT_FALSE(writer->engrave(nullptr, 0, {}, kNow + 6));
    gSteadyMs += qm::MachineMemory::kBackoffFirstMs - 1;
    EXPECT_FALSE(writer->engrave(nullptr, 0, {}, kNow + 6));
    gSteadyMs += 1;
    EXPECT_TRUE(writer->engrave(nullptr, 0, {}, kNow + 6));
    EXPECT_EQ(writer->revision(), 4u);
    EXPECT_TRUE(writer->dirty());
    EXPECT_EQ(writer->region()->mutex, 0u);
}

TEST_F(RegionLockTest, ATryOnALockHeldElsewhereCostsAFewMillisecondsThenPausesLongerEachTime)
{
    auto holder = makeHandle();
    auto writer = makeHandle();
    ASSERT_TRUE(holder->open(kNow));
    ASSERT_TRUE(writer->open(kNow));
    writer->setSteadyClockForTests(fakeSteady);
    writer->setPauseForTests(countPause);
    qm::RegionLock held(holder->region());
    ASSERT_TRUE(holder->tryLockWithRetry(held));

    gPausedUs = 0;
    EXPECT_FALSE(writer->engrave(nullptr, 0, {}, kNow + 1));
    EXPECT_GT(gPausedUs.load(), 0);
    EXPECT_LE(gPausedUs.load(), 5000) << "a try waits a few ms at most, never half a second";

    // Each failed try doubles the pause before the next one, up to the ceiling; inside a pause
    // nothing is tried and nothing waited for.
    uint64_t pause = qm::MachineMemory::kBackoffFirstMs;
    for (int i = 0; i < 10; ++i) {
        gPausedUs = 0;
        gSteadyMs += pause - 1;
        EXPECT_FALSE(writer->engrave(nullptr, 0, {}, kNow + 1));
        EXPECT_EQ(gPausedUs.load(), 0) << i;
        gSteadyMs += 1;
        EXPECT_FALSE(writer->engrave(nullptr, 0, {}, kNow + 1));
        EXPECT_GT(gPausedUs.load(), 0) << i;
        pause = std::min(pause * 2, qm::MachineMemory::kLockBackoffMaxMs);
    }
    held.unlock();
    gSteadyMs += pause;
    EXPECT_TRUE(writer->engrave(nullptr, 0, {}, kNow + 1));
    gPausedUs = 0;
    {
        // A success starts the pauses over from the first.
        qm::RegionLock again(holder->region());
        ASSERT_TRUE(holder->tryLockWithRetry(again));
        EXPECT_FALSE(writer->engrave(nullptr, 0, {}, kNow + 1));
    }
    gSteadyMs += qm::MachineMemory::kBackoffFirstMs;
    EXPECT_TRUE(writer->engrave(nullptr, 0, {}, kNow + 1));
}

TEST_F(RegionLockTest, ALockHeldElsewhereCostsOneBriefTryPerPauseHoweverManyHandlesOfTheModuleWantIt)
{
    // What one brief try that fails waits between its tries: all a timer call of the module may
    // wait, whether one instance or 32 want the lock in it.
    constexpr int64_t kOneTryUs = (qm::MachineMemory::kLockAttempts - 1) * qm::MachineMemory::kLockPauseUs;
    const quillimore::dsp::InkEvent e{7.0, 0.001, 60, 1.0};
    const double pcs[] = {0, 7, 4};
    for (int n : {1, 8, 32}) {
        auto holder = makeHandle();
        ASSERT_TRUE(holder->open(kNow)) << n;
        std::vector<std::unique_ptr<qm::MachineMemory>> handles;
        for (int i = 0; i < n; ++i) {
            handles.push_back(makeHandle());
            handles.back()->setPauseForTests(countPause);
        }
        // One timer call of the module: each handle does the same; how long the call waited
        // for the lock, and how many got through.
        struct Call {
            int64_t pausedUs;
            int through;
        };
        auto timerCall = [&](auto&& each) {
            gPausedUs = 0;
            int through = 0;
            for (auto& h : handles)
                through += each(*h) ? 1 : 0;
            return Call{gPausedUs.load(), through};
        };
        auto opens = [](qm::MachineMemory& h) { return h.open(kNow); };
        auto engraves = [&](qm::MachineMemory& h) { return h.engrave(&e, 1, pcs, kNow + 1); };

        {
            qm::RegionLock held(holder->region());
            ASSERT_TRUE(holder->tryLockWithRetry(held));
            for (int call = 0; call < 3; ++call) {
                const Call c = timerCall(opens);
                EXPECT_EQ(c.pausedUs, kOneTryUs) << n << " handles opening, call " << call;
                EXPECT_EQ(c.through, 0);
                steadyMs += qm::MachineMemory::kOpenBackoffMaxMs; // past every pause
            }
        }
        const Call opened = timerCall(opens);
        EXPECT_EQ(opened.through, n);
        EXPECT_EQ(opened.pausedUs, 0);

        const uint64_t revision = holder->revision();
        qm::MemoryState before;
        ASSERT_TRUE(holder->readMemory(before));
        {
            qm::RegionLock held(holder->region());
            ASSERT_TRUE(holder->tryLockWithRetry(held));
            for (int call = 0; call < 3; ++call) {
                const Call c = timerCall(engraves);
                EXPECT_EQ(c.pausedUs, kOneTryUs) << n << " handles engraving, call " << call;
                EXPECT_EQ(c.through, 0);
                steadyMs += qm::MachineMemory::kLockBackoffMaxMs;
            }
        }
        // Free again: one call gets every handle's write through, and none was lost meanwhile.
        const Call engraved = timerCall(engraves);
        EXPECT_EQ(engraved.through, n);
        EXPECT_EQ(engraved.pausedUs, 0);
        EXPECT_EQ(holder->revision(), revision + static_cast<uint64_t>(n));
        qm::MemoryState after;
        ASSERT_TRUE(holder->readMemory(after));
        EXPECT_EQ(after.yours.yours[1] - before.yours.yours[1], static_cast<double>(n));

        for (auto& h : handles)
            h->releaseSlot();
        holder->releaseSlot();
    }
}

TEST_F(RegionLockTest, EveryWriteRaisesTheRevisionByOne)
{
    auto h = makeHandle();
    ASSERT_TRUE(h->open(kNow));
    for (uint64_t i = 1; i <= 5; ++i) {
        ASSERT_TRUE(h->withMachine(kNow + i, [](qm::MemoryState& s) { s.trace[5] += 1; }));
        EXPECT_EQ(h->revision(), 1 + i);
    }
    qm::MemoryState s;
    ASSERT_TRUE(h->readMemory(s));
    EXPECT_EQ(s.updatedAt, kNow + 5);
    EXPECT_EQ(h->region()->memory.sequence(), 2u + 2u * 5u);
}

TEST_F(RegionLockTest, ALockHeldByAKilledProcessIsTakenOver)
{
    for (bool reap : {false, true}) {
        boost::interprocess::shared_memory_object::remove(regionName.c_str());
        const pid_t child = childHoldingTheLock(store.path(), regionName, false);
        ASSERT_GT(child, 0);
        ::kill(child, SIGKILL);
        if (reap)
            ::waitpid(child, nullptr, 0);
        else {
            // A zombie nobody reaped yet holds nothing either.
            siginfo_t info{};
            ::waitid(P_PID, child, &info, WEXITED | WNOWAIT);
        }
        auto h = makeHandle();
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(h->open(kNow + 1)) << "reaped " << reap;
        ASSERT_TRUE(h->engrave(nullptr, 0, {}, kNow + 1));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        EXPECT_EQ(h->region()->mutex, 0u);
        if (!reap)
            ::waitpid(child, nullptr, 0);
        h->releaseSlot();
    }
}

TEST_F(RegionLockTest, AWriterKilledMidStoreLeavesAMemoryThatIsCheckedNotReset)
{
    const pid_t child = childHoldingTheLock(store.path(), regionName, true);
    ASSERT_GT(child, 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);

    auto h = makeHandle();
    // Opening takes the lock to claim a slot, which takes it over and mends the memory.
    ASSERT_TRUE(h->open(kNow));
    EXPECT_EQ(h->revision(), 2u);
    qm::MemoryState s;
    ASSERT_TRUE(h->readMemory(s));
    EXPECT_EQ(s.trace[1], 5.0);
    EXPECT_EQ(s.trace[2], 0.0);
    EXPECT_EQ(qm::fixedText(s.name.name), "Gospel keys"); // not the default state
    EXPECT_EQ(s.forgetDays, 7.0);
    EXPECT_EQ(h->region()->memory.sequence() % 2, 0u);
}

TEST_F(RegionLockTest, AHeldWordWithNoKernelLockBehindItIsTakenOverAtOnce)
{
    auto h = makeHandle();
    ASSERT_TRUE(h->open(kNow));
    h->setPauseForTests(countPause);
    // A holder that is gone: its word stays, its kernel lock went with its descriptor.
    qm::sharedStore(h->region()->mutex, uint32_t{1});
    gPausedUs = 0;
    EXPECT_TRUE(h->engrave(nullptr, 0, {}, kNow + 1));
    EXPECT_EQ(gPausedUs.load(), 0);
    EXPECT_EQ(h->region()->mutex, 0u);
    EXPECT_EQ(h->revision(), 3u); // the recovery's store, then the write
}

TEST_F(RegionLockTest, ALiveHolderInAnotherPidNamespaceKeepsTheLock)
{
    // A sandboxed host: its process cannot be seen through /proc from here, and its pid means
    // something else here. Making a PID namespace needs privileges; without them there is
    // nothing to show.
    auto h = makeHandle(); // open first: claiming a slot takes the region lock too
    ASSERT_TRUE(h->open(kNow));
    h->setSteadyClockForTests(fakeSteady);

    struct Report {
        char result; // 0 no namespace, 1 holding the lock, else a failure
        pid_t holder;
    };
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t outer = ::fork();
    ASSERT_GE(outer, 0);
    if (outer == 0) {
        Report report{0, 0};
        if (::unshare(CLONE_NEWPID) != 0) {
            (void)!::write(ready[1], &report, sizeof report);
            ::_exit(0);
        }
        int inner[2];
        if (::pipe(inner) != 0)
            ::_exit(1);
        report.holder = ::fork(); // pid 1 of the new namespace
        if (report.holder == 0) {
            qm::MachineMemory h(store.path(), regionName);
            char c = h.open(kNow) ? 1 : 2;
            qm::RegionLock held(h.region());
            if (c == 1 && !h.tryLockWithRetry(held))
                c = 3;
            (void)!::write(inner[1], &c, 1);
            ::pause();
            ::_exit(0);
        }
        if (::read(inner[0], &report.result, 1) != 1)
            report.result = 4;
        (void)!::write(ready[1], &report, sizeof report);
        ::waitpid(report.holder, nullptr, 0);
        ::_exit(0);
    }
    Report report{};
    ASSERT_EQ(::read(ready[0], &report, sizeof report), static_cast<ssize_t>(sizeof report));
    if (report.result == 0) {
        ::waitpid(outer, nullptr, 0);
        GTEST_SKIP() << "no PID namespace without privileges";
    }
    struct Reap {
        pid_t holder, outer;
        ~Reap()
        {
            if (holder > 0)
                ::kill(holder, SIGKILL);
            ::waitpid(outer, nullptr, 0); // outer reaps the holder first
        }
    } reap{report.holder, outer};
    ASSERT_EQ(report.result, 1);

    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(h->engrave(nullptr, 0, {}, kNow + 1)) << "the live holder's lock was taken";
        gSteadyMs += qm::MachineMemory::kLockBackoffMaxMs;
    }
    EXPECT_EQ(h->revision(), 1u);
    EXPECT_EQ(h->region()->mutex, 1u);

    ::kill(report.holder, SIGKILL);
    // The holder is gone once its descriptors are: wait for that, boundedly.
    bool engraved = false;
    for (int i = 0; i < 200 && !engraved; ++i) {
        gSteadyMs += qm::MachineMemory::kLockBackoffMaxMs;
        engraved = h->engrave(nullptr, 0, {}, kNow + 2);
        if (!engraved)
            ::usleep(10'000);
    }
    EXPECT_TRUE(engraved) << "the dead holder's lock was not taken over";
    EXPECT_EQ(h->region()->mutex, 0u);
}

TEST_F(RegionLockTest, TwoProcessesEngravingAtOnceLoseNoEvent)
{
    constexpr int kEvents = 2000;
    auto parent = makeHandle();
    ASSERT_TRUE(parent->open(kNow));
    qm::MemoryState before;
    ASSERT_TRUE(parent->readMemory(before));

    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    // Each engraver, on the real clock, does what the idle tick does: an open or an engrave that
    // misses the lock (the other process holds it, and may be descheduled while it does) is
    // tried again after the back-off, with the same event, until it gets through.
    auto engraver = [&] {
        qm::MachineMemory h(store.path(), regionName);
        if (!waitUntil([&] { return h.open(kNow); }, kPatience, std::chrono::milliseconds(1)))
            return 1;
        char c;
        if (::read(go[0], &c, 1) != 1) // both start together, so their writes interleave
            return 3;
        quillimore::dsp::InkEvent e{7.0, 0.001, 60, 1.0};
        const double pcs[] = {0, 7, 4};
        for (int i = 0; i < kEvents; ++i)
            if (!waitUntil([&] { return h.engrave(&e, 1, pcs, kNow); }, kPatience, std::chrono::milliseconds(1)))
                return 2;
        h.releaseSlot();
        return 0;
    };
    pid_t children[2];
    for (pid_t& c : children) {
        c = ::fork();
        if (c == 0)
            ::_exit(engraver());
    }
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    for (pid_t c : children) {
        int status = 0;
        ::waitpid(c, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    qm::MemoryState after;
    ASSERT_TRUE(parent->readMemory(after));
    EXPECT_EQ(after.yours.yours[1] - before.yours.yours[1], 2.0 * kEvents);
    EXPECT_EQ(parent->revision(), 1u + 2u * kEvents);
}
