// What the generators share for writing their files: little-endian fields
// appended to a byte string, and the whole string written to a file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace tobrino::tools {

inline void Put16(std::string& out, unsigned v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}

inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Removes what a failed write left at `path`: a regular file only, never
// what else the name stands for (a device such as /dev/full, a pipe).
inline void RemoveWritten(const char* path) {
  std::error_code failed;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, failed))) {
    std::filesystem::remove(path, failed);
  }
}

// Writes `bytes` to `path`; on failure says why on standard error, removes
// what was written and returns false.
inline bool WriteWholeFile(const char* path, const std::string& bytes) {
  std::FILE* out = std::fopen(path, "wb");
  if (out == nullptr) {
    std::perror(path);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  if (std::fclose(out) != 0 || !written) {
    std::perror(path);
    RemoveWritten(path);
    return false;
  }
  return true;
}

}  // namespace tobrino::tools
