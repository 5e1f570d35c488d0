// The engine's output stays within -120 dB (relative to each channel's peak) of the reference
// renders, whichever kernels the machine runs.
#include "ReferenceRender.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dsptest::reference;

TEST(ReferenceRender, EveryCaseMatchesTheReferenceWithin120dB)
{
    const auto stored = readFile(QUILLIMORE_REFERENCE_RENDER);
    ASSERT_EQ(stored.size(), cases().size()) << "unreadable or stale " << QUILLIMORE_REFERENCE_RENDER;
    constexpr double kLimit = 1e-6; // -120 dB
    for (std::size_t c = 0; c < cases().size(); ++c) {
        SCOPED_TRACE(cases()[c].name);
        const auto now = renderCase(cases()[c]);
        ASSERT_EQ(now.size(), stored[c].size());
        for (std::size_t k = 0; k < now.size(); ++k) {
            SCOPED_TRACE("channel " + std::to_string(k));
            const Channel& want = stored[c][k];
            const Channel& got = now[k];
            ASSERT_EQ(got.kept.size(), want.kept.size());
            // Every case makes sound on every channel it keeps: a silent engine cannot pass.
            ASSERT_GT(want.peak, 1e-4);
            double worst = std::fabs(got.peak - want.peak);
            for (std::size_t i = 0; i < got.kept.size(); ++i)
                worst = std::max(worst, std::fabs(static_cast<double>(got.kept[i]) - want.kept[i]));
            EXPECT_LE(worst, kLimit * want.peak) << "error " << 20 * std::log10(worst / want.peak + 1e-300) << " dB";
        }
    }
}
