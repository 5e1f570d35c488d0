// IByteChunk: a growable byte buffer of native little-endian values, the unit of saved state.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace iplug {

class IByteChunk {
 public:
  // Appends n raw bytes; returns the new size.
  int PutBytes(const void* data, int n);
  template <class T>
  int Put(const T* value) {
    static_assert(std::is_trivially_copyable_v<T>);
    return PutBytes(value, static_cast<int>(sizeof(T)));
  }

  // Copies n bytes at pos; returns pos + n, or -1 (nothing copied) when they are not all inside.
  int GetBytes(void* out, int n, int pos) const;
  template <class T>
  int Get(T* out, int pos) const {
    static_assert(std::is_trivially_copyable_v<T>);
    return GetBytes(out, static_cast<int>(sizeof(T)), pos);
  }

  int Size() const { return static_cast<int>(bytes_.size()); }
  uint8_t* GetData() { return bytes_.data(); }
  const uint8_t* GetData() const { return bytes_.data(); }
  // New size; grown bytes are zero. Negative sizes are ignored. Returns the size.
  int Resize(int n);
  void Clear() { bytes_.clear(); }

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace iplug
