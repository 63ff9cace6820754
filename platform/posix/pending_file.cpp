#include "platform/posix/pending_file.h"

#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>

namespace tobrino {

namespace {

constexpr char kPrefix[] = ".tobrino-";
constexpr char kSuffix[] = ".tmp";

// Files a process of this user left behind before it could remove them (it
// was killed): the process no longer runs, so nothing will ever name them.
// Each folder is looked through once a run.
void RemoveStale(const std::string& folder) {
  // Only the run's thread makes pending files.
  static std::set<std::string> done;
  if (!done.insert(folder).second) return;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int at = ::dirfd(dir);
  while (const dirent* entry = ::readdir(dir)) {
    long pid = 0;
    if (!IsPendingName(entry->d_name, pid) || pid == ::getpid()) continue;
    struct stat st;
    if (::fstatat(at, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
        st.st_uid != ::geteuid()) {
      continue;
    }
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    ::unlinkat(at, entry->d_name, 0);
  }
  ::closedir(dir);
}

class RenamedFile final : public PendingFile {
 public:
  RenamedFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~RenamedFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!placed_) ::unlink(path_.c_str());
  }

  bool Write(const void* data, std::size_t bytes) override {
    if (!Open()) return false;
    if (WriteAll(fd_, data, bytes)) return true;
    error_ = errno;
    return false;
  }

  bool ReadBack(std::uint64_t offset, void* into, std::size_t bytes) override {
    if (!Open()) return false;
    auto* p = static_cast<char*>(into);
    while (bytes > 0) {
      const ssize_t got = ::pread(fd_, p, bytes, static_cast<off_t>(offset));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        error_ = got < 0 ? errno : EIO;
        return false;
      }
      p += got;
      offset += static_cast<std::uint64_t>(got);
      bytes -= static_cast<std::size_t>(got);
    }
    return true;
  }

  Placing PutInPlace(const char* path) override {
    Placing placing;
    auto failed = [&](int error) {
      placing.status = Placing::Status::kFailed;
      placing.reason = ReasonOf(error);
      return placing;
    };
    if (!Open()) return failed(error_);
    // Through a symbolic link to the file it names, which is replaced while
    // the link stays; a link to nowhere is left alone.
    std::string final = path;
    struct stat own;
    const bool named = ::lstat(path, &own) == 0;
    if (!named && errno != ENOENT) return failed(errno);
    if (named && S_ISLNK(own.st_mode)) {
      char real[PATH_MAX];
      if (::realpath(path, real) == nullptr) return failed(errno);
      final = real;
    }
    struct stat st;
    const bool exists = named && ::stat(final.c_str(), &st) == 0;
    if (exists) {
      if (S_ISDIR(st.st_mode)) return failed(EISDIR);
      if (!S_ISREG(st.st_mode)) {
        placing.status = Placing::Status::kElsewhere;  // a device: written straight
        return placing;
      }
      // A file without a single write permission bit is read-only, for a
      // privileged user too; one this user may not write is not replaced.
      if ((st.st_mode & 0222) == 0) return failed(EACCES);
      if (::access(final.c_str(), W_OK) != 0) return failed(errno);
      // The new file takes the old one's owner where that is allowed (it is
      // for a privileged user), then its permissions.
      [[maybe_unused]] const int owned = ::fchown(fd_, st.st_uid, st.st_gid);
      if (::fchmod(fd_, st.st_mode & 07777) != 0) return failed(errno);
      placing.otherLinksKept = st.st_nlink > 1;
    }
    if (::close(fd_) != 0) {
      fd_ = -1;
      return failed(errno);
    }
    fd_ = -1;
    if (exists) {
      if (::rename(path_.c_str(), final.c_str()) != 0) {
        if (errno == EXDEV) {
          placing.status = Placing::Status::kElsewhere;
          return placing;
        }
        return failed(errno);
      }
    } else if (::link(path_.c_str(), final.c_str()) == 0) {
      // A new name: made only when nothing has taken it meanwhile.
      ::unlink(path_.c_str());
    } else if (errno == EXDEV) {
      placing.status = Placing::Status::kElsewhere;
      return placing;
    } else if (errno == EEXIST || ::rename(path_.c_str(), final.c_str()) != 0) {
      return failed(errno);
    }
    placed_ = true;
    placing.status = Placing::Status::kPlaced;
    return placing;
  }

  std::string FailureReason() override { return ReasonOf(error_); }

  bool WriteAt(std::uint64_t offset, const void* data, std::size_t bytes) override {
    // A descriptor of its own: where the file was opened again to go on, it
    // appends, whatever the offset.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      error_ = errno;
      return false;
    }
    const auto* p = static_cast<const char*>(data);
    bool ok = true;
    while (ok && bytes > 0) {
      const ssize_t put = ::pwrite(fd, p, bytes, static_cast<off_t>(offset));
      if (put < 0 && errno == EINTR) continue;
      ok = put > 0;
      if (!ok) error_ = put < 0 ? errno : ENOSPC;
      if (ok) {
        p += put;
        offset += static_cast<std::uint64_t>(put);
        bytes -= static_cast<std::size_t>(put);
      }
    }
    return ::close(fd) == 0 && ok;
  }

 private:
  // The file is closed once it has been offered a name; it opens again to go
  // on after a name failed.
  bool Open() {
    if (fd_ >= 0) return true;
    fd_ = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) error_ = errno;
    return fd_ >= 0;
  }

  int fd_;
  std::string path_;
  int error_ = 0;
  bool placed_ = false;
};

// A device, a FIFO, a socket or the standard output: written as the bytes
// come, nothing to rename and nothing to read back.
class StraightFile final : public PendingFile {
 public:
  StraightFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~StraightFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  bool Write(const void* data, std::size_t bytes) override {
    if (WriteAll(fd_, data, bytes)) return true;
    error_ = errno;
    return false;
  }
  bool ReadBack(std::uint64_t, void*, std::size_t) override {
    error_ = ESPIPE;
    return false;
  }
  Placing PutInPlace(const char* path) override {
    Placing placing;
    if (name_ != path || fd_ < 0) {
      placing.status = Placing::Status::kElsewhere;
      return placing;
    }
    const int closed = ::close(fd_);
    fd_ = -1;
    if (closed != 0 && errno != EINTR) {
      placing.reason = ReasonOf(errno);
      return placing;
    }
    placing.status = Placing::Status::kPlaced;
    return placing;
  }
  std::string FailureReason() override { return ReasonOf(error_); }

 private:
  int fd_;
  std::string name_;
  int error_ = 0;
};

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

int CreatePendingIn(const std::string& folder, mode_t mode, std::string& name) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    name = folder + "/" + kPrefix + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           kSuffix;
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool IsPendingName(const std::string& name, long& pid) {
  const std::size_t prefix = sizeof kPrefix - 1;
  const std::size_t suffix = sizeof kSuffix - 1;
  if (name.size() <= prefix + suffix || name.compare(0, prefix, kPrefix) != 0 ||
      name.compare(name.size() - suffix, suffix, kSuffix) != 0) {
    return false;
  }
  const std::string middle = name.substr(prefix, name.size() - prefix - suffix);
  const std::size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size()) return false;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i != dash && (middle[i] < '0' || middle[i] > '9')) return false;
  }
  pid = std::strtol(middle.substr(0, dash).c_str(), nullptr, 10);
  return pid > 0;
}

std::string ReasonOf(int error) {
  if (error == 0) return {};
  // The user's own locale, as the environment names it; the C locale where
  // that one is not installed.
  static const locale_t user = ::newlocale(LC_ALL_MASK, "", static_cast<locale_t>(0));
  return user != static_cast<locale_t>(0) ? ::strerror_l(error, user) : std::strerror(error);
}

std::unique_ptr<PendingFile> NewPendingFile(const std::string& target, std::string& reason) {
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 &&
      (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
      reason = ReasonOf(errno);
      return nullptr;
    }
    return std::make_unique<StraightFile>(fd, target);
  }
  const std::string folder = FolderOf(target);
  RemoveStale(folder);
  std::string name;
  const int fd = CreatePendingIn(folder, 0666, name);
  if (fd < 0) {
    reason = ReasonOf(errno);
    return nullptr;
  }
  return std::make_unique<RenamedFile>(fd, name);
}

std::unique_ptr<PendingFile> PendingOnDescriptor(int fd, std::string name) {
  return fd >= 0 ? std::make_unique<StraightFile>(fd, std::move(name)) : nullptr;
}

}  // namespace tobrino
