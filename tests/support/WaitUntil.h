// waitUntil: polls a condition until it holds or a deadline passes, for tests whose other side
// (another process, another thread, the kernel) moves on its own time.
#pragma once

#include <chrono>
#include <thread>

namespace quillimore::test {

// Long on purpose: a loaded machine can stall the other side for seconds, and a condition that
// holds ends the wait at once, so only a test that is failing anyway waits this long.
inline constexpr std::chrono::seconds kPatience{60};

// Calls `holds` until it returns true (then true) or `limit` has passed (then false).
template <class Condition>
bool waitUntil(Condition&& holds, std::chrono::milliseconds limit = kPatience,
               std::chrono::milliseconds pause = std::chrono::milliseconds(5))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (holds())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(pause);
    }
}

} // namespace quillimore::test
