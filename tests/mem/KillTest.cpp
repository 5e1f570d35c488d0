// Processes engraving the shared memory are SIGKILLed at random moments: in the middle of
// opening, of a store under the region lock, of writing memory.bin or of releasing their slot.
// After every round the memory must still be usable by a newcomer and nothing may have gone back.
#include "mem/MachineMemory.h"
#include "mem/MemoryFile.h"
#include "tests/support/RegionFixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace qm = quillimore::mem;
namespace qd = quillimore::dsp;
namespace qf = quillimore::memfmt;
using quillimore::testing::RegionFixture;

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint64_t kStart = 1'765'000'000;
constexpr int kRounds = 25;
constexpr int kWorkersPerRound = 4;
// Each round's wall clock lies further on than the slot timeout, so the slots of the killed
// workers of the previous round are swept and the 64 slots never run out.
constexpr uint64_t kRoundSeconds = qm::MachineMemory::kSlotTimeoutSeconds + 2;

std::vector<double> stringPitchClasses() { return qd::bodyPic(qd::etendre(qd::bodies()[0].ratios, qd::kModeCount)); }

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Opens the way a host's idle ticks do: try again until open or the deadline passes.
bool openWithin(qm::MachineMemory& m, uint64_t now, double seconds)
{
    const auto start = Clock::now();
    while (!m.open(now)) {
        if (secondsSince(start) > seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A child that opens, engraves and flushes (forced, so memory.bin is rewritten all the time) and
// releases its slot, over and over, until it is killed. It gives up on its own after 20 s so a
// missed kill cannot hang the test.
pid_t startWorker(const std::string& store, const std::string& region, uint64_t now, unsigned seed)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    const auto pitchClasses = stringPitchClasses();
    std::mt19937 rng(seed);
    const auto start = Clock::now();
    while (secondsSince(start) < 20.0) {
        qm::MachineMemory m(store, region);
        if (!m.open(now))
            continue;
        for (int i = 0; i < 8; ++i) {
            qd::InkEvent events[3];
            for (auto& e : events) {
                e.interval = static_cast<double>(static_cast<int>(rng() % 25) - 12);
                e.weight = 1.0;
                e.prevNote = static_cast<int32_t>(rng() % 128);
                e.duration = 0.25;
            }
            m.engrave(events, 3, pitchClasses, now);
            // A store that takes its time under the region lock, as a busy machine makes any
            // store: kills land while the lock is held and the memory is being changed.
            m.withMachine(now, [&](qm::MemoryState& s) {
                s.yours.yours[1] += 0.25;
                std::this_thread::sleep_for(std::chrono::microseconds(500 + rng() % 2000));
            });
            m.heartbeat(now);
            // Every other store is written out, so kills land in stores and in file writes alike.
            if (i % 2 == 1)
                m.flush(now, true);
        }
        m.releaseSlot();
    }
    ::_exit(0);
}

// Seconds played into the memory, times its speed.
double playedSeconds(const qm::MemoryState& s) { return s.yours.yours[1]; }

using KillTest = RegionFixture;

TEST_F(KillTest, EngraversKilledAtRandomMomentsLeaveAWholeMemoryThatNeverGoesBack)
{
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto pitchClasses = stringPitchClasses();

    // The region exists before the first kill, so it is never rebuilt and its revision is a
    // counter that only grows.
    uint64_t lastRevision = 0;
    double lastPlayed = 0.0;
    {
        auto first = makeHandle();
        ASSERT_TRUE(openWithin(*first, kStart, 1.0));
        lastRevision = first->revision();
        first->releaseSlot();
    }

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const uint64_t now = kStart + kRoundSeconds * static_cast<uint64_t>(round + 1);

        std::vector<pid_t> workers;
        for (int w = 0; w < kWorkersPerRound; ++w)
            workers.push_back(startWorker(store.path(), regionName, now, static_cast<unsigned>(rng())));
        ASSERT_TRUE(std::none_of(workers.begin(), workers.end(), [](pid_t p) { return p < 0; }));
        std::shuffle(workers.begin(), workers.end(), rng);
        for (pid_t pid : workers) {
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 40'000));
            ::kill(pid, SIGKILL);
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "a worker ended on its own";
        }

        // A newcomer, after the dead workers' slots have timed out.
        const uint64_t later = now + qm::MachineMemory::kSlotTimeoutSeconds + 1;
        auto fresh = makeHandle();
        auto start = Clock::now();
        ASSERT_TRUE(openWithin(*fresh, later, 1.0)) << "the region did not open within a second";

        {
            // The lock is free (or, left by a dead holder, taken over at once).
            qm::RegionLock lock(fresh->region());
            start = Clock::now();
            ASSERT_TRUE(fresh->tryLockWithRetry(lock));
            EXPECT_LT(secondsSince(start), 0.25) << "the region lock was not free";
        }

        qm::MemoryState before;
        ASSERT_TRUE(fresh->readMemory(before));
        const uint64_t revision = fresh->revision();
        EXPECT_GE(revision, lastRevision) << "the revision went back";
        EXPECT_GE(playedSeconds(before), lastPlayed) << "the played time went back";

        qd::InkEvent event;
        event.interval = 7.0;
        event.weight = 1.0;
        event.prevNote = 60;
        event.duration = 1.0;
        ASSERT_TRUE(fresh->engrave(&event, 1, pitchClasses, later)) << "a newcomer could not engrave";
        qm::MemoryState after;
        ASSERT_TRUE(fresh->readMemory(after));
        EXPECT_GT(fresh->revision(), revision);
        EXPECT_DOUBLE_EQ(playedSeconds(after), playedSeconds(before) + 1.0);

        // memory.bin is whole: it reads as a memory file, was never set aside as unreadable, and
        // after the newcomer's flush holds what the region holds.
        qf::MemoryFileHeader header{};
        qm::MemoryFileBodyV1 body{};
        qf::MemoryCartV1 cart{};
        qf::MemoryYours yours{};
        if (round > 0 || std::filesystem::exists(livePath())) {
            EXPECT_TRUE(qm::loadMemoryFile(livePath(), header, body, cart, nullptr, &yours))
                << "memory.bin was left broken";
        }
        fresh->flush(later, true);
        ASSERT_TRUE(qm::loadMemoryFile(livePath(), header, body, cart, nullptr, &yours));
        EXPECT_EQ(header.savedAt, later);
        EXPECT_DOUBLE_EQ(yours.yours[1], playedSeconds(after));
        for (const auto& entry : std::filesystem::directory_iterator(store.path())) {
            EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos)
                << entry.path() << " was set aside";
        }

        lastRevision = fresh->revision();
        lastPlayed = playedSeconds(after);
        fresh->releaseSlot();
    }
}

} // namespace
