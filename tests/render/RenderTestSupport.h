// Render test helpers: an in-memory sink, and the environment that points the test builds of
// the modules at a temporary store folder and a region of the test's own.
#pragma once

#include "tests/support/RegionFixture.h"
#include "tools/render/RenderJob.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The test builds of both modules read these names when an instance is made: the fixture's
// temporary store folder and region of the test's own.
class ModuleEnvironment : public RegionFixture {
protected:
    ModuleEnvironment()
    {
        ::setenv("QUILLIMORE_TEST_STORE", store.path().c_str(), 1);
        ::setenv("QUILLIMORE_TEST_REGION", regionName.c_str(), 1);
        // Anything that still asks for the per-user folder lands in the temporary one too.
        ::setenv("XDG_DATA_HOME", (store / "xdg").c_str(), 1);
    }
    ~ModuleEnvironment() override
    {
        ::unsetenv("QUILLIMORE_TEST_STORE");
        ::unsetenv("QUILLIMORE_TEST_REGION");
    }
};

} // namespace quillimore::testing
