// MemoryState: the default value and the value check.
#include "mem/MemoryState.h"

#include <cmath>
#include <cstring>

namespace quillimore::mem {
namespace {

double clampInk(double v) noexcept
{
    if (!std::isfinite(v) || v < 0.0)
        return 0.0;
    return v > 20.0 ? 20.0 : v;
}

} // namespace

MemoryState defaultState() noexcept
{
    MemoryState s;
    std::memset(&s, 0, sizeof s);
    s.forgetDays = kDefaultForgetDays;
    s.engravePct = kDefaultEngravePct;
    s.rate = 1.0;
    return s;
}

void sanitizeState(MemoryState& state) noexcept
{
    for (double& v : state.trace)
        v = clampInk(v);
    for (float& w : state.cart.weight)
        w = static_cast<float>(clampInk(w));
    if (!std::isfinite(state.forgetDays))
        state.forgetDays = 0.0;
    if (!std::isfinite(state.engravePct))
        state.engravePct = -1.0;
    // The instrument's own ranges, which only a file or another build can have left: a Forget
    // of 1e308 days would never forget, an Engrave of 1e308 % fills the trace at one note.
    // What is not above 0 (Forget) or below 0 (Engrave) stays for the caller to replace.
    if (state.forgetDays > kMaxForgetDays)
        state.forgetDays = kMaxForgetDays;
    else if (state.forgetDays > 0.0 && state.forgetDays < kMinForgetDays)
        state.forgetDays = kMinForgetDays;
    if (state.engravePct > kMaxEngravePct)
        state.engravePct = kMaxEngravePct;
    if (!std::isfinite(state.yours.yours[1]) || state.yours.yours[1] < 0.0)
        state.yours.yours[1] = 0.0;
    if (!std::isfinite(state.rate) || state.rate < 1.0)
        state.rate = 1.0;
}

MemoryFileBodyV1 bodyOf(const MemoryState& state) noexcept
{
    MemoryFileBodyV1 body;
    std::memcpy(body.trace, state.trace, sizeof body.trace);
    body.forgetDays = state.forgetDays;
    body.engravePct = state.engravePct;
    return body;
}

void setTraceFrom(MemoryState& state, const MemoryFileBodyV1& body) noexcept
{
    std::memcpy(state.trace, body.trace, sizeof state.trace);
}

void terminateName(memfmt::MemoryNameV3& name) noexcept { name.name[sizeof name.name - 1] = '\0'; }

} // namespace quillimore::mem
