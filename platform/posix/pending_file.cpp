// The pending files on a POSIX system: made in the folder of the file they
// become, opened once as a descriptor, with O_EXCL and O_NOFOLLOW, mode 0600,
// given the old file's owner, group and mode before their first byte, locked
// with an open-file-description lock while the run lives, used only through
// their descriptor (the header set right with pwrite) and placed with
// renameat relative to that folder's descriptor. A device or a FIFO the user
// named is written straight.
#include "platform/pending_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/pending_names.h"
#include "platform/placing.h"
#include "platform/posix/names.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/stale_files.h"
#include "platform/stale_files.h"
#include "platform/system_reason.h"

namespace tobrino {

namespace {

// How long a FIFO is given to have a reader before writing to it fails.
constexpr auto kReaderWait = std::chrono::seconds(3);

// The file creation mask, read without changing it where the system tells
// it (another thread could create a file in the moment it was changed).
mode_t CreationMask() {
  static const mode_t mask = [] {
    if (const std::optional<std::string> status = ReadWholeFile("/proc/self/status")) {
      const std::size_t at = status->find("\nUmask:");
      if (at != std::string::npos) {
        return static_cast<mode_t>(std::strtoul(status->c_str() + at + 7, nullptr, 8));
      }
    }
    const mode_t old = ::umask(077);
    ::umask(old);
    return old;
  }();
  return mask;
}

// The open file `file` is on the device of the folder open as `folder`.
bool OnDeviceOf(const struct stat& file, int folder) {
  struct stat st;
  return ::fstat(folder, &st) == 0 && st.st_dev == file.st_dev;
}

// Gives the open new file the owner, group and mode of the file `old` that
// it will replace: its group only where it can have the same group, so that
// no other group can read it.
int TakeOwnerAndMode(int fd, const struct stat& old) {
  [[maybe_unused]] const int owned = ::fchown(fd, old.st_uid, old.st_gid);
  struct stat now;
  if (::fstat(fd, &now) != 0) return errno;
  mode_t mode = old.st_mode & 07777;
  if (now.st_gid != old.st_gid) mode &= ~static_cast<mode_t>(070);
  return ::fchmod(fd, mode) == 0 ? 0 : errno;
}

// Makes the new name `to` for `from`, only while nothing else has it.
int PlaceNew(int fromFolder, const char* from, int toFolder, const char* to) {
  if (::renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without an exclusive rename: a link, where it has links.
  if (::linkat(fromFolder, from, toFolder, to, 0) == 0) {
    ::unlinkat(fromFolder, from, 0);
    return 0;
  }
  if (errno != EPERM && errno != EOPNOTSUPP) return errno;
  return ::renameat(fromFolder, from, toFolder, to) == 0 ? 0 : errno;
}

// The steps of making a pending file, for MakePendingFile.
class PosixCreation final : public PendingCreation {
 public:
  PosixCreation(int folder, mode_t mode) : folder_(folder), mode_(mode) {}

  Made Create(const std::string& name) override {
    name_ = name;
    fd_ =
        Descriptor(::openat(folder_, name.c_str(),
                            O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, mode_));
    if (fd_) return Made::kMade;
    error_ = errno;
    return errno == EEXIST ? Made::kTaken : Made::kFailed;
  }
  Hold TakeHold() override {
    const int error = TakePendingLock(fd_.get());
    if (error == 0) return Hold::kHeld;
    return error == EAGAIN || error == EACCES ? Hold::kBusy : Hold::kUnsupported;
  }
  bool StillNamed() override { return SameFile(fd_.get(), folder_, name_); }
  void Drop() override {
    fd_ = Descriptor();
    error_ = EEXIST;
  }

  Descriptor TakeFile() { return std::move(fd_); }
  int error() const { return error_; }

 private:
  int folder_;
  mode_t mode_;
  std::string name_;
  Descriptor fd_;
  int error_ = 0;
};

class DiskPending final : public PendingFile {
 public:
  DiskPending(Descriptor folder, std::string name, Descriptor fd)
      : folder_(std::move(folder)), name_(std::move(name)), fd_(std::move(fd)) {}
  ~DiskPending() override {
    if (!placed_ && SameFile(fd_.get(), folder_.get(), name_)) {
      ::unlinkat(folder_.get(), name_.c_str(), 0);
    }
  }

  bool Write(const void* data, std::size_t bytes) override {
    if (WriteAll(fd_.get(), data, bytes)) return true;
    error_ = errno;
    return false;
  }

  bool ReadBack(std::uint64_t offset, void* into, std::size_t bytes) override {
    const int error = ReadAllAt(fd_.get(), into, bytes, offset);
    error_ = error == 0 ? error_ : error;
    return error == 0;
  }

  bool WriteAt(std::uint64_t offset, const void* data, std::size_t bytes) override {
    const int error = WriteAllAt(fd_.get(), data, bytes, offset);
    error_ = error == 0 ? error_ : error;
    return error == 0;
  }

  Placing PutInPlace(const char* path, Naming naming) override;

  std::string FailureReason() override { return SystemReason(static_cast<SystemError>(error_)); }

  bool MayPlace(const char* path, Naming naming) override {
    const std::optional<Resolved> r = Resolve(path, naming);
    if (!r) {
      error_ = errno;
      return false;
    }
    if (Places(r->decision)) return true;
    error_ = static_cast<int>(ErrorOfRefusal(r->decision, r->entry));
    return false;
  }

  bool MakeDurable() override {
    durable_ = true;
    if (::fsync(fd_.get()) == 0) return true;
    error_ = errno;
    return false;
  }

 private:
  // Gives the file what the one it takes the place of had that matters, or a
  // new file's mode, and the name.
  int TakePlace(const Resolved& r, bool& otherLinks);

  Descriptor folder_;
  std::string name_;
  Descriptor fd_;
  int error_ = 0;
  bool placed_ = false;
  bool durable_ = false;
};

int DiskPending::TakePlace(const Resolved& r, bool& otherLinks) {
  const int to = r.place.folder.get();
  const char* name = r.place.name.c_str();
  if (r.entry.kind == Entry::Kind::kFile) {
    if (const int error = TakeOwnerAndMode(fd_.get(), r.st)) return error;
    otherLinks = r.st.st_nlink > 1;
  } else if (::fchmod(fd_.get(), 0666 & ~CreationMask()) != 0) {
    return errno;
  }
  if (r.decision.step == Decision::Step::kCreate) {
    return PlaceNew(folder_.get(), name_.c_str(), to, name);
  }
  return ::renameat(folder_.get(), name_.c_str(), to, name) == 0 ? 0 : errno;
}

Placing DiskPending::PutInPlace(const char* path, Naming naming) {
  const std::optional<Resolved> r = Resolve(path, naming);
  if (!r) return PlacingFailed(static_cast<SystemError>(errno), path);
  if (std::optional<Placing> not_placed = NotPlaced(r->decision, r->entry, r->asked)) {
    return *not_placed;
  }
  // Another user of the folder may have put something else under the
  // pending file's name: the file is then copied into a new pending file.
  struct stat own;
  if (::fstat(fd_.get(), &own) != 0 || !OnDeviceOf(own, r->place.folder.get())) {
    return PlacingElsewhere(EXDEV);
  }
  if (!SameFile(own, folder_.get(), name_)) return PlacingElsewhere(ENOENT);
  Placing placing;
  placing.changed = r->place.shown;
  const int error = TakePlace(*r, placing.otherLinksKept);
  if (error == EXDEV) return PlacingElsewhere(EXDEV);
  if (error != 0) return PlacingFailed(static_cast<SystemError>(error), r->place.shown);
  placed_ = true;
  if (durable_) {
    const Descriptor folder(
        ::openat(r->place.folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder) ::fsync(folder.get());
  }
  fd_ = Descriptor();  // closed only now: the lock held to the last
  placing.status = Placing::Status::kPlaced;
  return placing;
}

// A device, a FIFO, a socket or the standard output.
class DescriptorOut final : public StraightFile {
 public:
  DescriptorOut(int fd, std::string name) : StraightFile(std::move(name)), fd_(fd) {}

 private:
  SystemError WriteOut(const void* data, std::size_t bytes) override {
    return WriteAll(fd_.get(), data, bytes) ? 0 : static_cast<SystemError>(errno);
  }
  SystemError CloseOut() override {
    const int closed = ::close(fd_.Release());
    return closed != 0 && errno != EINTR ? static_cast<SystemError>(errno) : 0;
  }

  Descriptor fd_;
};

// Opens a device or a FIFO for writing, giving a FIFO a short while to have a
// reader; -1 with errno (ENXIO: still no reader).
int OpenStraight(int folder, const std::string& name, bool follow) {
  const int flags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW);
  const auto until = std::chrono::steady_clock::now() + kReaderWait;
  for (;;) {
    const int fd = ::openat(folder, name.c_str(), flags);
    if (fd >= 0) {
      // Written in full from here on: a full pipe waits for its reader.
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      return fd;
    }
    if (errno != ENXIO || std::chrono::steady_clock::now() >= until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The file that a link of the system's own leads to: the standard output
// itself where it is that file, so that its redirection (appending, say)
// holds; else the file as the kernel opens it anew, emptied where it is a
// file, as a shell's redirection empties it.
int OpenThroughSystemLink(const Resolved& r) {
  struct stat target, out;
  if (::fstatat(r.place.folder.get(), r.place.name.c_str(), &target, 0) == 0 &&
      ::fstat(STDOUT_FILENO, &out) == 0 && target.st_dev == out.st_dev &&
      target.st_ino == out.st_ino) {
    return ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
  }
  const int fd = OpenStraight(r.place.folder.get(), r.place.name, true);
  struct stat st;
  if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) ::ftruncate(fd, 0);
  return fd;
}

std::unique_ptr<PendingFile> NewOnDisk(const Resolved& r, std::string& reason) {
  // Where nothing is to be written, no file is made where links lead (a
  // terminal's folder, say): the bytes wait beside the name the user gave.
  const bool refused = r.decision.step == Decision::Step::kRefuse;
  const int folder = refused ? r.givenFolder.get() : r.place.folder.get();
  static SweptFolders swept;
  if (const std::optional<FileIdentity> id = IdentityOfDescriptor(folder);
      id && swept.FirstTime(*id)) {
    SweepFolder(folder);
  }
  const bool replacing = !refused && r.entry.kind == Entry::Kind::kFile;
  PosixCreation creation(folder, replacing ? (0600 & r.st.st_mode) : 0600);
  std::string name;
  if (!MakePendingFile(creation, static_cast<std::uint64_t>(::getpid()), name)) {
    reason = SystemReason(static_cast<SystemError>(creation.error()));
    return nullptr;
  }
  Descriptor fd = creation.TakeFile();
  if (replacing) {
    if (const int error = TakeOwnerAndMode(fd.get(), r.st)) {
      ::unlinkat(folder, name.c_str(), 0);
      reason = SystemReason(static_cast<SystemError>(error));
      return nullptr;
    }
  }
  Descriptor own(::fcntl(folder, F_DUPFD_CLOEXEC, 0));
  return std::make_unique<DiskPending>(std::move(own), std::move(name), std::move(fd));
}

}  // namespace

int TakePendingLock(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 1;  // the range Wine's lock of the same file takes too
  return ::fcntl(fd, F_OFD_SETLK, &lock) == 0 ? 0 : errno;
}

std::unique_ptr<PendingFile> NewPendingFile(const std::string& target, Naming naming,
                                            std::string& reason) {
  const std::optional<Resolved> r = Resolve(target, naming);
  if (!r) {
    reason = SystemReason(static_cast<SystemError>(errno));
    return nullptr;
  }
  if (r->decision.step != Decision::Step::kStraight) return NewOnDisk(*r, reason);
  const bool systemLink = r->entry.kind == Entry::Kind::kLink;
  const int fd = systemLink ? OpenThroughSystemLink(*r)
                            : OpenStraight(r->place.folder.get(), r->place.name, false);
  if (fd < 0) {
    reason = SystemReason(static_cast<SystemError>(errno));
    return nullptr;
  }
  return std::make_unique<DescriptorOut>(fd, target);
}

std::unique_ptr<PendingFile> PendingOnDescriptor(int fd, std::string name) {
  return fd >= 0 ? std::make_unique<DescriptorOut>(fd, std::move(name)) : nullptr;
}

}  // namespace tobrino
