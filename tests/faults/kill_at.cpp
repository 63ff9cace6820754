// Loaded into the command with LD_PRELOAD: ends the process with SIGKILL at
// the N-th of its steps on files (N from TOBRINO_KILL_AT), each write to a
// file other than the three standard streams and a terminal, each change of
// a file's owner or mode, each flush to the disk, each rename, link and
// unlink, just before the step is done; as a power cut or an out-of-memory
// killer would, with no chance to clean up. The steps are counted and, when
// the process ends, their number is written to TOBRINO_STEPS_TO, if set.
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::atomic<long> g_steps{0};

long Limit() {
  static const long limit = [] {
    const char* at = std::getenv("TOBRINO_KILL_AT");
    return at != nullptr ? std::atol(at) : 0L;
  }();
  return limit;
}

void Step() {
  const long step = g_steps.fetch_add(1) + 1;
  if (step == Limit()) ::kill(::getpid(), SIGKILL);
}

template <class F>
F Real(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

struct Report {
  ~Report() {
    const char* to = std::getenv("TOBRINO_STEPS_TO");
    if (to == nullptr) return;
    const std::string steps = std::to_string(g_steps.load());
    const int fd = ::open(to, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    [[maybe_unused]] const ssize_t put =
        Real<ssize_t (*)(int, const void*, size_t)>("write")(fd, steps.data(), steps.size());
    ::close(fd);
  }
} g_report;

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t bytes) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  if (fd > STDERR_FILENO && ::isatty(fd) == 0) Step();
  return real(fd, data, bytes);
}

ssize_t pwrite(int fd, const void* data, size_t bytes, off_t offset) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  Step();
  return real(fd, data, bytes, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t bytes, off_t offset) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite64");
  Step();
  return real(fd, data, bytes, offset);
}

int fchmod(int fd, mode_t mode) {
  static const auto real = Real<int (*)(int, mode_t)>("fchmod");
  Step();
  return real(fd, mode);
}

int fchown(int fd, uid_t owner, gid_t group) {
  static const auto real = Real<int (*)(int, uid_t, gid_t)>("fchown");
  Step();
  return real(fd, owner, group);
}

int fsync(int fd) {
  static const auto real = Real<int (*)(int)>("fsync");
  Step();
  return real(fd);
}

int rename(const char* from, const char* to) {
  static const auto real = Real<int (*)(const char*, const char*)>("rename");
  Step();
  return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  static const auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  Step();
  return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  static const auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  Step();
  return real(fromFolder, from, toFolder, to, flags);
}

int link(const char* from, const char* to) {
  static const auto real = Real<int (*)(const char*, const char*)>("link");
  Step();
  return real(from, to);
}

int linkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  static const auto real = Real<int (*)(int, const char*, int, const char*, int)>("linkat");
  Step();
  return real(fromFolder, from, toFolder, to, flags);
}

int unlink(const char* path) {
  static const auto real = Real<int (*)(const char*)>("unlink");
  Step();
  return real(path);
}

int unlinkat(int folder, const char* path, int flags) {
  static const auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  Step();
  return real(folder, path, flags);
}

}  // extern "C"
