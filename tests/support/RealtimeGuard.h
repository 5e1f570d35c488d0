// RealtimeGuard: counts allocations, mutex locks, file opens and queries made by the current thread while
// a guard is alive, so a test can show that an audio callback does none of them.
#pragma once

#include <cstdint>

namespace quillimore::test {

struct RealtimeCounts {
    uint64_t allocations = 0;
    uint64_t locks = 0;
    uint64_t fileOpens = 0;
    uint64_t fileQueries = 0; // fstat: the size or kind of an open file
};

// Counting happens only on the thread that made the guard, only while it lives.
class RealtimeGuard {
public:
    RealtimeGuard();
    ~RealtimeGuard();
    RealtimeGuard(const RealtimeGuard&) = delete;
    RealtimeGuard& operator=(const RealtimeGuard&) = delete;

    RealtimeCounts counts() const;
    // False in sanitizer builds, where nothing is counted.
    static bool enabled();
};

}  // namespace quillimore::test
