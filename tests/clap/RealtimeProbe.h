// Counts heap allocations and mutex locks made by the calling thread while a probe is armed,
// through malloc and pthread_mutex_lock hooks in this test binary (a loaded module binds to
// them too).
#pragma once

#include <cstdint>

namespace quillimore::test {

class RealtimeProbe {
 public:
  // False in sanitizer builds, where the hooks are left out.
  static bool hooked();
  RealtimeProbe();   // arms counting on this thread
  ~RealtimeProbe();  // disarms
  std::uint64_t allocations() const;
  std::uint64_t locks() const;
};

}  // namespace quillimore::test
