// SpscRing: a fixed ring between exactly one producer thread and one consumer thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

namespace quillimore {

// Two free-running 32-bit counters; entry c lives at c % N, so N must divide 2^32 for the
// wrap-around of the counters to keep the mapping. The ring is empty when the counters are equal
// and full when they are N apart. A full ring drops the new entry: neither side ever waits.
// [any-thread, lock-free] with one fixed producer and one fixed consumer.
template <typename T, uint32_t N>
class SpscRing {
    static_assert(N > 0 && (N & (N - 1)) == 0, "ring size must be a power of two");
    static_assert(std::is_trivially_copyable_v<T>, "entries are copied between threads");

public:
    // [producer] false when the ring is full and the entry was dropped.
    bool push(const T& entry) noexcept {
        const uint32_t w = write.load(std::memory_order_relaxed);
        const uint32_t r = read.load(std::memory_order_acquire);
        if (w - r > N - 1) return false;
        entries[w % N] = entry;
        write.store(w + 1, std::memory_order_release);
        return true;
    }

    // [consumer] false when the ring is empty.
    bool pop(T& out) noexcept {
        const uint32_t r = read.load(std::memory_order_relaxed);
        const uint32_t w = write.load(std::memory_order_acquire);
        if (w == r) return false;
        out = entries[r % N];
        read.store(r + 1, std::memory_order_release);
        return true;
    }

    // [any-thread] entries waiting; only a hint while the other side runs.
    uint32_t size() const noexcept {
        return write.load(std::memory_order_acquire) - read.load(std::memory_order_acquire);
    }

    static constexpr uint32_t capacity() noexcept { return N; }

    // Counters are public so that tests can start them near the 32-bit wrap.
    std::atomic<uint32_t> write{0};  // producer's counter
    std::atomic<uint32_t> read{0};   // consumer's counter

private:
    T entries[N]{};
};

}  // namespace quillimore
