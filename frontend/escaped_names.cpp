/*
 * Converts between UTF-16 and code page bytes, with a five-byte escape for each unit the code page
 * cannot give back. NameFromUtf16 works unit by unit, while Utf16FromName hands the bytes between
 * escapes to the code page in whole runs. EscapeAt decides what counts as an escape, both for
 * decoding and for measuring widths.
 */
#include "frontend/escaped_names.h"

namespace tobrino {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Lower-case digits are refused, as AppendEscape writes upper case only.
  return -1;
}

bool IsSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

void AppendEscape(std::string& name, char16_t unit) {
  name += static_cast<char>(kNameEscape);
  for (int shift = 12; shift >= 0; shift -= 4) name += kHexDigits[(unit >> shift) & 0xF];
}

}  // namespace

std::optional<char16_t> EscapeAt(const unsigned char* text, std::size_t available) {
  if (available < kNameEscapeWidth || text[0] != kNameEscape) return std::nullopt;
  unsigned value = 0;
  for (std::size_t i = 1; i < kNameEscapeWidth; ++i) {
    const int digit = HexValue(text[i]);
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<char16_t>(value);
}

std::string NameFromUtf16(std::u16string_view text, const CodePage& codePage) {
  std::string name;
  for (const char16_t unit : text) {
    // A surrogate pair becomes two escapes, ten bytes in all.
    const std::string bytes = IsSurrogate(unit) ? std::string() : codePage.encode(unit);
    if (bytes.empty() || static_cast<unsigned char>(bytes[0]) == kNameEscape) {
      AppendEscape(name, unit);
    } else {
      name += bytes;
    }
  }
  return name;
}

std::u16string Utf16FromName(std::string_view name, const CodePage& codePage) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
  std::u16string text;
  std::size_t plain = 0;  // where the bytes not yet decoded begin
  for (std::size_t i = 0; i < name.size();) {
    const std::optional<char16_t> unit = EscapeAt(bytes + i, name.size() - i);
    if (!unit) {
      ++i;
      continue;
    }
    // The run before the escape is decoded in one call, since a double-byte character must reach
    // decode with both its bytes.
    text += codePage.decode(name.substr(plain, i - plain));
    text += *unit;
    i += kNameEscapeWidth;
    plain = i;
  }
  text += codePage.decode(name.substr(plain));
  return text;
}

std::size_t EscapedCharWidth(const unsigned char* text, std::size_t available, CharWidthFn plain) {
  return EscapeAt(text, available) ? kNameEscapeWidth : plain(text, available);
}

}  // namespace tobrino
