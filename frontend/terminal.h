// The user's text terminal, as the terminal front end's hosts see it: the
// conversion's messages and questions, and the settings screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tobrino {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Writes text for the user to read.
  virtual void Write(std::string_view text) = 0;
  // True when there is a terminal to read answers from.
  virtual bool CanAsk() = 0;
  enum class Answer { kLine, kEnd, kInterrupted };
  // Reads one answer line, without its line feed.
  virtual Answer ReadLine(std::string& line) = 0;
  // True when the text goes to a terminal, so a progress line can be drawn.
  virtual bool ShowsProgress() = 0;
  // Waits, so that the user can see what is shown.
  virtual void Pause(std::uint32_t milliseconds) = 0;
  // How many columns a line of the terminal has; 0 when that is not known.
  virtual int Columns() { return 0; }
};

}  // namespace tobrino
