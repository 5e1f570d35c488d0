// WDL_String: bounded set, append and formatting.
#include "framework/WDL_String.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace iplug {

namespace {

// Bytes to copy: 0 for null text, the whole string when maxLength is 0 or less, else up to
// maxLength bytes, stopping at an earlier terminator.
size_t boundedLength(const char* text, int maxLength) {
  if (!text) return 0;
  if (maxLength <= 0) return std::strlen(text);
  return strnlen(text, static_cast<size_t>(maxLength));
}

}  // namespace

void WDL_String::Set(const char* text, int maxLength) {
  text_.assign(text ? text : "", boundedLength(text, maxLength));
}

void WDL_String::Append(const char* text, int maxLength) {
  text_.append(text ? text : "", boundedLength(text, maxLength));
}

void WDL_String::SetFormatted(int maxLength, const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Measuring needs its own va_list copy, because a va_list is used up by the call. For "%d" with
  // 1234, needed is 4 and the buffer holds 5 for the terminator.
  const int needed = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  // An encoding error leaves the string empty rather than keeping the old text.
  if (needed < 0) {
    text_.clear();
  } else {
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), format, args);
    out.resize(static_cast<size_t>(needed));
    // The cut happens after formatting, byte-wise, and can split a multi-byte character.
    if (maxLength > 0 && out.size() > static_cast<size_t>(maxLength)) out.resize(static_cast<size_t>(maxLength));
    text_ = std::move(out);
  }
  va_end(args);
}

}  // namespace iplug
