#include "platform/posix/tty.h"

#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace tobrino {

namespace {

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

std::atomic<bool>* g_stopRequested = nullptr;
std::atomic<int> g_interrupts{0};

extern "C" void OnAbortSignal(int) {
  g_interrupts.fetch_add(1, std::memory_order_relaxed);
  if (g_stopRequested != nullptr) g_stopRequested->store(true, std::memory_order_relaxed);
}

}  // namespace

void InstallAbortSignals(std::atomic<bool>& stopRequested) {
  g_stopRequested = &stopRequested;
  struct sigaction action {};
  action.sa_handler = OnAbortSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no restart: a waiting read learns of the interrupt
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // The terminal closed: a request to stop like any other, and with no one
  // left to answer the question, the run stops.
  sigaction(SIGHUP, &action, nullptr);
}

PosixTerminal::PosixTerminal(Output output) {
  if (output == Output::kTerminal) {
    tty_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    output_ = tty_;
  } else {
    tty_ = ::open("/dev/tty", O_RDONLY | O_NOCTTY | O_CLOEXEC);
    output_ = STDERR_FILENO;
  }
  showsProgress_ = output_ >= 0 && ::isatty(output_) == 1;
}

PosixTerminal::~PosixTerminal() {
  if (tty_ >= 0) ::close(tty_);
}

void PosixTerminal::Write(std::string_view text) {
  interruptsAtWrite_ = g_interrupts.load(std::memory_order_relaxed);
  WriteAll(output_, text.data(), text.size());
}

Terminal::Answer PosixTerminal::ReadLine(std::string& line) {
  line.clear();
  if (tty_ < 0) return Answer::kEnd;
  for (;;) {
    if (g_interrupts.load(std::memory_order_relaxed) != interruptsAtWrite_) {
      return Answer::kInterrupted;
    }
    pollfd waiting{tty_, POLLIN, 0};
    const int ready = ::poll(&waiting, 1, 100);
    if (ready < 0 && errno != EINTR) return Answer::kEnd;
    if (ready <= 0) continue;
    char c;
    const ssize_t got = ::read(tty_, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return line.empty() ? Answer::kEnd : Answer::kLine;
    if (c == '\n') return Answer::kLine;
    if (c != '\r') line += c;
  }
}

}  // namespace tobrino

namespace tobrino {

void PosixTerminal::Pause(std::uint32_t milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Asked anew for every line drawn, so that a terminal made narrower while a
// file converts still gets lines that fit it.
int PosixTerminal::Columns() {
  winsize size{};
  if (output_ < 0 || ::ioctl(output_, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace tobrino
