// Tests of the floating-point mode held for one audio block.
#include "plugin/FloatModeScope.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

using quillimore::FloatModeScope;

namespace {
struct CsrRestore {
    unsigned saved = _mm_getcsr();
    ~CsrRestore() { _mm_setcsr(saved); }
};
}  // namespace

TEST(FloatModeScope, SetsFlushToZeroAndMasksThenRestoresTheHostWord) {
    CsrRestore restore;
    struct Case { unsigned host; };
    const Case cases[] = {
        {0x1f80u},           // the usual default: masks set, no flush
        {0x0000u},           // a host that unmasked every exception
        {0x1f80u | 0x40u},   // denormals-are-zero set by the host: kept
    };
    for (const Case& c : cases) {
        _mm_setcsr(c.host);
        {
            FloatModeScope scope;
            const unsigned inside = _mm_getcsr();
            EXPECT_EQ(inside & 0x9f80u, 0x9f80u) << std::hex << c.host;
            EXPECT_EQ(inside & 0x40u, c.host & 0x40u) << std::hex << c.host;
            // A denormal result is flushed to zero inside the block.
            volatile float tiny = 1e-38f;
            volatile float r = tiny * 1e-3f;
            EXPECT_EQ(r, 0.0f);
        }
        EXPECT_EQ(_mm_getcsr() & ~0x3fu, c.host & ~0x3fu) << std::hex << c.host;
    }
}

TEST(FloatModeScope, LeavesAWordThatAlreadyHasTheBitsUntouched) {
    CsrRestore restore;
    _mm_setcsr(0x9f80u | 0x40u);
    {
        FloatModeScope scope;
        EXPECT_EQ(_mm_getcsr() & ~0x3fu, 0x9fc0u);
        // A change made inside the block by someone else is not undone by the scope.
        _mm_setcsr(0x9f80u);
    }
    EXPECT_EQ(_mm_getcsr() & ~0x3fu, 0x9f80u);
}
