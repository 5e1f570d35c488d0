// RealtimeGuard: replaces operator new and interposes the C library's lock and open entry points
// in the test executable; everything forwards to the real functions.
#include "tests/support/RealtimeGuard.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>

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

// ---- allocation

void* operator new(std::size_t n) {
    countAllocation();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    countAllocation();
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

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* m) {
    using Fn = int (*)(pthread_mutex_t*);
    static Fn real = nextSymbol<Fn>("pthread_mutex_lock");
    if (tWatching) ++tCounts.locks;
    return real(m);
}

int pthread_mutex_trylock(pthread_mutex_t* m) {
    using Fn = int (*)(pthread_mutex_t*);
    static Fn real = nextSymbol<Fn>("pthread_mutex_trylock");
    if (tWatching) ++tCounts.locks;
    return real(m);
}

FILE* fopen(const char* path, const char* mode) {
    using Fn = FILE* (*)(const char*, const char*);
    static Fn real = nextSymbol<Fn>("fopen");
    if (tWatching) ++tCounts.fileOpens;
    return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
    using Fn = FILE* (*)(const char*, const char*);
    static Fn real = nextSymbol<Fn>("fopen64");
    if (tWatching) ++tCounts.fileOpens;
    return real(path, mode);
}

int open(const char* path, int flags, ...) {
    using Fn = int (*)(const char*, int, ...);
    static Fn real = nextSymbol<Fn>("open");
    mode_t mode = 0;
    if (flags & (O_CREAT | O_TMPFILE)) {
        va_list ap;
        va_start(ap, flags);
        mode = static_cast<mode_t>(va_arg(ap, int));
        va_end(ap);
    }
    if (tWatching) ++tCounts.fileOpens;
    return real(path, flags, mode);
}

}  // extern "C"

#endif  // !QUILLIMORE_RTGUARD_DISABLED
