// Counts heap allocations and mutex locks made by the calling thread while a probe is armed.
#include "tests/clap/RealtimeProbe.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cstddef>

namespace {

thread_local bool tArmed = false;
thread_local std::uint64_t tAllocations = 0;
thread_local std::uint64_t tLocks = 0;

}  // namespace

#ifndef QUILLIMORE_NO_ALLOC_HOOKS

extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);

namespace {

using LockFn = int (*)(pthread_mutex_t*);
LockFn realLock() {
  static LockFn fn = reinterpret_cast<LockFn>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
  return fn;
}
// Resolved before any probe is armed: dlsym may itself lock or allocate.
const LockFn kResolved = realLock();

}  // namespace

extern "C" void* malloc(std::size_t n) {
  if (tArmed) ++tAllocations;
  return __libc_malloc(n);
}

extern "C" void* calloc(std::size_t n, std::size_t size) {
  if (tArmed) ++tAllocations;
  return __libc_calloc(n, size);
}

extern "C" void* realloc(void* p, std::size_t n) {
  if (tArmed) ++tAllocations;
  return __libc_realloc(p, n);
}

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
  if (tArmed) ++tLocks;
  return (kResolved != nullptr ? kResolved : realLock())(m);
}

#endif  // QUILLIMORE_NO_ALLOC_HOOKS

namespace quillimore::test {

bool RealtimeProbe::hooked() {
#ifdef QUILLIMORE_NO_ALLOC_HOOKS
  return false;
#else
  return true;
#endif
}

RealtimeProbe::RealtimeProbe() {
  tAllocations = 0;
  tLocks = 0;
  tArmed = true;
}

RealtimeProbe::~RealtimeProbe() { tArmed = false; }

std::uint64_t RealtimeProbe::allocations() const { return tAllocations; }
std::uint64_t RealtimeProbe::locks() const { return tLocks; }

}  // namespace quillimore::test
