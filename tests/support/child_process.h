// Runs a program as a child process for tests: without a controlling
// terminal (standard error captured), or on a pseudo-terminal that the test
// types into.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace tobrino::testing {

struct Finished {
  int exitCode = -1;  // -1 when the child did not exit normally
  std::string err;    // standard error, or everything the terminal showed
};

inline std::vector<char*> Argv(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

inline int WaitExit(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `args` in `dir` in a session of its own (no terminal), standard input
// empty, and collects standard error. `afterStart` runs once the child exists;
// `inChild`, in the child just before the program starts (a shell's
// redirections, say).
template <class AfterStart>
Finished RunDetached(const std::string& dir, const std::vector<std::string>& args,
                     AfterStart&& afterStart, void (*inChild)(void*) = nullptr,
                     void* context = nullptr) {
  int err[2];
  if (pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(err[1], 2);
    close(err[0]);
    if (inChild != nullptr) inChild(context);
    execv(args[0].c_str(), Argv(args).data());
    _exit(127);
  }
  close(err[1]);
  afterStart(pid);
  Finished f;
  char buffer[4096];
  for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) f.err.append(buffer, n);
  close(err[0]);
  f.exitCode = WaitExit(pid);
  return f;
}

inline Finished RunDetached(const std::string& dir, const std::vector<std::string>& args) {
  return RunDetached(dir, args, [](pid_t) {});
}

struct Piped {
  int exitCode = -1;  // -1 when the child did not exit normally
  std::string out;    // standard output
  std::string err;    // standard error
};

// Runs `args` in `dir` in a session of its own (no terminal), with `input` as
// its standard input, and collects both its output streams.
inline Piped RunPiped(const std::string& dir, const std::vector<std::string>& args,
                      const std::string& input) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    if (chdir(dir.c_str()) != 0) _exit(126);
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
    execv(args[0].c_str(), Argv(args).data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  // A child that stops reading must not make the writing fail the test.
  const auto oldPipe = signal(SIGPIPE, SIG_IGN);
  Piped p;
  std::size_t written = 0;
  int writing = input.empty() ? -1 : in[1];
  if (writing < 0) close(in[1]);
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    pollfd fds[3] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}, {writing, POLLOUT, 0}};
    if (poll(fds, writing >= 0 ? 3 : 2, 1000) < 0) break;
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP))) continue;
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? p.out : p.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        (i == 0 ? outOpen : errOpen) = false;
      }
    }
    if (writing >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = write(writing, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      if ((n < 0 && errno != EAGAIN) || written == input.size()) {
        close(writing);
        writing = -1;
      }
    }
  }
  if (writing >= 0) close(writing);
  close(out[0]);
  close(err[0]);
  signal(SIGPIPE, oldPipe);
  p.exitCode = WaitExit(pid);
  return p;
}

// A child on a pseudo-terminal: the test reads what it shows and types.
class TerminalSession {
 public:
  TerminalSession(const std::string& dir, const std::vector<std::string>& args) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      execv(args[0].c_str(), Argv(args).data());
      _exit(127);
    }
  }
  ~TerminalSession() {
    if (pid_ > 0 && !done_) {
      kill(pid_, SIGKILL);
      WaitExit(pid_);
    }
    if (master_ >= 0) close(master_);
  }

  // Reads until `text` has been shown (true) or the child ends or 30 s pass.
  bool WaitFor(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (shown_.find(text, searched_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until || !ReadSome(100)) return false;
    }
    searched_ = shown_.find(text, searched_) + text.size();
    return true;
  }

  void Type(const std::string& text) {
    if (write(master_, text.data(), text.size()) < 0) return;
  }

  // Waits for the exit (killing the child after 60 s), collecting the rest of
  // what is shown.
  int Exit() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (ReadSome(100)) {
      if (std::chrono::steady_clock::now() > until) kill(pid_, SIGKILL);
    }
    done_ = true;
    return WaitExit(pid_);
  }

  const std::string& shown() const { return shown_; }
  pid_t pid() const { return pid_; }

 private:
  // False once the child has closed the terminal (it has ended).
  bool ReadSome(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    const int ready = poll(&p, 1, timeoutMs);
    if (ready <= 0) return ready == 0;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    shown_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int master_ = -1;
  bool done_ = false;
  std::string shown_;
  std::size_t searched_ = 0;
};

}  // namespace tobrino::testing
