// Shift-JIS (code page 932) as the tests spell names in it: the width of a
// character, as the Japanese Windows system takes it.
#pragma once

#include <cstddef>

namespace tobrino::testing {

// The number of bytes of the character that starts at `text`; `available`
// bytes follow, at least 1. A lead byte takes the byte after it.
inline std::size_t ShiftJisCharWidth(const unsigned char* text, std::size_t available) {
  const unsigned char c = text[0];
  const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
  return (lead && available >= 2 && text[1] != 0) ? 2 : 1;
}

}  // namespace tobrino::testing
