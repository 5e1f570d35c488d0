// The sequence lock: never-written, parity, giving up, and no torn value under a writer in
// another process.
#include "mem/MachineRegion.h"
#include "mem/SeqBox.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace qm = quillimore::mem;

namespace {

struct Words {
    uint32_t w[392]; // as large as a MemoryState, so a torn copy has room to show
};

template <class T>
struct Shared {
    Shared()
    {
        void* p = ::mmap(nullptr, sizeof(T), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        box = static_cast<T*>(p);
        std::memset(static_cast<void*>(box), 0, sizeof(T));
    }
    ~Shared() { ::munmap(box, sizeof(T)); }
    T* box;
};

Words filled(uint32_t v)
{
    Words w;
    for (uint32_t& x : w.w)
        x = v;
    return w;
}

} // namespace

TEST(SeqBox, ANeverWrittenBoxLoadsFalseAndLeavesTheOutputAlone)
{
    qm::SeqBox<qm::InstancePayload> box{};
    qm::InstancePayload out{};
    out.body = 9;
    EXPECT_FALSE(box.load(out));
    EXPECT_EQ(out.body, 9);
}

TEST(SeqBox, EachStoreAdvancesTheSequenceByTwoAndLoadsBack)
{
    qm::SeqBox<qm::InstancePayload> box{};
    qm::InstancePayload p{};
    p.body = 3;
    p.engravedCount = 17;
    box.store(p);
    EXPECT_EQ(box.sequence(), 2u);
    p.body = 4;
    box.store(p);
    EXPECT_EQ(box.sequence(), 4u);
    qm::InstancePayload out{};
    ASSERT_TRUE(box.load(out));
    EXPECT_EQ(out.body, 4);
    EXPECT_EQ(out.engravedCount, 17u);
}

TEST(SeqBox, AStoreAfterAWriterDiedMidWayRestoresEvenParity)
{
    qm::SeqBox<qm::InstancePayload> box{};
    qm::InstancePayload p{};
    for (uint64_t start : {uint64_t{3}, uint64_t{7}, uint64_t{4}}) {
        box.seq = start;
        box.store(p);
        EXPECT_EQ(box.sequence() % 2, 0u) << start;
        EXPECT_GT(box.sequence(), start);
        EXPECT_TRUE(box.load(p));
    }
}

TEST(SeqBox, AReaderThatOnlyEverSeesAWriteUnderWayGivesUp)
{
    qm::SeqBox<qm::InstancePayload> box{};
    qm::InstancePayload p{};
    box.store(p);
    box.seq = 5; // a write under way (or its writer gone) for all eight attempts
    EXPECT_FALSE(box.load(p));
}

TEST(SeqBox, AClaimedSlotPayloadReadsAsNotWritten)
{
    qm::SeqBox<qm::InstancePayload> box{};
    qm::InstancePayload p{};
    box.store(p);
    box.resetSequence();
    EXPECT_FALSE(box.load(p));
}

TEST(SeqBox, NeverYieldsATornValueUnderAWriterInAnotherProcess)
{
    Shared<qm::SeqBox<Words>> shared;
    shared.box->store(filled(0));
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        for (uint32_t i = 1; i <= 400000; ++i)
            shared.box->store(filled(i));
        ::_exit(0);
    }
    int stable = 0;
    int torn = 0;
    uint32_t last = 0;
    bool backwards = false;
    // Bounded by the writer's end, not by a count of reads: a writer descheduled in the middle
    // of a store makes every read give up, however many are tried meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        Words w;
        if (!shared.box->load(w))
            continue;
        ++stable;
        for (uint32_t x : w.w)
            torn += x != w.w[0];
        backwards = backwards || w.w[0] < last;
        last = w.w[0];
        if (last == 400000)
            break;
    }
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_FALSE(backwards);
    EXPECT_GT(stable, 0);
}
