// The G.711 µ-law encoder: one 16-bit linear sample to one byte, as every
// player decodes it.
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace tobrino {

// The byte of the 14-bit value q, the 16-bit sample with its two lowest bits
// dropped (q = s >> 2, -8192 to 8191): its magnitude (a negative value's by
// its one's complement, so that -1 and 0 mirror each other) plus the bias 33
// finds its segment by its highest bit and its step by the four bits below
// that; the character is inverted and the polarity bit set for 0 and above.
// No zero-trap: the all-zero byte stays what it codes, the loudest negative
// step. (The one's complement of s >> 2 is that of s shifted, so the byte
// depends on s >> 2 alone.)
constexpr std::uint8_t MuLawByteOf14(int q) {
  const int negative = q >> 31;  // -1 or 0
  int biased = (q ^ negative) + 33;
  biased = biased < 0x1FFF ? biased : 0x1FFF;
  const int segment = std::bit_width(static_cast<unsigned>(biased >> 6));  // 0 .. 7
  const int step = (biased >> (segment + 1)) & 0x0F;
  return static_cast<std::uint8_t>(((~negative & 1) << 7) | (~((segment << 4) | step) & 0x7F));
}

// Every 14-bit value's byte, q at index q + 8192.
inline constexpr std::array<std::uint8_t, 16384> kMuLawBytes = [] {
  std::array<std::uint8_t, 16384> bytes{};
  for (int q = -8192; q < 8192; ++q) bytes[static_cast<std::size_t>(q + 8192)] = MuLawByteOf14(q);
  return bytes;
}();

inline std::uint8_t MuLawByte(std::int16_t sample) {
  return kMuLawBytes[static_cast<std::size_t>((sample >> 2) + 8192)];
}

}  // namespace tobrino
