// Writing the AU file: the 24-byte big-endian header, then the bytes. The
// writer asks nothing: it says whether the file was written.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/platform.h"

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

// The AU file as the run has made it: the header and its samples.
struct AuOutput {
  AuHeader header{};
  const std::uint8_t* samples = nullptr;  // header.dataSize bytes
};

// Writes the AU file under `name` in one step (FileSystem::CreateOrReplace):
// true when every byte is written and the file is closed. When not, nothing
// of it is left, and a file the user had under that name keeps what it held.
bool WriteAuFile(FileSystem& files, const char* name, const AuOutput& output);

// Writes `value` as 4 bytes, most significant first, with one write.
bool WriteBigEndian32(ByteSink& file, std::uint32_t value);

}  // namespace tobrino
