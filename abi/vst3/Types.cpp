// Types: UTF-8 <-> UTF-16 conversions for the fixed text fields.
#include "abi/vst3/Types.h"

namespace vst {

// Each lead byte gives its payload bits and its count of continuation bytes. For example, C3 A9
// gives (0x03 << 6) | 0x29 = 0xE9. A code point at or above 0x10000 becomes a surrogate pair:
// 0x1F600 − 0x10000 = 0xF600, which gives 0xD800 + 0x3D and 0xDC00 + 0x200.
void toUtf16(const char* text, TChar* out, int n) {
  if (!out || n <= 0) return;
  int o = 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text ? text : "");
  // Stops one unit short of n, so a terminating zero always fits.
  while (*s && o < n - 1) {
    uint32 cp = '?';
    int extra = 0;
    if (*s < 0x80) {
      cp = *s;
    } else if ((*s & 0xE0) == 0xC0) {
      cp = *s & 0x1F, extra = 1;
    } else if ((*s & 0xF0) == 0xE0) {
      cp = *s & 0x0F, extra = 2;
    } else if ((*s & 0xF8) == 0xF0) {
      // A lead byte that matches none of these, such as a stray continuation byte, keeps '?' and
      // extra 0 and is consumed alone.
      cp = *s & 0x07, extra = 3;
    }
    ++s;
    for (int i = 0; i < extra; ++i) {
      // A bad or missing continuation byte, including the terminating zero, ends the sequence
      // without being consumed, so it is read again as the next lead byte.
      if ((*s & 0xC0) != 0x80) {
        cp = '?';
        break;
      }
      cp = (cp << 6) | (*s++ & 0x3F);
    }
    if (cp >= 0x10000) {
      // A pair that does not fit before the terminator is dropped whole and ends the copy, so a
      // high surrogate is never left alone.
      if (o + 2 > n - 1) break;
      cp -= 0x10000;
      out[o++] = static_cast<TChar>(0xD800 + (cp >> 10));
      out[o++] = static_cast<TChar>(0xDC00 + (cp & 0x3FF));
    } else {
      out[o++] = static_cast<TChar>(cp);
    }
  }
  // Zero-fills the whole rest of the field, not just one terminator.
  for (int i = o; i < n; ++i) out[i] = 0;
}

void toUtf8(const TChar* text, int n, char* out, int outSize) {
  if (!out || outSize <= 0) return;
  int o = 0;
  for (int i = 0; text && i < n && text[i]; ++i) {
    uint32 cp = text[i];
    // A high surrogate joins a following low one into one code point; any other surrogate unit
    // becomes '?'.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp < 0xE000) {
      cp = '?';
    }
    char buf[4];
    int len;
    if (cp < 0x80) {
      buf[0] = static_cast<char>(cp), len = 1;
    } else if (cp < 0x800) {
      buf[0] = static_cast<char>(0xC0 | (cp >> 6)), buf[1] = static_cast<char>(0x80 | (cp & 0x3F)), len = 2;
    } else if (cp < 0x10000) {
      buf[0] = static_cast<char>(0xE0 | (cp >> 12)), buf[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      buf[2] = static_cast<char>(0x80 | (cp & 0x3F)), len = 3;
    } else {
      buf[0] = static_cast<char>(0xF0 | (cp >> 18)), buf[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      buf[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), buf[3] = static_cast<char>(0x80 | (cp & 0x3F)), len = 4;
    }
    if (o + len > outSize - 1) break;  // never split a character
    for (int k = 0; k < len; ++k) out[o++] = buf[k];
  }
  // o never passes outSize − 1 because of the check above, so the terminator always fits.
  out[o] = '\0';
}

void copyAscii(const char* text, char8* out, int n) {
  if (!out || n <= 0) return;
  std::memset(out, 0, static_cast<size_t>(n));
  // Copies at most n − 1 bytes, cutting on bytes rather than on characters; the memset leaves the
  // last byte zero.
  if (text) std::strncpy(out, text, static_cast<size_t>(n - 1));
}

}  // namespace vst
