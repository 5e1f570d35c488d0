// Wall-clock forgetting.
#include "mem/WallClockForget.h"

#include <algorithm>
#include <cmath>

namespace quillimore::mem {

void applyWallClockForget(MemoryFileBodyV1& body, memfmt::MemoryCartV1& cart, uint64_t lastTime, uint64_t now,
                          double rate) noexcept
{
    // "!(x > 0)" also refuses a NaN setting, which would otherwise wipe the memory.
    if (lastTime >= now || !(body.forgetDays > 0.0))
        return;
    double dt = static_cast<double>(now - lastTime);
    if (rate >= 1.0)
        dt *= rate;
    const double k = std::exp(-dt / (body.forgetDays * 86400.0));
    for (double& v : body.trace)
        v = std::clamp(v * k, 0.0, 20.0);
    for (float& w : cart.weight)
        w = static_cast<float>(std::clamp(static_cast<double>(w) * k, 0.0, 20.0));
}

} // namespace quillimore::mem
