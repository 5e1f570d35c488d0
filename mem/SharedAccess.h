// Access to words that other processes and threads read and write at the same time: every
// such access goes through std::atomic_ref, so the compiler keeps it whole and in order (on
// x86-64 a relaxed or acquire/release access is a plain move).
#pragma once

#include <atomic>
#include <cstdint>

namespace quillimore::mem {

static_assert(std::atomic_ref<uint32_t>::is_always_lock_free);
static_assert(std::atomic_ref<uint64_t>::is_always_lock_free);
static_assert(std::atomic_ref<int64_t>::is_always_lock_free);

template <class T>
T sharedLoad(const T& field, std::memory_order order = std::memory_order_relaxed) noexcept
{
    return std::atomic_ref<T>(const_cast<T&>(field)).load(order);
}

template <class T>
void sharedStore(T& field, T value, std::memory_order order = std::memory_order_relaxed) noexcept
{
    std::atomic_ref<T>(field).store(value, order);
}

// One locked read-modify-write; returns the value before the addition.
template <class T>
T sharedAdd(T& field, T amount) noexcept
{
    return std::atomic_ref<T>(field).fetch_add(amount, std::memory_order_acq_rel);
}

template <class T>
bool sharedCompareExchange(T& field, T& expected, T desired) noexcept
{
    return std::atomic_ref<T>(field).compare_exchange_strong(expected, desired, std::memory_order_acq_rel,
                                                             std::memory_order_acquire);
}

} // namespace quillimore::mem
