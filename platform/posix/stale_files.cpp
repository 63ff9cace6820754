/*
 * Gives RemoveStale the system calls to list a folder, look at a name, lock its file and unlink
 * it, all relative to one open folder descriptor. Look passes looked_ to be filled, TakeLock
 * compares the file it opens with that, and RemoveLocked relies on the descriptor left in held_,
 * so for one name they must run in that order.
 */
#include "platform/posix/stale_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/names.h"
#include "platform/posix/posix_files.h"
#include "platform/stale_files.h"

namespace tobrino {

namespace {

class PosixSweep final : public FolderSweep {
 public:
  explicit PosixSweep(int folder) : folder_(folder) {}

  std::vector<std::string> Names() override {
    std::vector<std::string> names;
    // A descriptor of its own to read with: the folder's may not read.
    const int fd = ::openat(folder_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (dir == nullptr) {
      // A failed fdopendir leaves the descriptor with the caller; after a success closedir closes
      // it.
      if (fd >= 0) ::close(fd);
      return names;
    }
    while (const dirent* e = ::readdir(dir)) names.emplace_back(e->d_name);
    ::closedir(dir);
    return names;
  }

  Entry Look(const std::string& name) override { return LookAt(folder_, name, looked_); }

  Lock TakeLock(const std::string& name) override {
    held_ = Descriptor(
        ::openat(folder_, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat st;
    // The name may have passed to another file since Look, so device and inode must both match
    // before the lock is tried.
    if (!held_ || ::fstat(held_.get(), &st) != 0 || st.st_dev != looked_.st_dev ||
        st.st_ino != looked_.st_ino) {
      held_ = Descriptor();
      return Lock::kNone;
    }
    const int error = TakePendingLock(held_.get());
    if (error == 0) return Lock::kTaken;
    held_ = Descriptor();
    return error == EAGAIN || error == EACCES ? Lock::kHeld : Lock::kNone;
  }

  void RemoveLocked(const std::string& name) override {
    // The name is compared with the locked file again because unlinkat goes by name. The
    // descriptor is let go only afterwards, which keeps the lock until the name is gone.
    if (SameFile(held_.get(), folder_, name)) ::unlinkat(folder_, name.c_str(), 0);
    held_ = Descriptor();
  }

 private:
  int folder_;
  struct stat looked_ {};
  Descriptor held_;
};

}  // namespace

void SweepFolder(int folder) {
  PosixSweep sweep(folder);
  RemoveStale(sweep, ::geteuid());
}

}  // namespace tobrino
