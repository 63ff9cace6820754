// A file held in memory that several threads may read at once, for the
// conversion's pass over the sample data without a file system; it counts
// the bytes read from it.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>

#include "conversion/platform.h"

namespace tobrino::testing {

class MemoryFile final : public ByteSource {
 public:
  explicit MemoryFile(std::string bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Read(void*, std::size_t) override { return -1; }
  bool Move(std::int64_t) override { return false; }
  std::int64_t Position() override { return 0; }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) override {
    const auto at = static_cast<std::size_t>(offset);
    if (at >= bytes_.size()) return 0;
    const std::size_t n = std::min(bytes, bytes_.size() - at);
    bytes_.copy(static_cast<char*>(into), n, at);
    bytesRead += static_cast<std::int64_t>(n);
    return static_cast<std::int64_t>(n);
  }
  std::atomic<std::int64_t> bytesRead{0};

 private:
  const std::string bytes_;
};

}  // namespace tobrino::testing
