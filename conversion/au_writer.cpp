/*
 * Fills the header as plain numbers first, then lays them out byte by byte, so byte order matters
 * only in the second step.
 */
#include "conversion/au_writer.h"

#include <cstring>

namespace tobrino {

AuHeader MakeAuHeader(std::uint32_t frames, std::uint32_t channels) {
  AuHeader h;
  std::memcpy(h.magic, ".snd", 4);
  h.headerSize = 24;
  // One byte per sample; the 32-bit product wraps, so it must stay below 2^32.
  h.dataSize = frames * channels;
  h.encoding = 1;
  h.sampleRate = 8000;
  h.channels = channels;
  return h;
}

std::array<std::uint8_t, 24> AuHeaderBytes(const AuHeader& h) {
  std::array<std::uint8_t, 24> bytes{};
  std::memcpy(bytes.data(), h.magic, 4);
  std::size_t at = 4;
  for (const std::uint32_t field :
       {h.headerSize, h.dataSize, h.encoding, h.sampleRate, h.channels}) {
    // Shifting gives the same bytes on any machine: 8000 (0x1F40) becomes 00 00 1F 40.
    for (int shift = 24; shift >= 0; shift -= 8) {
      bytes[at++] = static_cast<std::uint8_t>(field >> shift);
    }
  }
  return bytes;
}

}  // namespace tobrino
