// au.ini on a POSIX system: read whole, replaced whole.
#include "settings_file/settings_store.h"

#include "platform/posix/file_replacement.h"
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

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
  const std::unique_ptr<ByteSink> file = OpenReplacement(path, ReplaceOptions{.durable = true});
  if (!file) return false;
  const bool written = file->Write(content.data(), content.size());
  return file->Close() && written;
}

std::string_view SettingsFileLineEnd() {
  return "\n";
}

}  // namespace tobrino
