/*
 * Takes the width from the lead byte's high bits, then checks each continuation byte, so a cut or
 * malformed sequence advances one byte.
 */
#include "frontend/char_width.h"

namespace tobrino {

std::size_t Utf8CharWidth(const unsigned char* text, std::size_t available) {
  std::size_t width = 1;
  if ((text[0] & 0xE0) == 0xC0) width = 2;
  if ((text[0] & 0xF0) == 0xE0) width = 3;
  if ((text[0] & 0xF8) == 0xF0) width = 4;
  for (std::size_t i = 1; i < width; ++i) {
    if (i >= available || (text[i] & 0xC0) != 0x80) return 1;
  }
  return width;
}

}  // namespace tobrino
