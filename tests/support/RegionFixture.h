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

    std::unique_ptr<quillimore::mem::MachineMemory> makeHandle()
    {
        return std::make_unique<quillimore::mem::MachineMemory>(store.path(), regionName);
    }

    std::string livePath() const { return store / "memory.bin"; }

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
