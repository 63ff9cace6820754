/*
 * Runs the settings mode in one of two ways: as an interactive screen on /dev/tty when standard
 * input is a terminal, or as a plain printout of the values on standard output.
 * RunTerminalSettings opens and closes the descriptor, and TtyTerminal merely borrows it in
 * between.
 */
#include "settings/terminal_settings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "settings/settings_editor.h"
#include "settings/settings_screen.h"
#include "shell/settings_file.h"
#include "shell/settings_store.h"

namespace tobrino {

namespace {

// The controlling terminal, read and written through /dev/tty.
class TtyTerminal final : public SettingsTerminal {
 public:
  explicit TtyTerminal(int fd) : fd_(fd) {}

  void Write(std::string_view text) override {
    while (!text.empty()) {
      // One write may take just part of the text, so the loop goes on with the rest. An
      // interrupted call is repeated; another failure ends the output.
      const ssize_t put = ::write(fd_, text.data(), text.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  bool ReadLine(std::string& line) override {
    line.clear();
    for (;;) {
      char c;
      // Reading single bytes takes nothing beyond the newline.
      const ssize_t got = ::read(fd_, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      // Text cut off by the end of input still counts as a line: "o" without a newline returns
      // true, and false means that nothing was read.
      if (got <= 0) return !line.empty();
      if (c == '\n') return true;
      line += c;
    }
  }

 private:
  int fd_;
};

}  // namespace

int RunTerminalSettings(const std::optional<std::string>& iniPath) {
  FileSettingsStore store;
  if (::isatty(STDIN_FILENO) == 1) {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty >= 0) {
      TtyTerminal terminal(tty);
      const int code = RunSettingsScreen(terminal, store, iniPath);
      ::close(tty);
      return code;
    }
  }
  const RunSettings settings = LoadSettings(store, iniPath);
  std::printf("%s=%d\n%s=%d\n%s=%d\n", kKeyWarnOverWrite, settings.WarnOverWrite, kKeyMessage,
              settings.Message, kKeyConvertToMono, settings.ConvertToMono);
  return 0;
}

}  // namespace tobrino
