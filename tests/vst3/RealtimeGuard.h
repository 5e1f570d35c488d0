// RealtimeGuard: counts heap allocations and mutex locks made by the current thread while a
// guard is alive. The hooks replace malloc & co. and pthread_mutex_lock for the whole test
// executable, so calls made inside a loaded plug-in module are seen too.
#pragma once

namespace rtguard {

struct Counts {
  long allocations = 0;
  long locks = 0;
};

class Scope {
 public:
  Scope();
  ~Scope();
  Counts counts() const;

 private:
  Counts start_;
};

// Whether the hooks are live in this executable (checked once by a self test).
bool hooksWork();

}  // namespace rtguard
