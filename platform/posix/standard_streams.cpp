#include "platform/posix/standard_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "frontend/standard_stream.h"
#include "platform/posix/posix_files.h"
#include "platform/system_reason.h"

namespace tobrino {

namespace {

// The file the stream is, where it is one that holds bytes (a file or a
// disk); a pipe, a terminal or /dev/null is no file the run could lose.
std::optional<FileIdentity> FileOfStream(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISBLK(st.st_mode))) return std::nullopt;
  return IdentityOfDescriptor(fd);
}

}  // namespace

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
      failure.reason = SystemReason(static_cast<SystemError>(errno));
      return nullptr;
    }
    failure = OpenFailure{};
    return SourceOnDescriptor(fd);
  }
  return files_.OpenForReading(path, failure);
}

std::optional<std::string> StandardStreamFiles::Existing(const char* path, Naming naming) {
  // The stream holds nothing that could be replaced: it is always new.
  if (IsOutput(path)) return std::nullopt;
  return files_.Existing(path, naming);
}

std::optional<FileIdentity> StandardStreamFiles::IdentityOf(const char* path) {
  if (IsOutput(path) && IsInput(path)) {
    // "-" names both streams, the input and the output alike: it is one
    // file only where both are that file (`<>a.wav >&0`), else none that
    // could be written over what is read (`< a.wav > a.au`).
    const std::optional<FileIdentity> in = FileOfStream(STDIN_FILENO);
    return in && in == FileOfStream(STDOUT_FILENO) ? in : std::nullopt;
  }
  if (IsOutput(path)) return FileOfStream(STDOUT_FILENO);
  if (IsInput(path)) return FileOfStream(STDIN_FILENO);
  return files_.IdentityOf(path);
}

std::unique_ptr<PendingFile> StandardStreamFiles::NewFileFor(const char* target, Naming naming,
                                                             std::string& reason) {
  if (IsOutput(target)) {
    // A descriptor of its own: closing it leaves the process's stream open.
    const int fd = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) reason = SystemReason(static_cast<SystemError>(errno));
    return PendingOnDescriptor(fd, target);
  }
  return files_.NewFileFor(target, naming, reason);
}

bool StandardOutputIsTerminal() {
  return ::isatty(STDOUT_FILENO) == 1;
}

}  // namespace tobrino
