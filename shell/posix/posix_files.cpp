/*
 * Gives the conversion its files through plain POSIX descriptors, and supplies helpers for paths
 * and whole files. OpenForReading hands out a source that owns its descriptor; Read and Move share
 * one position there, while ReadAt takes an offset of its own. CreateOrReplace chooses between a
 * new file, removed again on failure, and the replacement of an existing one. The transfer loops
 * go on after an interrupting signal or a short transfer, so a short count from a source means the
 * end of the file or an error.
 */
#include "shell/posix/posix_files.h"

#include "shell/posix/file_replacement.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

namespace tobrino {

namespace {

class PosixSource final : public ByteSource {
 public:
  explicit PosixSource(int fd) : fd_(fd) {}
  ~PosixSource() override { ::close(fd_); }

  std::int64_t Read(void* into, std::size_t bytes) override {
    auto* p = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < bytes) {
      // A request is capped at 1 GiB, so that its result fits ssize_t even where that type has 32
      // bits.
      const std::size_t chunk = std::min<std::size_t>(bytes - done, 1 << 30);
      const ssize_t got = ::read(fd_, p + done, chunk);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return done == 0 ? -1 : static_cast<std::int64_t>(done);
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    position_ += static_cast<std::int64_t>(done);
    return static_cast<std::int64_t>(done);
  }

  // The target is worked out from position_ and sought from the start of the file: at 100, a
  // distance of -40 seeks to 60. A refused move leaves position_ as it was. A target past the end
  // is accepted for a regular file, and the next Read there returns 0.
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

  // pread neither uses nor moves the descriptor's offset, so several threads may call this at once
  // without disturbing each other or the sequential position. An error after some bytes gives the
  // count read so far; -1 means that nothing was read.
  std::int64_t ReadAt(std::int64_t offset, void* into, std::size_t bytes) override {
    auto* p = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < bytes) {
      const std::size_t chunk = std::min<std::size_t>(bytes - done, 1 << 30);
      const ssize_t got = ::pread(fd_, p + done, chunk,
                                  static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return done == 0 ? -1 : static_cast<std::int64_t>(done);
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
  }

 private:
  int fd_;
  std::int64_t position_ = 0;
};

class PosixSink final : public ByteSink {
 public:
  explicit PosixSink(int fd) : fd_(fd) {}
  ~PosixSink() override { Close(); }

  bool Write(const void* data, std::size_t bytes) override { return WriteAll(fd_, data, bytes); }

  bool Close() override {
    if (fd_ < 0) return true;
    const int result = ::close(fd_);
    // Forgotten even when close reports an error: the number may soon belong to another file,
    // which a second close would hit.
    fd_ = -1;
    return result == 0;
  }

 private:
  int fd_;
};

// A file this run has just created: when a write or the close fails, or it
// is given up before its close, it is removed, as it holds nothing of the
// user's.
class NewFileSink final : public ByteSink {
 public:
  NewFileSink(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~NewFileSink() override {
    if (fd_ >= 0) Finish(false);
  }

  bool Write(const void* data, std::size_t bytes) override {
    const bool ok = WriteAll(fd_, data, bytes);
    // One failed write marks the file for good; later writes that succeed do not clear it, so
    // Close still removes the file.
    failed_ = failed_ || !ok;
    return ok;
  }

  bool Close() override {
    if (fd_ < 0) return result_;
    return Finish(!failed_);
  }

 private:
  // Ends the file once: fd_ becomes -1, which keeps the destructor from a second close and makes a
  // repeated Close return the stored result_.
  bool Finish(bool ok) {
    // close stands first in the condition, so that it runs even when ok is already false. Its own
    // error counts too, since some file systems report a failed write only then.
    ok = (::close(fd_) == 0) && ok;
    fd_ = -1;
    if (!ok) ::unlink(path_.c_str());
    result_ = ok;
    return ok;
  }

  int fd_;
  std::string path_;
  bool failed_ = false;
  bool result_ = false;
};

}  // namespace

std::unique_ptr<ByteSource> PosixFileSystem::OpenForReading(const char* path,
                                                            OpenFailure& failure) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // ENOTDIR means that a part of the path before the last is not a folder, so the file cannot
    // exist either.
    failure = (errno == ENOENT || errno == ENOTDIR) ? OpenFailure::kNotFound : OpenFailure::kOther;
    return nullptr;
  }
  failure = OpenFailure::kNone;
  return std::make_unique<PosixSource>(fd);
}

bool PosixFileSystem::Exists(const char* path) {
  return PathExists(path);
}

std::unique_ptr<ByteSink> PosixFileSystem::CreateOrReplace(const char* path) {
  // O_EXCL makes the check and the creation one step: success proves that the file is new, and so
  // NewFileSink may delete it on failure. An existing name, even a symbolic link to nothing, gives
  // EEXIST and goes to OpenReplacement instead.
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) return std::make_unique<NewFileSink>(fd, path);
  if (errno != EEXIST) return nullptr;
  return OpenReplacement(path, ReplaceOptions{.durable = false, .inPlaceWithoutRoom = true});
}

std::unique_ptr<ByteSink> SinkOnDescriptor(int fd) {
  return fd >= 0 ? std::make_unique<PosixSink>(fd) : nullptr;
}

bool PathExists(const char* path) {
  struct stat st;
  // lstat does not follow a symbolic link, so a link whose target is gone still counts as
  // existing, as it does for O_EXCL in CreateOrReplace.
  return ::lstat(path, &st) == 0;
}

// Makes the folders above the last component, outermost first by recursion; the last component
// itself is not created. For "/a/b/c" with only "/a" there, the call for "/a/b" finds "/a", then
// "/a/b" is made.
bool MakeFoldersFor(const std::string& path, unsigned mode) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0) return true;  // the working folder, or /
  const std::string folder = path.substr(0, slash);
  struct stat st;
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  if (!MakeFoldersFor(folder, mode)) return false;
  // EEXIST is accepted because another process may have made the folder since the stat above.
  return ::mkdir(folder.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const void* data, std::size_t bytes) {
  const auto* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const ssize_t put = ::write(fd, p, std::min<std::size_t>(bytes, 1 << 30));
    if (put < 0 && errno == EINTR) continue;
    // A result of 0 is treated as a failure, as trying again might loop forever. With bytes at 0
    // from the start, write is not called and the result is true.
    if (put <= 0) return false;
    p += put;
    bytes -= static_cast<std::size_t>(put);
  }
  return true;
}

// Reads from the descriptor's current offset and leaves it open for the caller to close. An error
// drops what was read before it, so a partial text is not mistaken for the whole.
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
  // readlink adds no terminator and cuts a long path silently. A length equal to the buffer's size
  // may be such a cut, so it gives an empty text.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<std::size_t>(length));
}

}  // namespace tobrino
