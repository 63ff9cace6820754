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
// empty, and collects standard error. `afterStart` runs once the child exists.
template <class AfterStart>
Finished RunDetached(const std::string& dir, const std::vector<std::string>& args,
                     AfterStart&& afterStart) {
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
