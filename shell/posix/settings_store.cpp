// au.ini on a POSIX system: read whole, replaced whole through a new file in
// the same folder and rename(2), which replaces the old file atomically.
#include "shell/settings_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tobrino {

namespace {

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A symbolic link is followed, so that the file it names is replaced and the
// link stays.
std::string ResolvedTarget(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// Creates a new, empty file in `folder` that no one else has; -1 on failure.
int CreateTemporary(const std::string& folder, std::string& name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + "/.tobrino-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           ".tmp";
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

}  // namespace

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
  if (path.empty()) return false;
  const std::string target = ResolvedTarget(path);
  struct stat existing;
  const bool exists = ::stat(target.c_str(), &existing) == 0;
  if (exists) {
    // Only a regular file that may be written is replaced.
    if (!S_ISREG(existing.st_mode) || ::access(target.c_str(), W_OK) != 0) return false;
  } else if (errno != ENOENT) {
    return false;
  }

  const std::string folder = FolderOf(target);
  std::string temporary;
  const int fd = CreateTemporary(folder, temporary);
  if (fd < 0) return false;
  bool ok = true;
  if (exists) ok = ::fchmod(fd, existing.st_mode & 07777) == 0;
  ok = ok && WriteAll(fd, content) && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  // Make the rename itself durable; the file is complete either way.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

std::string_view SettingsFileLineEnd() {
  return "\n";
}

}  // namespace tobrino
