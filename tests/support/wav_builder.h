// Builds WAV files byte by byte for tests, including damaged ones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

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
  Bytes& U16(std::uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  Bytes& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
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
  b.Text("RIFF").U32(static_cast<std::uint32_t>(36 + s.data.size())).Text("WAVEfmt ");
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

}  // namespace tobrino::testing
