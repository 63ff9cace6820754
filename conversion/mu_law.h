// The G.711 µ-law encoder: one 16-bit linear sample to one byte, as every
// player decodes it.
#pragma once

#include <bit>
#include <cstdint>

namespace tobrino {

// The 14-bit magnitude (the two lowest bits dropped; a negative sample by its
// one's complement, so that -1 and 0 mirror each other) plus the bias 33
// finds its segment by its highest bit and its step by the four bits below
// that; the character is inverted and the polarity bit set for a sample of 0
// and above. No zero-trap: the all-zero byte stays what it codes, the loudest
// negative step.
inline std::uint8_t MuLawByte(std::int16_t sample) {
  // Without a branch on the sign, which audio flips at random.
  const int negative = static_cast<int>(sample) >> 31;  // -1 or 0
  int biased = ((sample ^ negative) >> 2) + 33;
  biased = biased < 0x1FFF ? biased : 0x1FFF;
  const int segment = std::bit_width(static_cast<unsigned>(biased >> 6));  // 0 .. 7
  const int step = (biased >> (segment + 1)) & 0x0F;
  return static_cast<std::uint8_t>(((~negative & 1) << 7) | (~((segment << 4) | step) & 0x7F));
}

}  // namespace tobrino
