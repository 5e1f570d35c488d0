// PresetLibraryText: parsing and writing the user preset lines.
#include "plugin/PresetLibraryText.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace quillimore {

namespace {

// White space as the C locale's isspace sees it; the number reader skips it, TAB included.
bool isCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

struct Number {
  double value;
  std::size_t end;  // one past the number's last byte
};

// Reads one decimal number starting at `pos` the way strtod does in the C locale (leading
// white space, an optional sign, decimal or hexadecimal digits), but independent of the
// process locale. A number whose text starts at or after `limit` is not taken. Infinities,
// NaN and values out of double range are refused: they cannot be recalled into a parameter.
std::optional<Number> readNumber(std::string_view s, std::size_t pos, std::size_t limit) {
  while (pos < s.size() && isCSpace(s[pos])) ++pos;
  if (pos >= limit || pos >= s.size()) return std::nullopt;

  bool negative = false;
  std::size_t p = pos;
  if (s[p] == '+' || s[p] == '-') {
    negative = s[p] == '-';
    ++p;
  }
  const char* first = s.data() + p;
  const char* last = s.data() + s.size();
  auto format = std::chars_format::general;
  if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
      isHexDigit(first[2])) {
    first += 2;
    format = std::chars_format::hex;
  }
  // from_chars takes no sign of its own after ours: "+-1" is no number, as for strtod.
  if (first == last || *first == '-' || *first == '+') return std::nullopt;

  double value = 0.0;
  const auto [ptr, ec] = std::from_chars(first, last, value, format);
  if (ec != std::errc{} || !std::isfinite(value)) return std::nullopt;
  const auto end = static_cast<std::size_t>(ptr - s.data());
  if (end > limit) return std::nullopt;
  return Number{negative ? -value : value, end};
}

// Parses one line (its LF, if any, already cut off); false when the line is to be skipped.
bool parseLine(std::string_view line, UserPreset& out) {
  if (line.size() < 2 || line[0] != 'p' || line[1] != '1') return false;
  const std::size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return false;

  std::string_view name = line.substr(tab + 1);
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.remove_suffix(1);
  if (name.empty()) return false;

  UserPreset record;
  std::size_t pos = 2;
  int taken = 0;
  while (taken < kForget) {
    const auto n = readNumber(line, pos, tab);
    if (!n) break;
    record.values[static_cast<std::size_t>(taken)] = n->value;
    record.has[static_cast<std::size_t>(taken)] = true;
    pos = n->end;
    ++taken;
  }
  if (taken == 0) return false;

  if (taken == kForget && pos < tab) {
    for (int i = 0; i < kCharacterCount; ++i) {
      const auto n = readNumber(line, pos, tab);
      if (!n) break;
      record.character[static_cast<std::size_t>(i)] = clampCharacter(i, n->value);
      pos = n->end;
    }
  }
  record.name.assign(name);
  out = std::move(record);
  return true;
}

void appendFixed6(std::string& out, double v) {
  // A value that could not be read back would cut the line short; write it like an absent one.
  if (!std::isfinite(v)) v = 0.0;
  char buf[400];  // the widest double in fixed notation with 6 decimals is about 317 bytes
  const auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 6);
  out.push_back(' ');
  if (ec == std::errc{}) out.append(buf, ptr);
  else out.append("0.000000");
}

}  // namespace

void parseLibraryText(std::string_view text, std::vector<UserPreset>& list) {
  list.clear();
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t lf = text.find('\n', start);
    const std::size_t end = lf == std::string_view::npos ? text.size() : lf;
    UserPreset record;
    if (parseLine(text.substr(start, end - start), record)) list.push_back(std::move(record));
    if (lf == std::string_view::npos) break;
    start = lf + 1;
  }
}

std::string formatLibraryLine(const UserPreset& preset) {
  std::string line = "p1";
  for (int i = 0; i < kForget; ++i) appendFixed6(line, preset.values[static_cast<std::size_t>(i)]);
  for (double c : preset.character) appendFixed6(line, c);
  line.push_back('\t');
  line.append(preset.name);
  line.push_back('\n');
  return line;
}

std::string formatLibraryText(const std::vector<UserPreset>& list) {
  std::string text;
  for (const auto& p : list) text.append(formatLibraryLine(p));
  return text;
}

bool isStorablePresetName(std::string_view name) {
  return !name.empty() && name.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace quillimore
