/*
 * Reads and edits "[Section]" and "key=value" text held as plain bytes, UTF-8 or UTF-16.
 * SetFileValues ties the steps together: DecodeFile takes the byte-order mark off and gives one
 * text, SetValue is applied to it once per pair, and EncodeFile restores the mark and the
 * encoding. FindValue and SetValue walk the lines separately but by the same rules, so a change to
 * how one tells headers, comments and entries apart must be made in the other as well, or a value
 * could be written where the reader does not look.
 */
#include "settings_file/ini_file.h"

namespace tobrino::ini {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Carriage returns go too, because the callers cut lines at the line feed alone and a "\r\n" file
// would otherwise leave one at the end of its values. The result is a view into the same bytes.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (IsBlank(s.front()) || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// One pair of equal quotes around a value is not part of it.
std::string_view Unquote(std::string_view s) {
  // The size check keeps a lone quote from being taken as both the opening and the closing one.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) {
    s.remove_prefix(1);
    s.remove_suffix(1);
  }
  return s;
}

// Only A to Z are folded, whatever the locale; bytes above 0x7F must match exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

// The view returned points into `content`, which must outlive it. The first match wins: a repeated
// key further down is not seen, nor is a second section of the same name, since the search ends at
// the next header after the section.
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
      // A '[' without its ']' is no header, so it neither opens a section nor ends the current
      // one.
      if (close == std::string_view::npos) continue;
      if (inSection) return std::nullopt;  // the section ended without the key
      inSection = SameName(Trim(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection) continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    if (SameName(Trim(line.substr(0, equals)), key)) return Unquote(Trim(line.substr(equals + 1)));
  }
  return std::nullopt;
}

// Digits are gathered unsigned, where overflow wraps modulo 2^32 instead of being undefined:
// "4294967297" gives 1. For "-12x" the loop stops at x with 12, and the subtraction from zero
// turns it into -12.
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
  // Both `key=` and `key=""` are empty here and take the fallback, while `key=on` goes on to
  // ParseInt and gives 0.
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

// Walks the lines until the key turns up or the section ends, with insertAt holding the offset
// where a new line would go. Blank and comment lines do not move it, so adding B=1 to section P of
// "[P]\nA=1\n\n[Q]\n" puts the line straight after A=1 and before the blank line.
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
    // Trim removes no '=', so the first one in raw is the one found in line. In "Key = 0 \r" the
    // parts kept are "Key = " and " \r", and only the 0 is replaced.
    std::size_t valueStart = lineStart + raw.find('=') + 1;
    while (valueStart < end && IsBlank(content[valueStart])) ++valueStart;
    std::size_t valueEnd = end;
    // The bound at valueStart covers an empty value: for "Key=\r" both offsets end up just before
    // the carriage return, and the new value is inserted there.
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
  const std::size_t at = insertAt == std::string_view::npos ? content.size() : insertAt;
  // A last line without a line feed is ended before a line is added after it.
  if (at == content.size() && !content.empty() && content.back() != '\n') added += nl;
  // The section was never met, so its header has to come before the key; empty content with "\n"
  // as newline becomes "[P]\nKey=1\n".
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
  std::string result(content.substr(0, at));
  result += added;
  result += content.substr(at);
  return result;
}

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";

std::string_view MarkOf(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8:
      return kUtf8Mark;
    case Encoding::kUtf16Le:
      return kUtf16LeMark;
    case Encoding::kUtf16Be:
      return kUtf16BeMark;
    case Encoding::kAnsi:
      break;
  }
  return {};
}

bool IsUtf16(Encoding encoding) {
  return encoding == Encoding::kUtf16Le || encoding == Encoding::kUtf16Be;
}

// Surrogates are not refused: 0xD800 is written as ED A0 80, which NextCodePoint accepts again.
// EncodeFile relies on that to restore unpaired ones.
void AppendUtf8(std::string& out, std::uint32_t cp) {
  auto put = [&](std::uint32_t byte) { out += static_cast<char>(byte); };
  if (cp < 0x80) {
    put(cp);
  } else if (cp < 0x800) {
    put(0xC0 | (cp >> 6));
    put(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    put(0xE0 | (cp >> 12));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  } else {
    put(0xF0 | (cp >> 18));
    put(0x80 | ((cp >> 12) & 0x3F));
    put(0x80 | ((cp >> 6) & 0x3F));
    put(0x80 | (cp & 0x3F));
  }
}

// The code point of the UTF-8 sequence at `text[i]` (a surrogate's three bytes
// among them), and the bytes that it takes; U+FFFD and one byte when there is
// no whole, shortest sequence there.
std::pair<std::uint32_t, std::size_t> NextCodePoint(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const std::uint32_t lead = byte(i);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  std::uint32_t cp = 0;
  // The smallest code point that needs this length. It exposes overlong forms: C0 80 would decode
  // to 0, which is below 0x80, and is refused.
  std::uint32_t least = 0;
  if (lead >= 0xC0 && lead < 0xE0) {
    length = 2;
    cp = lead & 0x1F;
    least = 0x80;
  } else if (lead >= 0xE0 && lead < 0xF0) {
    length = 3;
    cp = lead & 0x0F;
    least = 0x800;
  } else if (lead >= 0xF0 && lead < 0xF5) {
    length = 4;
    cp = lead & 0x07;
    least = 0x10000;
  } else {
    return {0xFFFD, 1};
  }
  // `i` must be inside the text, or the subtraction would wrap. Each refusal takes just one byte,
  // so the caller moves forward and tries again at the very next byte.
  if (text.size() - i < length) return {0xFFFD, 1};
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0xFFFD, 1};
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF) return {0xFFFD, 1};
  return {cp, length};
}

}  // namespace

FileText DecodeFile(std::string_view file) {
  FileText decoded;
  for (const Encoding encoding : {Encoding::kUtf8, Encoding::kUtf16Le, Encoding::kUtf16Be}) {
    // substr stops at the file's end, so a file shorter than the mark compares unequal.
    if (file.substr(0, MarkOf(encoding).size()) == MarkOf(encoding)) {
      decoded.encoding = encoding;
      file.remove_prefix(MarkOf(encoding).size());
      break;
    }
  }
  if (!IsUtf16(decoded.encoding)) {
    decoded.text = file;
    return decoded;
  }
  const bool little = decoded.encoding == Encoding::kUtf16Le;
  // A file of five bytes after the mark gives two units and one trailing byte.
  const std::size_t units = file.size() / 2;
  decoded.trailing = file.substr(units * 2);
  auto unit = [&](std::size_t k) -> std::uint32_t {
    const auto first = static_cast<unsigned char>(file[2 * k]);
    const auto second = static_cast<unsigned char>(file[2 * k + 1]);
    return little ? first | (second << 8) : (first << 8) | second;
  };
  decoded.text.reserve(units);
  for (std::size_t k = 0; k < units; ++k) {
    std::uint32_t cp = unit(k);
    // The units D83D DE00 join to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and the extra step
    // skips the second unit. A high surrogate at the end, or one with no low surrogate after it,
    // is passed on alone.
    if (cp >= 0xD800 && cp < 0xDC00 && k + 1 < units) {
      const std::uint32_t low = unit(k + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        ++k;
      }
    }
    AppendUtf8(decoded.text, cp);
  }
  return decoded;
}

std::string EncodeFile(const FileText& text) {
  std::string file(MarkOf(text.encoding));
  if (!IsUtf16(text.encoding)) {
    file += text.text;
    return file;
  }
  const bool little = text.encoding == Encoding::kUtf16Le;
  auto put = [&](std::uint32_t unit) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    file += little ? low : high;
    file += little ? high : low;
  };
  // An upper bound: one byte of text yields at most one two-byte unit, as ASCII does, and longer
  // sequences yield less per byte.
  file.reserve(file.size() + 2 * text.text.size() + text.trailing.size());
  for (std::size_t i = 0; i < text.text.size();) {
    const auto [cp, length] = NextCodePoint(text.text, i);
    i += length;
    if (cp < 0x10000) {
      put(cp);
    } else {
      // The reverse of the joining in DecodeFile: 0x1F600 less 0x10000 is 0xF600, which splits
      // into D83D and DE00.
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    }
  }
  file += text.trailing;
  return file;
}

std::string SetFileValues(
    std::string_view file, std::string_view section,
    std::initializer_list<std::pair<std::string_view, std::string_view>> values,
    std::string_view newline) {
  FileText text = DecodeFile(file);
  // Each pair works on the result of the one before, so a section added for the first key is found
  // by the next, and missing keys end up in the order of the list.
  for (const auto& [key, value] : values) {
    text.text = SetValue(text.text, section, key, value, newline);
  }
  return EncodeFile(text);
}

}  // namespace tobrino::ini
