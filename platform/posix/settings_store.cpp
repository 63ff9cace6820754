// au.ini on a POSIX system: read whole, replaced whole.
#include "settings_file/settings_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/disk_files.h"
#include "platform/posix/posix_files.h"
#include "platform/replacement.h"

namespace tobrino {

SettingsFileRead ReadSettingsFileStatus(const std::string& path) {
  SettingsFileRead read;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    read.status = (errno == ENOENT || errno == ENOTDIR) ? SettingsFileRead::Status::kMissing
                                                        : SettingsFileRead::Status::kUnreadable;
    return read;
  }
  std::optional<std::string> content = ReadToEnd(fd);
  ::close(fd);
  if (!content) {
    read.status = SettingsFileRead::Status::kUnreadable;
    return read;
  }
  read.status = SettingsFileRead::Status::kRead;
  read.content = std::move(*content);
  return read;
}

bool ReplaceSettingsFile(const std::string& path, std::string_view content) {
  DiskFiles files;
  return ReplaceWhole(files, path, content, ReplaceOptions{.durable = true});
}

std::string_view SettingsFileLineEnd() {
  return "\n";
}

}  // namespace tobrino
