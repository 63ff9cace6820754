// Files on a POSIX system.
#pragma once

#include <optional>
#include <string>

#include "conversion/platform.h"

namespace tobrino {

class PosixFileSystem final : public FileSystem {
 public:
  std::unique_ptr<ByteSource> OpenForReading(const char* path, OpenFailure& failure) override;
  bool CreateNew(const char* path) override;
  std::unique_ptr<ByteSink> CreateAlways(const char* path, bool& existed) override;
  bool Remove(const char* path) override;
};

bool PathExists(const char* path);

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// The full path of the running executable, or an empty text.
std::string ExecutablePath();

}  // namespace tobrino
