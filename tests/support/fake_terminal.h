// A scripted terminal: it answers from typed lines (the end of input after
// the last) and records everything, in order.
#pragma once

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "frontend/terminal.h"

namespace tobrino::testing {

class FakeTerminal final : public Terminal {
 public:
  FakeTerminal() = default;
  explicit FakeTerminal(const std::deque<std::string>& typed) {
    for (const std::string& line : typed) Type(line);
  }

  std::string written;  // everything written, joined
  // "> text" for each text written, "< line" for each line read, "< END" for
  // the end of input, "< INTERRUPTED" for an interrupt.
  std::vector<std::string> log;
  std::deque<std::pair<Answer, std::string>> answers;
  bool canAsk = true;
  bool showsProgress = false;
  int columns = 0;

  void Write(std::string_view text) override {
    written += text;
    log.push_back("> " + std::string(text));
  }
  bool CanAsk() override { return canAsk; }
  Answer ReadLine(std::string& line) override {
    if (answers.empty()) {
      log.push_back("< END");
      return Answer::kEnd;
    }
    auto [answer, text] = answers.front();
    answers.pop_front();
    line = text;
    log.push_back(answer == Answer::kLine          ? "< " + line
                  : answer == Answer::kInterrupted ? std::string("< INTERRUPTED")
                                                   : std::string("< END"));
    return answer;
  }
  bool ShowsProgress() override { return showsProgress; }
  void Pause(std::uint32_t milliseconds) override {
    log.push_back("pause " + std::to_string(milliseconds));
  }
  int Columns() override { return columns; }
  void Type(const std::string& line) { answers.emplace_back(Answer::kLine, line); }
};

}  // namespace tobrino::testing
