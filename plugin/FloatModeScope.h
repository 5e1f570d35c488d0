// FloatModeScope: flush-to-zero with every floating-point exception masked, for one audio block.
#pragma once

#include <cstdint>
#include <xmmintrin.h>

namespace quillimore {

// MXCSR bits set for the block: FZ (0x8000) and the six exception masks (0x1f80). DAZ (0x40) is
// left as the host set it, so denormal inputs are not zeroed. The old word comes back at the end
// of the scope, and only when this scope changed it. [audio-thread]
class FloatModeScope {
public:
    static constexpr uint32_t kBlockBits = 0x9f80u;

    FloatModeScope() noexcept : saved(_mm_getcsr()) {
        changed = (saved & kBlockBits) != kBlockBits;
        if (changed) _mm_setcsr(saved | kBlockBits);
    }
    ~FloatModeScope() {
        if (changed) _mm_setcsr(saved);
    }
    FloatModeScope(const FloatModeScope&) = delete;
    FloatModeScope& operator=(const FloatModeScope&) = delete;

private:
    uint32_t saved;
    bool changed = false;
};

}  // namespace quillimore
