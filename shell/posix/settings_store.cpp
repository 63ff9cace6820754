// au.ini on a POSIX system: read whole, replaced whole.
#include "shell/settings_store.h"

#include "shell/posix/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tobrino {

// Keeps a file that is not there apart from one that is there but cannot be read, so that a caller
// need not take an unreadable file for an absent one.
SettingsFileRead ReadSettingsFileStatus(const std::string& path) {
  SettingsFileRead read;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    read.status = (errno == ENOENT || errno == ENOTDIR) ? SettingsFileRead::Status::kMissing
                                                        : SettingsFileRead::Status::kUnreadable;
    return read;
  }
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      ::close(fd);
      read.status = SettingsFileRead::Status::kUnreadable;
      // Text read before the error is dropped, so that kUnreadable does not come with part of a
      // file.
      read.content.clear();
      return read;
    }
    if (got == 0) break;
    read.content.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  read.status = SettingsFileRead::Status::kRead;
  return read;
}

bool ReplaceSettingsFile(const std::string& path, std::string_view content) {
  const std::unique_ptr<ByteSink> file =
      OpenReplacement(path, ReplaceOptions{.durable = true, .inPlaceWithoutRoom = false});
  if (!file) return false;
  const bool written = file->Write(content.data(), content.size());
  // Close is called before written is looked at: the other way round, a failed write would skip
  // it. True needs both to have succeeded.
  return file->Close() && written;
}

std::string_view SettingsFileLineEnd() {
  return "\n";
}

}  // namespace tobrino
