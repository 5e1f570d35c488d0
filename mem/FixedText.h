// Text fields of binary records: fixed byte arrays, zero-terminated, cut byte-wise.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace quillimore::mem {

// Writes text into field, keeping at most N - 1 bytes and zero-filling the rest, so the record
// carries no stale bytes. The cut is byte-wise: a UTF-8 sequence may lose its tail, as in
// every other reader and writer of these records.
template <size_t N>
void setFixedText(char (&field)[N], std::string_view text) noexcept
{
    static_assert(N > 0);
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memset(field, 0, N);
    if (n > 0)
        std::memcpy(field, text.data(), n);
}

// The text of a field up to its first zero, never past its end (a field read from a file or
// from shared memory may lack its terminator).
template <size_t N>
std::string_view fixedText(const char (&field)[N]) noexcept
{
    const void* zero = std::memchr(field, 0, N);
    return std::string_view(field, zero != nullptr ? static_cast<const char*>(zero) - field : N);
}

} // namespace quillimore::mem
