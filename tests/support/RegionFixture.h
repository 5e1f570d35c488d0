// RegionFixture: a test-only region name and store folder per test, and the region removed
// afterwards, so parallel tests never meet each other's memory or a real user's.
#pragma once

#include "mem/MachineMemory.h"
#include "tests/support/TempFolder.h"

#include <boost/interprocess/shared_memory_object.hpp>
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <string>

namespace quillimore::testing {

class RegionFixture : public ::testing::Test {
protected:
    RegionFixture()
    {
        static std::atomic<int> counter{0};
        regionName = "quillimore_test." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        boost::interprocess::shared_memory_object::remove(regionName.c_str());
        // Handles of earlier tests in this process may have left their module-wide marks.
        for (auto& id : quillimore::mem::MachineMemory::localSlotIds())
            id.store(0);
    }
    ~RegionFixture() override { boost::interprocess::shared_memory_object::remove(regionName.c_str()); }

    // Handles run on the fixture's steady clock, which moves only when the test moves it: the
    // test decides when the pause after a failed try is over.
    std::unique_ptr<quillimore::mem::MachineMemory> makeHandle()
    {
        auto h = std::make_unique<quillimore::mem::MachineMemory>(store.path(), regionName);
        h->setSteadyClockForTests(&steadyNow);
        return h;
    }
    static void pastPause() { steadyMs += 3'600'000; }
    static uint64_t steadyNow() { return steadyMs.load(); }

    std::string livePath() const { return store / "memory.bin"; }
    std::string regionPath() const { return quillimore::mem::regionPathFor(regionName); }

    static inline std::atomic<uint64_t> steadyMs{1'000'000};

    TempFolder store;
    std::string regionName;
};

// Runs body in a child process and returns its exit code (or 128 + signal). The child leaves
// with _exit, so no test machinery of the parent runs twice.
template <class Body>
int runInChild(Body&& body)
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace quillimore::testing
