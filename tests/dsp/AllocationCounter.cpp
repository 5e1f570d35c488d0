// AllocationCounter: replacement global allocation functions that count every call.
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Every thread shares this counter; relaxed ordering is enough because only the running total is
// read, and nothing else is ordered by it.
std::atomic<std::size_t> gAllocations{0};

// The call is counted before allocating, so a request that then throws bad_alloc still counts.
// Plain new passes 0 and uses malloc. Larger alignments go to aligned_alloc with the size rounded
// up to a multiple of the alignment: 10 bytes at 64 gives (10 + 63) / 64 · 64 = 64.
void* counted(std::size_t size, std::size_t align)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    // A zero-byte request still returns a distinct non-null pointer, as operator new requires.
    if (size == 0) size = 1;
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                                : std::malloc(size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
} // namespace

std::size_t dsptest::allocationCount() noexcept { return gAllocations.load(std::memory_order_relaxed); }

void* operator new(std::size_t size) { return counted(size, 0); }
void* operator new[](std::size_t size) { return counted(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return counted(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return counted(size, static_cast<std::size_t>(a)); }
// Every delete form releases with free, which handles both malloc and aligned_alloc blocks;
// deletes are never counted.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
