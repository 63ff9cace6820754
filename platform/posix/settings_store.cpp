// au.ini on a POSIX system: read whole, replaced whole.
#include "settings_file/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/disk_files.h"
#include "platform/posix/posix_files.h"
#include "platform/replacement.h"
#include "platform/system_reason.h"

namespace tobrino {

SettingsFileRead ReadSettingsFileStatus(const std::string& path) {
  SettingsFileRead read;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR counts as missing too: for a path such as "a/au.ini" where "a" is a regular file, no
    // such file can exist. Another error, EACCES for one, is unreadable and carries its reason.
    read.status = (errno == ENOENT || errno == ENOTDIR) ? SettingsFileRead::Status::kMissing
                                                        : SettingsFileRead::Status::kUnreadable;
    if (read.status == SettingsFileRead::Status::kUnreadable) read.reason = SystemReason(errno);
    return read;
  }
  std::optional<std::string> content = ReadToEnd(fd);
  // Saved before close, which may overwrite errno. It means something only when the read failed.
  const int error = errno;
  ::close(fd);
  // An empty file gives an empty string, not nullopt, so it passes here and is reported as kRead
  // with no content.
  if (!content) {
    read.status = SettingsFileRead::Status::kUnreadable;
    read.reason = SystemReason(static_cast<SystemError>(error));
    return read;
  }
  read.status = SettingsFileRead::Status::kRead;
  read.content = std::move(*content);
  return read;
}

bool ReplaceSettingsFile(const std::string& path, std::string_view content, std::string* reason) {
  DiskFiles files;
  return ReplaceWhole(files, path, content, ReplaceOptions{.durable = true}, reason);
}

std::string_view SettingsFileLineEnd() {
  return "\n";
}

}  // namespace tobrino
