// Settings files in UTF-16, as bytes, for tests: written out here code unit by
// code unit, independent of the code under test.
#pragma once

#include <string>
#include <string_view>

namespace tobrino::testing {

inline constexpr char kUtf8Mark[] = "\xEF\xBB\xBF";
inline const std::string kUtf16LeMark = "\xFF\xFE";
inline const std::string kUtf16BeMark = "\xFE\xFF";

// The code units of `text`, two bytes each, without a byte-order mark.
inline std::string Utf16Bytes(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}

// A whole file: the mark, then the text.
inline std::string Utf16Le(std::u16string_view text) {
  return kUtf16LeMark + Utf16Bytes(text, false);
}
inline std::string Utf16Be(std::u16string_view text) {
  return kUtf16BeMark + Utf16Bytes(text, true);
}

}  // namespace tobrino::testing
