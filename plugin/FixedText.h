// FixedText: zero-terminated text in fixed byte arrays, cut byte-wise.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace quillimore {

// Copies at most N - 1 bytes of `text` and zeroes the rest. The cut may fall inside a multi-byte
// UTF-8 character; readers must accept that.
template <std::size_t N>
void copyCut(char (&dst)[N], std::string_view text) {
  static_assert(N > 0);
  const std::size_t n = std::min(text.size(), N - 1);
  std::memset(dst, 0, N);
  std::memcpy(dst, text.data(), n);
}

// The text up to the first zero byte, never reading past `capacity` bytes.
inline std::string fixedText(const char* src, std::size_t capacity) {
  const void* zero = std::memchr(src, 0, capacity);
  const std::size_t n = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - src) : capacity;
  return std::string(src, n);
}

template <std::size_t N>
std::string fixedText(const char (&src)[N]) {
  return fixedText(src, N);
}

}  // namespace quillimore
