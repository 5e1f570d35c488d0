// IByteChunk: bounds-checked put and get.
#include "framework/IByteChunk.h"

#include <climits>
#include <cstring>

namespace iplug {

int IByteChunk::PutBytes(const void* data, int n) {
  // The size stays an int, as every position handed around is one.
  if (n > 0 && data && static_cast<long long>(bytes_.size()) + n <= INT_MAX) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  return Size();
}

int IByteChunk::GetBytes(void* out, int n, int pos) const {
  if (pos < 0 || n < 0 || !out) return -1;
  if (static_cast<long long>(pos) + n > static_cast<long long>(bytes_.size())) return -1;
  if (n > 0) std::memcpy(out, bytes_.data() + pos, static_cast<size_t>(n));
  return pos + n;
}

int IByteChunk::Resize(int n) {
  if (n >= 0) bytes_.resize(static_cast<size_t>(n), 0);
  return Size();
}

}  // namespace iplug
