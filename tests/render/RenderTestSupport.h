// Render test helpers: an in-memory sink, and the environment that points the test builds of
// the modules at a temporary store folder and a region of the test's own.
#pragma once

#include "tests/support/TempFolder.h"
#include "tools/render/RenderJob.h"

#include <boost/interprocess/shared_memory_object.hpp>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace quillimore::testing {

// Keeps everything it is given; counts the calls.
class MemorySink final : public render::AudioSink {
public:
    bool write(const double* l, const double* r, int frames) override
    {
        left.insert(left.end(), l, l + frames);
        right.insert(right.end(), r, r + frames);
        ++calls;
        return true;
    }

    bool allFinite() const
    {
        auto finite = [](double v) { return std::isfinite(v); };
        return std::all_of(left.begin(), left.end(), finite) && std::all_of(right.begin(), right.end(), finite);
    }

    // Largest magnitude over frames [from, to) of both channels.
    double peak(std::size_t from = 0, std::size_t to = SIZE_MAX) const
    {
        double p = 0.0;
        for (std::size_t i = from; i < std::min(to, left.size()); ++i)
            p = std::max({p, std::fabs(left[i]), std::fabs(right[i])});
        return p;
    }

    std::vector<double> left, right;
    int calls = 0;
};

// The test builds of both modules read these names when an instance is made.
class ModuleEnvironment : public ::testing::Test {
protected:
    ModuleEnvironment()
    {
        static std::atomic<int> counter{0};
        region = "quillimore_test.render." + std::to_string(::getpid()) + "." + std::to_string(counter++);
        boost::interprocess::shared_memory_object::remove(region.c_str());
        ::setenv("QUILLIMORE_TEST_STORE", store.path().c_str(), 1);
        ::setenv("QUILLIMORE_TEST_REGION", region.c_str(), 1);
        // Anything that still asks for the per-user folder lands in the temporary one too.
        ::setenv("XDG_DATA_HOME", (store / "xdg").c_str(), 1);
    }
    ~ModuleEnvironment() override
    {
        boost::interprocess::shared_memory_object::remove(region.c_str());
        ::unsetenv("QUILLIMORE_TEST_STORE");
        ::unsetenv("QUILLIMORE_TEST_REGION");
    }

    TempFolder store;
    std::string region;
};

} // namespace quillimore::testing
