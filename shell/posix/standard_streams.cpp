#include "shell/posix/standard_streams.h"

#include "shell/posix/posix_files.h"
#include "shell/terminal_command.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace tobrino {

bool StandardStreamFiles::IsOutput(const char* path) const {
  return output_ && std::strcmp(path, kStandardStream) == 0;
}

std::unique_ptr<ByteSource> StandardStreamFiles::OpenForReading(const char* path,
                                                                OpenFailure& failure) {
  if (input_ && std::strcmp(path, kStandardStream) == 0) {
    // A descriptor of its own: closing it leaves the process's stream open.
    std::unique_ptr<ByteSource> in = SourceOnDescriptor(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
    failure = in ? OpenFailure::kNone : OpenFailure::kOther;
    return in;
  }
  return files_.OpenForReading(path, failure);
}

bool StandardStreamFiles::Exists(const char* path) {
  // The stream holds nothing that could be replaced: it is always new.
  return !IsOutput(path) && files_.Exists(path);
}

std::unique_ptr<ByteSink> StandardStreamFiles::CreateOrReplace(const char* path) {
  if (IsOutput(path)) {
    // A descriptor of its own: closing it leaves the process's stream open.
    return SinkOnDescriptor(::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0));
  }
  return files_.CreateOrReplace(path);
}

}  // namespace tobrino
