// The AU file's header: 24 bytes, big-endian, before the samples.
#pragma once

#include <array>
#include <cstdint>

namespace tobrino {

// The six fields of the AU header, the numbers in the machine's own order.
struct AuHeader {
  char magic[4];
  std::uint32_t headerSize;
  std::uint32_t dataSize;
  std::uint32_t encoding;
  std::uint32_t sampleRate;
  std::uint32_t channels;
};

// The header of `frames` frames of `channels` 8-bit µ-law samples at 8000 Hz.
AuHeader MakeAuHeader(std::uint32_t frames, std::uint32_t channels);

// The header as it stands in the file: the magic, then each number most
// significant byte first.
std::array<std::uint8_t, 24> AuHeaderBytes(const AuHeader& header);

}  // namespace tobrino
