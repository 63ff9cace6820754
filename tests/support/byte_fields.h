// Fields of the files that the tests read and write byte by byte: WAV, icon,
// PE, resource and zip files keep theirs little-endian, PNG and AU files
// big-endian. Reading past the end throws std::out_of_range.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tobrino::testing {

// The unsigned field of `bytes` bytes (1 to 8) at byte `at`, little-endian.
inline std::uint64_t LittleEndian(std::string_view b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    v = v << 8 | static_cast<unsigned char>(b.at(at + static_cast<std::size_t>(i)));
  }
  return v;
}

inline unsigned U8(std::string_view b, std::size_t at) {
  return static_cast<unsigned char>(b.at(at));
}
inline unsigned U16(std::string_view b, std::size_t at) {
  return static_cast<unsigned>(LittleEndian(b, at, 2));
}
inline std::uint32_t U32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(LittleEndian(b, at, 4));
}
inline std::uint64_t U64(std::string_view b, std::size_t at) {
  return LittleEndian(b, at, 8);
}

inline std::uint32_t BigEndian32(std::string_view b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b.at(at + i));
  return v;
}

// Appends the low `bytes` bytes (1 to 8) of `v`, little-endian.
inline void AppendLittleEndian(std::string& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

}  // namespace tobrino::testing
