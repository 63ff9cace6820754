#include "shell/posix/standard_streams.h"

#include "shell/posix/pending_file.h"
#include "shell/posix/posix_files.h"
#include "shell/terminal_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tobrino {

namespace {

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(const std::string& bytes) : bytes_(bytes) {}

  std::int64_t Read(void* into, std::size_t bytes) override {
    const std::int64_t n = ReadAt(position_, into, bytes);
    position_ += n;
    return n;
  }
  // The bytes are only read: any number of threads may do so at once.
  std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) override {
    const std::size_t size = bytes_.size();
    const std::size_t from = std::min(static_cast<std::size_t>(offset), size);
    const std::size_t n = std::min(bytes, size - from);
    std::memcpy(into, bytes_.data() + from, n);
    return static_cast<std::int64_t>(n);
  }
  bool Move(std::int64_t distance) override {
    if (distance < -position_) return false;
    position_ += distance;
    return true;
  }
  std::int64_t Position() override { return position_; }
  std::int64_t Size() override { return static_cast<std::int64_t>(bytes_.size()); }

 private:
  const std::string& bytes_;
  std::int64_t position_ = 0;
};

}  // namespace

std::optional<std::string> ReadStandardInput() {
  return ReadToEnd(STDIN_FILENO);
}

bool StandardStreamFiles::IsInput(const char* path) const {
  return input_ && std::strcmp(path, kStandardStream) == 0;
}

bool StandardStreamFiles::IsOutput(const char* path) const {
  return output_ && std::strcmp(path, kStandardStream) == 0;
}

std::unique_ptr<ByteSource> StandardStreamFiles::OpenForReading(const char* path,
                                                                OpenFailure& failure) {
  if (IsInput(path)) {
    if (!inputBytes_) inputBytes_ = ReadStandardInput();
    if (!inputBytes_) {
      failure.kind = OpenFailure::Kind::kOther;
      return nullptr;
    }
    failure = OpenFailure{};
    return std::make_unique<MemorySource>(*inputBytes_);
  }
  return files_.OpenForReading(path, failure);
}

bool StandardStreamFiles::Exists(const char* path) {
  // The stream holds nothing that could be replaced: it is always new.
  return !IsOutput(path) && files_.Exists(path);
}

std::optional<FileIdentity> StandardStreamFiles::IdentityOf(const char* path) {
  // Written to the standard output, the AU file replaces no file at all;
  // else the file the standard input is, when it is one, is not replaced.
  if (IsOutput(path)) return std::nullopt;
  if (IsInput(path)) return IdentityOfDescriptor(STDIN_FILENO);
  return files_.IdentityOf(path);
}

std::unique_ptr<PendingFile> StandardStreamFiles::NewFileFor(const char* target,
                                                             std::string& reason) {
  if (IsOutput(target)) {
    // A descriptor of its own: closing it leaves the process's stream open.
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) reason = ReasonOf(errno);
    return PendingOnDescriptor(fd, target);
  }
  return files_.NewFileFor(target, reason);
}

}  // namespace tobrino
