/*
 * Looks up and changes "key=value" entries in settings text that is already in memory, byte by
 * byte and with no decoding. GetInt reads through FindValue and ParseInt, while SetValue returns a
 * changed copy and leaves its input alone. The line walk exists twice, in FindValue and in
 * SetValue, and both must sort lines the same way, or a key that was written might not be read
 * back.
 */
#include "shell/ini_file.h"

namespace tobrino::ini {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Lines are split at the line feed only, so the carriage return of a "\r\n" ending is stripped
// here along with the blanks.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Adding 32 maps 'A' (65) to 'a' (97). Other bytes are compared as they are, so non-ASCII letters
// match only in the same case.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// Gives a view into `content`, valid only as long as those bytes are. Entries before the wanted
// header are passed over, and the next complete header after it ends the search, so later sections
// of the same name are not read.
std::optional<std::string_view> FindValue(std::string_view content, std::string_view section,
                                          std::string_view key) {
  bool inSection = false;
  while (!content.empty()) {
    const std::size_t end = content.find('\n');
    const std::string_view line = Trim(content.substr(0, end));
    content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) continue;
      if (inSection) return std::nullopt;  // the section ended without the key
      inSection = SameName(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find('=');
    // A line without '=' is no entry and is skipped.
    if (equals == std::string_view::npos) continue;
    if (SameName(Trim(line.substr(0, equals)), key)) return Trim(line.substr(equals + 1));
  }
  return std::nullopt;
}

// Unsigned arithmetic keeps a long run of digits from overflowing a signed number; it wraps
// instead, so "4294967298" gives 2. Reading stops at the first byte that is no digit: "+7 x" gives
// 7.
std::int32_t ParseInt(std::string_view value) {
  std::size_t i = 0;
  while (i < value.size() && IsBlank(value[i])) ++i;
  bool negative = false;
  if (i < value.size() && (value[i] == '+' || value[i] == '-')) negative = value[i++] == '-';
  std::uint32_t number = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    number = number * 10 + static_cast<std::uint32_t>(value[i] - '0');
  }
  if (negative) number = 0u - number;
  return static_cast<std::int32_t>(number);
}

std::int32_t GetInt(std::string_view content, std::string_view section, std::string_view key,
                    std::int32_t fallback) {
  const std::optional<std::string_view> value = FindValue(content, section, key);
  // An empty value counts as missing, but one that is not a number does not: it is parsed and
  // gives 0.
  if (!value || value->empty()) return fallback;
  return ParseInt(*value);
}

namespace {

// The line ending of the content's first line, or `fallback` when it has none.
std::string_view LineEnding(std::string_view content, std::string_view fallback) {
  const std::size_t lf = content.find('\n');
  if (lf == std::string_view::npos) return fallback;
  return lf > 0 && content[lf - 1] == '\r' ? std::string_view("\r\n") : std::string_view("\n");
}

}  // namespace

// Replaces the value in place when the key is found, and otherwise adds a line at insertAt. That
// offset follows the section's header and then each of its lines that is neither blank nor a
// comment, so comments closing the section stay below the added key.
std::string SetValue(std::string_view content, std::string_view section, std::string_view key,
                     std::string_view value, std::string_view newline) {
  const std::string_view nl = LineEnding(content, newline);
  // Lines are classified exactly as FindValue classifies them.
  bool inSection = false;
  std::size_t insertAt = std::string_view::npos;  // after the section's last entry
  for (std::size_t pos = 0; pos < content.size();) {
    const std::size_t lf = content.find('\n', pos);
    const std::size_t end = lf == std::string_view::npos ? content.size() : lf;
    const std::size_t next = lf == std::string_view::npos ? content.size() : lf + 1;
    const std::string_view raw = content.substr(pos, end - pos);
    const std::string_view line = Trim(raw);
    pos = next;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) {
        if (inSection) insertAt = next;  // not a header: a line of the section
        continue;
      }
      // insertAt still points into the section just left, so the new key goes there and not under
      // this header.
      if (inSection) break;  // the section ended without the key
      inSection = SameName(Trim(line.substr(1, close - 1)), section);
      if (inSection) insertAt = next;
      continue;
    }
    if (!inSection) continue;
    insertAt = next;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos || !SameName(Trim(line.substr(0, equals)), key)) continue;
    // Replace the value between the blanks after '=' and the blanks (and the
    // carriage return) at the line's end.
    const std::size_t lineStart = end - raw.size();
    // An offset into `content`, not into the line, since the result is cut from `content`. For a
    // line "A= 5" that starts at offset 10, '=' is at 11 and the value starts at 13.
    std::size_t valueStart = lineStart + raw.find('=') + 1;
    while (valueStart < end && IsBlank(content[valueStart])) ++valueStart;
    std::size_t valueEnd = end;
    // Stopping at valueStart keeps the range from turning negative when nothing but blanks follows
    // '='.
    while (valueEnd > valueStart &&
           (IsBlank(content[valueEnd - 1]) || content[valueEnd - 1] == '\r')) {
      --valueEnd;
    }
    std::string result(content.substr(0, valueStart));
    result += value;
    result += content.substr(valueEnd);
    return result;
  }

  std::string added;
  // With no such section the text goes at the very end; otherwise it goes inside the section, and
  // whatever follows moves down unchanged.
  const std::size_t at = insertAt == std::string_view::npos ? content.size() : insertAt;
  // A last line without a line feed is ended before a line is added after it.
  if (at == content.size() && !content.empty() && content.back() != '\n') added += nl;
  if (insertAt == std::string_view::npos) {
    added += '[';
    added += section;
    added += ']';
    added += nl;
  }
  added += key;
  added += '=';
  added += value;
  added += nl;
  // `at` is the start of a line or the end of the content, so no existing line is split.
  std::string result(content.substr(0, at));
  result += added;
  result += content.substr(at);
  return result;
}

}  // namespace tobrino::ini
