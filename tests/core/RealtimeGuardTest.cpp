// Tests that the real-time guard really sees what the audio-thread tests rely on it to see.
#include "tests/support/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

using quillimore::test::RealtimeGuard;

TEST(RealtimeGuard, CountsAllocationsLocksAndOpensOfItsOwnThreadOnly) {
    if (!RealtimeGuard::enabled()) GTEST_SKIP() << "sanitizer build: nothing is counted";
    std::mutex m;
    RealtimeGuard guard;
    auto p = std::make_unique<int>(3);
    { std::lock_guard<std::mutex> lock(m); }
    if (FILE* f = std::fopen("/dev/null", "r")) std::fclose(f);
    struct stat st{};
    ::fstat(STDIN_FILENO, &st);
    std::thread other([] {
        auto q = std::make_unique<int>(4);
        struct stat mine{};
        ::fstat(STDIN_FILENO, &mine);
    });
    other.join();
    const auto c = guard.counts();
    EXPECT_GE(c.allocations, 1u);
    EXPECT_EQ(c.locks, 1u);
    EXPECT_EQ(c.fileOpens, 1u);
    EXPECT_EQ(c.fileQueries, 1u);
}

// Plain C allocation counts too, once per call: a module's C code or a C library it uses
// allocates through malloc without passing operator new.
TEST(RealtimeGuard, CountsEveryCAllocationOnce) {
    if (!RealtimeGuard::enabled()) GTEST_SKIP() << "sanitizer build: nothing is counted";
    RealtimeGuard guard;
    void* volatile a = std::malloc(16);
    void* volatile b = std::calloc(4, 4);
    void* volatile c = std::realloc(a, 64);
    std::free(c);
    std::free(b);
    auto p = std::make_unique<int>(3);
    EXPECT_EQ(guard.counts().allocations, 4u);
}

TEST(RealtimeGuard, CountsNothingOutsideItsLife) {
    quillimore::test::RealtimeCounts c;
    { RealtimeGuard guard; c = guard.counts(); }
    auto p = std::make_unique<int>(3);
    EXPECT_EQ(c.allocations, 0u);
    EXPECT_EQ(c.locks, 0u);
}
