#include "platform/posix/standard_streams.h"

#include "frontend/standard_stream.h"
#include "platform/posix/pending_file.h"
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tobrino {

bool StandardStreamFiles::IsInput(const char* path) const {
  return input_ && std::strcmp(path, kStandardStream) == 0;
}

bool StandardStreamFiles::IsOutput(const char* path) const {
  return output_ && std::strcmp(path, kStandardStream) == 0;
}

std::unique_ptr<ByteSource> StandardStreamFiles::OpenForReading(const char* path,
                                                                OpenFailure& failure) {
  if (IsInput(path)) {
    // A descriptor of its own: closing it leaves the process's stream open.
    const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
      failure.kind = OpenFailure::Kind::kOther;
      failure.reason = ReasonOf(errno);
      return nullptr;
    }
    failure = OpenFailure{};
    return SourceOnDescriptor(fd);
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
