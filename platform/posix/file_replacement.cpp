#include "platform/posix/file_replacement.h"

#include "platform/posix/pending_file.h"
#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tobrino {

namespace {

// Copies everything from `from` (read from its start) to `to`.
bool CopyAll(int from, int to) {
  if (::lseek(from, 0, SEEK_SET) != 0) return false;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(from, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!WriteAll(to, buffer, static_cast<std::size_t>(got))) return false;
  }
}

void SyncFolder(const std::string& folder) {
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

class Replacement final : public ByteSink {
 public:
  enum class Mode {
    kRename,   // fd_ is a new file, renamed over target_ on success
    kInPlace,  // fd_ is target_ itself, emptied; backup_ holds its old bytes
  };

  Replacement(Mode mode, int fd, std::string target, std::string other, bool durable)
      : mode_(mode),
        fd_(fd),
        target_(std::move(target)),
        other_(std::move(other)),
        durable_(durable) {}

  ~Replacement() override {
    if (!done_) Finish(false);
  }

  bool Write(const void* data, std::size_t bytes) override {
    const bool ok = WriteAll(fd_, data, bytes);
    failed_ = failed_ || !ok;
    return ok;
  }

  bool Close() override {
    if (done_) return result_;
    return Finish(!failed_);
  }

 private:
  bool Finish(bool ok) {
    done_ = true;
    if (ok && durable_) ok = ::fsync(fd_) == 0;
    ok = (::close(fd_) == 0) && ok;
    switch (mode_) {
      case Mode::kRename:
        ok = ok && ::rename(other_.c_str(), target_.c_str()) == 0;
        if (!ok) ::unlink(other_.c_str());
        break;
      case Mode::kInPlace:
        if (ok || PutBack()) ::unlink(other_.c_str());
        break;
    }
    if (ok && durable_) SyncFolder(FolderOf(target_));
    result_ = ok;
    return ok;
  }

  // The old bytes back into the file; the copy stays when that fails, so
  // that they are never lost.
  bool PutBack() {
    const int backup = ::open(other_.c_str(), O_RDONLY | O_CLOEXEC);
    if (backup < 0) return false;
    const int target = ::open(target_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    bool ok = target >= 0 && CopyAll(backup, target);
    if (target >= 0) ok = (::close(target) == 0) && ok;
    ::close(backup);
    return ok;
  }

  Mode mode_;
  int fd_;
  std::string target_;
  std::string other_;  // the new file (kRename) or the copy of the old bytes (kInPlace)
  bool durable_;
  bool failed_ = false;
  bool done_ = false;
  bool result_ = false;
};

// The file a path names, through any symbolic links; the path itself when it
// names nothing yet.
std::string Resolved(const std::string& path) {
  char real[PATH_MAX];
  if (::realpath(path.c_str(), real) != nullptr) return real;
  return path;
}

}  // namespace

std::unique_ptr<ByteSink> OpenReplacement(const std::string& path, const ReplaceOptions& options) {
  if (path.empty()) return nullptr;
  const std::string target = Resolved(path);
  struct stat st;
  const bool exists = ::stat(target.c_str(), &st) == 0;
  if (!exists && errno != ENOENT) return nullptr;
  struct stat own;
  // A link into a missing folder, say: something is there, and it stays.
  if (!exists && ::lstat(path.c_str(), &own) == 0) return nullptr;
  if (exists) {
    // Only a regular file that may be written is replaced.
    const int check = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (check < 0) return nullptr;
    ::close(check);
    if (!S_ISREG(st.st_mode)) return nullptr;
  }

  const std::string folder = FolderOf(target);
  std::string other;
  // A new file gets the permissions the user's file creation mask allows.
  const int beside = CreatePendingIn(folder, exists ? 0600 : 0666, other);
  if (exists && st.st_nlink > 1 && beside >= 0) {
    const int old = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    const bool copied = old >= 0 && CopyAll(old, beside) && ::fsync(beside) == 0;
    if (old >= 0) ::close(old);
    ::close(beside);
    const int fd = copied ? ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC) : -1;
    if (fd < 0) {
      ::unlink(other.c_str());
      return nullptr;
    }
    return std::make_unique<Replacement>(Replacement::Mode::kInPlace, fd, target, other,
                                         options.durable);
  }
  if (beside >= 0) {
    // The new file takes the old one's owner where that is allowed (it is
    // for a privileged user), then its permissions.
    if (exists) {
      [[maybe_unused]] const int owned = ::fchown(beside, st.st_uid, st.st_gid);
      if (::fchmod(beside, st.st_mode & 07777) != 0) {
        ::close(beside);
        ::unlink(other.c_str());
        return nullptr;
      }
    }
    return std::make_unique<Replacement>(Replacement::Mode::kRename, beside, target, other,
                                         options.durable);
  }
  // No new file can be made beside it: the file is never emptied to be
  // written in place instead.
  return nullptr;
}

}  // namespace tobrino
