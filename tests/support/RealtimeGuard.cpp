// RealtimeGuard: replaces operator new and interposes the C library's allocation, lock and open
// entry points in the test executable; everything forwards to the real functions. The hooks are
// exported, so with -rdynamic the calls made inside a loaded plug-in module are seen too.
#include "tests/support/RealtimeGuard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

thread_local bool tWatching = false;
thread_local quillimore::test::RealtimeCounts tCounts;

inline void countAllocation() {
    if (tWatching) ++tCounts.allocations;
}

template <typename Fn>
Fn nextSymbol(const char* name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

}  // namespace

namespace quillimore::test {

RealtimeGuard::RealtimeGuard() {
    tCounts = {};
    tWatching = true;
}
RealtimeGuard::~RealtimeGuard() { tWatching = false; }
RealtimeCounts RealtimeGuard::counts() const { return tCounts; }

}  // namespace quillimore::test

bool quillimore::test::RealtimeGuard::enabled() {
#if defined(QUILLIMORE_RTGUARD_DISABLED)
    return false;
#else
    return true;
#endif
}

// The sanitizers bring their own allocator and interceptors; under them nothing is counted.
#if !defined(QUILLIMORE_RTGUARD_DISABLED)

// ---- allocation: malloc & co. count; operator new goes through malloc, except the aligned one.

extern "C" {

void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);

__attribute__((visibility("default"))) void* malloc(size_t n) {
    countAllocation();
    return __libc_malloc(n);
}

__attribute__((visibility("default"))) void* calloc(size_t n, size_t m) {
    countAllocation();
    return __libc_calloc(n, m);
}

__attribute__((visibility("default"))) void* realloc(void* p, size_t n) {
    countAllocation();
    return __libc_realloc(p, n);
}

__attribute__((visibility("default"))) void free(void* p) { __libc_free(p); }

}  // extern "C"

void* operator new(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) {
    countAllocation();
    const std::size_t align = static_cast<std::size_t>(a);
    void* p = std::aligned_alloc(align, (n + align - 1) / align * align);
    if (!p) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t n, std::align_val_t a) { return operator new(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

// ---- locks and files: the executable's definitions win over the C library's.

namespace {

using LockFn = int (*)(pthread_mutex_t*);
using FopenFn = FILE* (*)(const char*, const char*);
using OpenFn = int (*)(const char*, int, ...);
using FstatFn = int (*)(int, struct stat*);

LockFn realLock() {
    static const LockFn fn = nextSymbol<LockFn>("pthread_mutex_lock");
    return fn;
}
LockFn realTryLock() {
    static const LockFn fn = nextSymbol<LockFn>("pthread_mutex_trylock");
    return fn;
}
FopenFn realFopen() {
    static const FopenFn fn = nextSymbol<FopenFn>("fopen");
    return fn;
}
FopenFn realFopen64() {
    static const FopenFn fn = nextSymbol<FopenFn>("fopen64");
    return fn;
}
OpenFn realOpen() {
    static const OpenFn fn = nextSymbol<OpenFn>("open");
    return fn;
}
// A C library older than 2.33 has no fstat symbol (its callers go through __fxstat, not seen).
FstatFn realFstat() {
    static const FstatFn fn = nextSymbol<FstatFn>("fstat");
    return fn;
}

// Resolved before any test runs, so the look-ups' own allocations are never counted.
[[maybe_unused]] const bool kResolved =
    realLock() && realTryLock() && realFopen() && realFopen64() && realOpen() && (realFstat(), true);

}  // namespace

extern "C" {

__attribute__((visibility("default"))) int pthread_mutex_lock(pthread_mutex_t* m) {
    if (tWatching) ++tCounts.locks;
    return realLock()(m);
}

__attribute__((visibility("default"))) int pthread_mutex_trylock(pthread_mutex_t* m) {
    if (tWatching) ++tCounts.locks;
    return realTryLock()(m);
}

__attribute__((visibility("default"))) FILE* fopen(const char* path, const char* mode) {
    if (tWatching) ++tCounts.fileOpens;
    return realFopen()(path, mode);
}

__attribute__((visibility("default"))) FILE* fopen64(const char* path, const char* mode) {
    if (tWatching) ++tCounts.fileOpens;
    return realFopen64()(path, mode);
}

__attribute__((visibility("default"))) int open(const char* path, int flags, ...) {
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (tWatching) ++tCounts.fileOpens;
    return realOpen()(path, flags, mode);
}

__attribute__((visibility("default"))) int fstat(int fd, struct stat* st) {
    if (tWatching) ++tCounts.fileQueries;
    if (const FstatFn fn = realFstat()) return fn(fd, st);
    return static_cast<int>(::syscall(SYS_fstat, fd, st));
}

}  // extern "C"

#endif  // !QUILLIMORE_RTGUARD_DISABLED
