// Builds WAV files byte by byte for tests, including damaged ones.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/support/byte_fields.h"

namespace tobrino::testing {

class Bytes {
 public:
  Bytes& Text(const char* s) {
    while (*s) data_.push_back(*s++);
    return *this;
  }
  Bytes& U8(std::uint8_t v) {
    data_.push_back(static_cast<char>(v));
    return *this;
  }
  Bytes& U16(std::uint16_t v) { return Int(v, 2); }
  Bytes& U32(std::uint32_t v) { return Int(v, 4); }
  Bytes& U64(std::uint64_t v) { return Int(v, 8); }
  // The low `bytes` bytes of `v`, little-endian.
  Bytes& Int(std::uint64_t v, int bytes) {
    AppendLittleEndian(data_, v, bytes);
    return *this;
  }
  Bytes& Zeros(std::size_t n) {
    data_.append(n, '\0');
    return *this;
  }
  Bytes& Append(const std::string& s) {
    data_ += s;
    return *this;
  }
  const std::string& str() const { return data_; }
  std::size_t size() const { return data_.size(); }

 private:
  std::string data_;
};

struct WavFields {
  std::string riffId = "RIFF";  // or "RF64", "BW64" (then start chunksFirst with Ds64Chunk)
  std::string chunksFirst;      // whole chunks between "WAVE" and "fmt "
  std::uint16_t formatTag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  std::int32_t blockAlign = -1;  // -1: channels * bits / 8
  std::uint32_t fmtSize = 16;
  std::string extraFmt;        // bytes after the 16 of the fmt body
  std::string chunksBefore;    // whole chunks between fmt and data
  std::int64_t dataSize = -1;  // -1: the size of `data`
  std::string data;            // the sample bytes
};

inline std::string MakeWav(const WavFields& s) {
  const std::uint16_t block = s.blockAlign >= 0
                                  ? static_cast<std::uint16_t>(s.blockAlign)
                                  : static_cast<std::uint16_t>(s.channels * (s.bits / 8));
  Bytes b;
  b.Text(s.riffId.c_str()).U32(static_cast<std::uint32_t>(36 + s.data.size()));
  b.Text("WAVE").Append(s.chunksFirst).Text("fmt ");
  b.U32(s.fmtSize).U16(s.formatTag).U16(s.channels).U32(s.rate).U32(s.rate * block);
  b.U16(block).U16(s.bits).Append(s.extraFmt).Append(s.chunksBefore).Text("data");
  b.U32(static_cast<std::uint32_t>(s.dataSize >= 0 ? s.dataSize
                                                   : static_cast<std::int64_t>(s.data.size())));
  b.Append(s.data);
  return b.str();
}

inline std::string Samples16(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.U16(static_cast<std::uint16_t>(v));
  return b.str();
}

inline std::string Samples16(const std::vector<std::int16_t>& values) {
  Bytes b;
  for (int v : values) b.U16(static_cast<std::uint16_t>(v));
  return b.str();
}

// A 16-bit file of `frames` frames whose samples step across the whole range:
// sample i is (i * 7919) mod 65536, less 32768.
inline std::string SteppedWav16(std::uint16_t channels, std::uint32_t rate, std::size_t frames) {
  WavFields s;
  s.channels = channels;
  s.rate = rate;
  std::vector<std::int16_t> values(frames * channels);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = static_cast<std::int16_t>(static_cast<int>((i * 7919) % 65536) - 32768);
  }
  s.data = Samples16(values);
  return MakeWav(s);
}

inline std::string Samples8(std::initializer_list<int> values) {
  Bytes b;
  for (int v : values) b.U8(static_cast<std::uint8_t>(v));
  return b.str();
}

inline std::string Chunk(const char* id, const std::string& body) {
  Bytes b;
  b.Text(id).U32(static_cast<std::uint32_t>(body.size())).Append(body);
  return b.str();
}

// A chunk with the pad byte that an odd-sized body takes in RIFF.
inline std::string PaddedChunk(const char* id, const std::string& body) {
  return Chunk(id, body) + std::string(body.size() % 2, '\0');
}

// The ds64 chunk of an RF64 or BW64 file, with the 64-bit data size.
inline std::string Ds64Chunk(std::uint64_t dataSize, std::uint64_t riffSize = 0,
                             std::uint64_t sampleCount = 0) {
  return Chunk("ds64", Bytes().U64(riffSize).U64(dataSize).U64(sampleCount).U32(0).str());
}

// The 24 bytes that follow the 16 of an extensible fmt body (format tag
// 0xFFFE, fmt size 40): cbSize, valid bits, channel mask and the sub-format
// GUID of the plain format tag `subTag` (1 PCM, 3 float).
inline std::string Extension(std::uint16_t subTag, std::uint16_t validBits = 0,
                             std::uint32_t channelMask = 0, std::uint16_t cbSize = 22) {
  Bytes b;
  b.U16(cbSize).U16(validBits).U32(channelMask);
  b.U16(subTag).U16(0).U16(0).U16(0x0010).U8(0x80).U8(0).U8(0).U8(0xAA).U8(0).U8(0x38);
  b.U8(0x9B).U8(0x71);
  return b.str();
}

// Fields of an extensible file of `subTag` (1 or 3) and `bits` per sample.
inline WavFields ExtensibleFields(std::uint16_t subTag, std::uint16_t bits,
                                  std::uint16_t channels) {
  WavFields s;
  s.formatTag = 0xFFFE;
  s.bits = bits;
  s.channels = channels;
  s.fmtSize = 40;
  s.extraFmt = Extension(subTag, bits, channels == 2 ? 3 : 0);
  return s;
}

// Samples of `bytes` bytes each, little-endian: 24- or 32-bit integers.
inline std::string SamplesOfWidth(int bytes, std::initializer_list<std::int64_t> values) {
  Bytes b;
  for (const std::int64_t v : values) b.Int(static_cast<std::uint64_t>(v), bytes);
  return b.str();
}

inline std::string SamplesFloat32(std::initializer_list<float> values) {
  Bytes b;
  for (const float v : values) b.U32(std::bit_cast<std::uint32_t>(v));
  return b.str();
}

inline std::string SamplesFloat64(std::initializer_list<double> values) {
  Bytes b;
  for (const double v : values) b.U64(std::bit_cast<std::uint64_t>(v));
  return b.str();
}

}  // namespace tobrino::testing
