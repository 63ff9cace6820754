// Loaded into the command with LD_PRELOAD: makes the reads of one input fail
// with EIO once they reach a given byte, as a disk's bad sector fails them.
// TOBRINO_EIO_FILE names the file (its last component) whose reads fail,
// or with the value "pipe" every pipe's; TOBRINO_EIO_AT is the byte (of the
// file, or the count of a pipe's bytes read so far) that no read gets past:
// a read that reaches it gives the bytes before it, the next one fails.
#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::atomic<long long> g_pipeBytes{0};

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

const char* Which() {
  static const char* const which = std::getenv("TOBRINO_EIO_FILE");
  return which;
}

long long At() {
  static const long long at = [] {
    const char* v = std::getenv("TOBRINO_EIO_AT");
    return v != nullptr ? std::atoll(v) : 0LL;
  }();
  return at;
}

bool IsPipe(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

// Whether the descriptor is the file whose reads fail.
bool IsTheFile(int fd) {
  if (Which() == nullptr || std::strcmp(Which(), "pipe") == 0) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0) return false;
  target[n] = '\0';
  const char* slash = std::strrchr(target, '/');
  return std::strcmp(slash != nullptr ? slash + 1 : target, Which()) == 0;
}

bool PipesFail(int fd) {
  return Which() != nullptr && std::strcmp(Which(), "pipe") == 0 && IsPipe(fd);
}

// How many of `bytes` from `offset` may be read: -1 for none, with EIO.
ssize_t Allowed(long long offset, size_t bytes) {
  if (offset >= At()) {
    errno = EIO;
    return -1;
  }
  const long long left = At() - offset;
  return static_cast<ssize_t>(static_cast<long long>(bytes) < left ? bytes : left);
}

}  // namespace

extern "C" {

ssize_t read(int fd, void* into, size_t bytes) {
  static const auto real = Real<ssize_t (*)(int, void*, size_t)>("read");
  if (PipesFail(fd)) {
    const ssize_t allowed = Allowed(g_pipeBytes.load(), bytes);
    if (allowed < 0) return -1;
    const ssize_t got = real(fd, into, static_cast<size_t>(allowed));
    if (got > 0) g_pipeBytes += got;
    return got;
  }
  if (IsTheFile(fd)) {
    const ssize_t allowed = Allowed(::lseek(fd, 0, SEEK_CUR), bytes);
    if (allowed < 0) return -1;
    return real(fd, into, static_cast<size_t>(allowed));
  }
  return real(fd, into, bytes);
}

ssize_t pread(int fd, void* into, size_t bytes, off_t offset) {
  static const auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  if (IsTheFile(fd)) {
    const ssize_t allowed = Allowed(offset, bytes);
    if (allowed < 0) return -1;
    return real(fd, into, static_cast<size_t>(allowed), offset);
  }
  return real(fd, into, bytes, offset);
}

ssize_t pread64(int fd, void* into, size_t bytes, off_t offset) {
  static const auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  if (IsTheFile(fd)) {
    const ssize_t allowed = Allowed(offset, bytes);
    if (allowed < 0) return -1;
    return real(fd, into, static_cast<size_t>(allowed), offset);
  }
  return real(fd, into, bytes, offset);
}

}  // extern "C"
