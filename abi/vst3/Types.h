// Types: the VST3 scalar types, result codes, interface ids and UTF-16 helpers (Linux x86_64).
#pragma once

#include <cstdint>
#include <cstring>

namespace vst {

using int8 = int8_t;
using uint8 = uint8_t;
using int16 = int16_t;
using uint16 = uint16_t;
using int32 = int32_t;
using uint32 = uint32_t;
using int64 = int64_t;
using uint64 = uint64_t;
using TBool = uint8_t;
using char8 = char;
using char16 = char16_t;
using TChar = char16;
using String128 = TChar[128];
using FIDString = const char8*;
using tresult = int32;
using ParamID = uint32;
using ParamValue = double;
using SpeakerArrangement = uint64;
using TSize = int64;
using TUID = char[16];

// Result codes as the Linux ABI defines them (not the Windows HRESULT values).
enum : tresult {
  kNoInterface = -1,
  kResultOk = 0,
  kResultTrue = 0,
  kResultFalse = 1,
  kInvalidArgument = 2,
  kNotImplemented = 3,
  kInternalError = 4,
  kNotInitialized = 5,
  kOutOfMemory = 6,
};

// An interface or class id. Outside Windows the four 32-bit words are laid out most significant
// byte first, word after word.
struct Uid {
  char bytes[16];

  static constexpr Uid fromWords(uint32 a, uint32 b, uint32 c, uint32 d) {
    Uid u{};
    const uint32 words[4] = {a, b, c, d};
    for (int w = 0; w < 4; ++w) {
      for (int i = 0; i < 4; ++i) u.bytes[w * 4 + i] = static_cast<char>((words[w] >> (24 - 8 * i)) & 0xFF);
    }
    return u;
  }
  bool matches(const char* other) const { return other && std::memcmp(bytes, other, 16) == 0; }
};

// Copies a UTF-8/ASCII text into a fixed UTF-16 field (at most n - 1 units, then a zero).
// Multi-byte UTF-8 sequences are decoded; invalid bytes become '?'.
void toUtf16(const char* text, TChar* out, int n);
// The reverse, for names that come from a host; stops at n units or the first zero.
void toUtf8(const TChar* text, int n, char* out, int outSize);
// Copies into a fixed char8 field, cut to n - 1 bytes and zero-filled.
void copyAscii(const char* text, char8* out, int n);

}  // namespace vst
