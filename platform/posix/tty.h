// The controlling terminal and the interrupt signals.
#pragma once

#include <atomic>
#include <cstdint>

#include "frontend/terminal.h"

namespace tobrino {

// Answers are read from the controlling terminal, /dev/tty; the text goes to
// standard error, or to the controlling terminal itself.
class PosixTerminal final : public Terminal {
 public:
  enum class Output { kErrorStream, kTerminal };
  explicit PosixTerminal(Output output = Output::kErrorStream);
  ~PosixTerminal() override;
  void Write(std::string_view text) override;
  bool CanAsk() override { return tty_ >= 0; }
  Answer ReadLine(std::string& line) override;
  bool ShowsProgress() override { return showsProgress_; }
  void Pause(std::uint32_t milliseconds) override;
  int Columns() override;

 private:
  int tty_ = -1;
  int output_ = -1;
  bool showsProgress_ = false;
  // Interrupts counted when the last text was written: one that comes after
  // a prompt has been shown answers that prompt, even before it is read.
  int interruptsAtWrite_ = 0;
};

// Ctrl-C (SIGINT), SIGTERM and SIGHUP become abort requests: `stopRequested`
// := true. A prompt that is waiting for an answer is interrupted as well.
void InstallAbortSignals(std::atomic<bool>& stopRequested);

}  // namespace tobrino
