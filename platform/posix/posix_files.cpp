#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/system_reason.h"
#include "platform/transfer.h"

namespace tobrino {

namespace {

// A file, or with `seekable` false a stream (a pipe, a terminal, a device),
// which is only read in order. A read that fails is told as a failure, with
// its reason, never as the end.
class PosixSource final : public ByteSource {
 public:
  PosixSource(int fd, bool seekable) : fd_(fd), seekable_(seekable) {}
  ~PosixSource() override { ::close(fd_); }
  bool Seekable() override { return seekable_; }

  std::int64_t Read(void* into, std::size_t bytes) override {
    auto* p = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < bytes) {
      const ssize_t got = ::read(fd_, p + done, std::min(bytes - done, kMaxTransfer));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Failed();
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    position_ += static_cast<std::int64_t>(done);
    return static_cast<std::int64_t>(done);
  }

  std::int64_t ReadWithin(void* into, std::size_t bytes, int milliseconds, bool& ended) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(milliseconds);
    auto* p = static_cast<char*>(into);
    std::size_t done = 0;
    ended = false;
    while (done < bytes) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      pollfd waiting{fd_, POLLIN, 0};
      const int ready = ::poll(&waiting, 1, static_cast<int>(std::max<std::int64_t>(left, 0)));
      if (ready < 0 && errno != EINTR) return Failed();
      if (ready <= 0) {
        if (left <= 0) break;  // no more in time
        continue;              // an interrupt: the time left, again
      }
      const ssize_t got = ::read(fd_, p + done, std::min(bytes - done, kMaxTransfer));
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got < 0) return Failed();
      if (got == 0) {
        ended = true;
        break;
      }
      done += static_cast<std::size_t>(got);
    }
    position_ += static_cast<std::int64_t>(done);
    return static_cast<std::int64_t>(done);
  }

  bool Move(std::int64_t distance) override {
    const std::int64_t target = position_ + distance;
    if (target < 0 || ::lseek(fd_, static_cast<off_t>(target), SEEK_SET) < 0) return false;
    position_ = target;
    return true;
  }

  std::int64_t Position() override { return position_; }

  std::int64_t Size() override {
    struct stat st;
    return ::fstat(fd_, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
  }

  std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) override {
    auto* p = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < bytes) {
      const std::size_t chunk = std::min(bytes - done, kMaxTransfer);
      const ssize_t got = ::pread(fd_, p + done, chunk,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return Failed();
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
  }

  std::optional<std::string> ReadFailure() override {
    const int error = error_.load(std::memory_order_acquire);
    if (error == 0) return std::nullopt;
    return SystemReason(static_cast<SystemError>(error));
  }

 private:
  // Keeps the first failure's errno, of whichever thread met it; -1.
  std::int64_t Failed() {
    int none = 0;
    error_.compare_exchange_strong(none, errno != 0 ? errno : EIO, std::memory_order_acq_rel);
    return -1;
  }

  int fd_;
  bool seekable_;
  std::int64_t position_ = 0;
  std::atomic<int> error_{0};
};

}  // namespace

std::unique_ptr<ByteSource> SourceOnDescriptor(int fd) {
  if (fd < 0) return nullptr;
  // Only a regular file read from its start is read where its frames lie;
  // anything else (a pipe, a FIFO, a terminal, a device, a file some of
  // which was read before) is a stream, read once in order.
  struct stat st;
  const bool known = ::fstat(fd, &st) == 0;
  const bool seekable = known && S_ISREG(st.st_mode) && ::lseek(fd, 0, SEEK_CUR) == 0;
#ifdef F_SETPIPE_SZ
  // A pipe of 1 MiB instead of 64 KiB: the writer and this reader take turns
  // a sixteenth as often. Where the system allows less, it stays as it is.
  if (known && S_ISFIFO(st.st_mode)) ::fcntl(fd, F_SETPIPE_SZ, 1 << 20);
#endif
  return std::make_unique<PosixSource>(fd, seekable);
}

std::optional<FileIdentity> IdentityOfDescriptor(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool PathExists(const char* path) {
  struct stat st;
  return ::lstat(path, &st) == 0;
}

bool MakeFoldersFor(const std::string& path, unsigned mode) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;  // the working folder, or /
  const std::string folder = path.substr(0, slash);
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!MakeFoldersFor(folder, mode)) return false;
  return ::mkdir(folder.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t put = ::write(fd, p, std::min(bytes, kMaxTransfer));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      if (put == 0) errno = ENOSPC;
      return false;
    }
    p += put;
    bytes -= static_cast<std::size_t>(put);
  }
  return true;
}

namespace {

// Moves `bytes` bytes at `offset` with `step` (pread or pwrite), going on
// after an interrupt: 0, or errno (`none` for a step that moved nothing).
template <class Step>
int AllAt(Step step, char* p, std::size_t bytes, std::uint64_t offset, int none) {
  while (bytes > 0) {
    const ssize_t n = step(p, std::min(bytes, kMaxTransfer), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : none;
    p += n;
    offset += static_cast<std::uint64_t>(n);
    bytes -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

int ReadAllAt(int fd, void* into, std::size_t bytes, std::uint64_t offset) {
  const auto read = [fd](char* p, std::size_t n, off_t at) { return ::pread(fd, p, n, at); };
  return AllAt(read, static_cast<char*>(into), bytes, offset, EIO);
}

int WriteAllAt(int fd, const void* data, std::size_t bytes, std::uint64_t offset) {
  const auto write = [fd](char* p, std::size_t n, off_t at) { return ::pwrite(fd, p, n, at); };
  return AllAt(write, const_cast<char*>(static_cast<const char*>(data)), bytes, offset, ENOSPC);
}

std::optional<std::string> ReadToEnd(int fd) {
  std::string content;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> content = ReadToEnd(fd);
  ::close(fd);
  return content;
}

std::string ExecutablePath() {
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace tobrino
