// SeqBox: a sequence-locked box around a record in shared memory. One writer at a time (the
// caller guarantees it); readers that may not wait (the audio thread, the editor) copy the
// record and retry, at most 8 times, when a write overlapped their copy.
#pragma once

#include "mem/SharedAccess.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace quillimore::mem {

template <class T>
struct SeqBox {
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert(sizeof(T) % 4 == 0, "the value is copied as 32-bit words");
    static constexpr size_t kWords = sizeof(T) / 4;
    static constexpr int kLoadAttempts = 8;

    // 0 never written; odd while a write is under way; even and non-zero when stable.
    uint64_t seq;
    // The record, kept as 32-bit words so that every access to it is a whole-word atomic one
    // and never a torn or merged plain copy.
    uint32_t value[kWords];

    // [single writer] Stores v. The value is first copied to a private buffer (v may itself
    // lie in shared memory), so the odd window covers only the copy into the box. The
    // sequence is made odd with `| 1` first: a writer that died mid-store left it odd, and
    // adding 1 to that would leave the parity inverted for good.
    void store(const T& v) noexcept
    {
        uint32_t buffer[kWords];
        std::memcpy(buffer, &v, sizeof(T));
        const uint64_t odd = sharedLoad(seq) | 1u;
        sharedStore(seq, odd);
        std::atomic_thread_fence(std::memory_order_release);
        for (size_t i = 0; i < kWords; ++i)
            sharedStore(value[i], buffer[i]);
        sharedStore(seq, odd + 1, std::memory_order_release);
    }

    // [any-thread, lock-free] True with a stable copy in out; false when the box was never
    // written (at once) or 8 attempts each met a write. Allocates nothing; out is untouched
    // on false.
    bool load(T& out) const noexcept
    {
        uint32_t buffer[kWords];
        for (int attempt = 0; attempt < kLoadAttempts; ++attempt) {
            const uint64_t before = sharedLoad(seq, std::memory_order_acquire);
            if (before == 0)
                return false;
            if (before & 1u)
                continue;
            for (size_t i = 0; i < kWords; ++i)
                buffer[i] = sharedLoad(value[i]);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sharedLoad(seq) != before)
                continue;
            std::memcpy(&out, buffer, sizeof(T));
            return true;
        }
        return false;
    }

    // [single writer] The words as they stand, stable or not: for the writer that recovers a
    // box whose previous writer died in the middle of a store.
    void loadAsIs(T& out) const noexcept
    {
        uint32_t buffer[kWords];
        for (size_t i = 0; i < kWords; ++i)
            buffer[i] = sharedLoad(value[i]);
        std::memcpy(&out, buffer, sizeof(T));
    }

    uint64_t sequence() const noexcept { return sharedLoad(seq, std::memory_order_acquire); }

    // [single writer] Marks the box as never written (a freshly claimed slot).
    void resetSequence() noexcept { sharedStore(seq, uint64_t{0}, std::memory_order_release); }
};

} // namespace quillimore::mem
