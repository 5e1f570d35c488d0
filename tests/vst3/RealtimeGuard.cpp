// RealtimeGuard: malloc and pthread_mutex_lock interposers with per-thread counting.
#include "tests/vst3/RealtimeGuard.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstddef>
#include <cstdlib>
#include <mutex>

namespace {

thread_local int tCounting = 0;
thread_local long tAllocations = 0;
thread_local long tLocks = 0;

using LockFn = int (*)(pthread_mutex_t*);
LockFn realLock() {
  static LockFn fn = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  return fn;
}

// Resolve before any test runs, so the lookup's own allocations are not counted.
const bool kResolved = realLock() != nullptr;

}  // namespace

// Sanitizer builds own malloc; there the hooks stay out and the real-time tests skip.
#ifndef RTGUARD_DISABLED

extern "C" {

void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

// Exported, so calls made inside loaded modules land here too.
__attribute__((visibility("default"))) void* malloc(size_t n) {
  if (tCounting) ++tAllocations;
  return __libc_malloc(n);
}

__attribute__((visibility("default"))) void* calloc(size_t n, size_t m) {
  if (tCounting) ++tAllocations;
  return __libc_calloc(n, m);
}

__attribute__((visibility("default"))) void* realloc(void* p, size_t n) {
  if (tCounting) ++tAllocations;
  return __libc_realloc(p, n);
}

__attribute__((visibility("default"))) void free(void* p) { __libc_free(p); }

__attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t* m) {
  if (tCounting) ++tLocks;
  return realLock()(m);
}

}  // extern "C"

#endif  // RTGUARD_DISABLED

namespace rtguard {

Scope::Scope() {
  start_ = {tAllocations, tLocks};
  ++tCounting;
}

Scope::~Scope() { --tCounting; }

Counts Scope::counts() const { return {tAllocations - start_.allocations, tLocks - start_.locks}; }

bool hooksWork() {
#ifdef RTGUARD_DISABLED
  return false;
#else
  if (!kResolved) return false;
  Scope s;
  void* volatile p = std::malloc(16);
  std::free(p);
  std::mutex m;
  m.lock();
  m.unlock();
  return s.counts().allocations >= 1 && s.counts().locks >= 1;
#endif
}

}  // namespace rtguard
