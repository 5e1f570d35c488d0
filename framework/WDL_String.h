// WDL_String: the small owned text the framework hands names and display texts in.
#pragma once

#include <string>

namespace iplug {

class WDL_String {
 public:
  WDL_String() = default;
  explicit WDL_String(const char* text) { Set(text); }

  // maxLength > 0 keeps at most that many bytes (cut byte-wise).
  void Set(const char* text, int maxLength = 0);
  void Append(const char* text, int maxLength = 0);
  // printf-style; the result keeps at most maxLength bytes when maxLength > 0.
  void SetFormatted(int maxLength, const char* format, ...) __attribute__((format(printf, 3, 4)));
  const char* Get() const { return text_.c_str(); }
  int GetLength() const { return static_cast<int>(text_.size()); }
  void Clear() { text_.clear(); }

 private:
  std::string text_;
};

}  // namespace iplug

// The framework's string type is used unqualified in plug-in signatures.
using WDL_String = iplug::WDL_String;
