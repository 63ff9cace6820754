// The progress window's commands: which of them ask to stop.
#include <gtest/gtest.h>

#include "frontend/window_host.h"

namespace tobrino::testing {
namespace {

TEST(ProgressWindowCommands, TheStopButtonEscapeAndEnterOnTheButtonAskToStop) {
  constexpr int kEnter = 1;   // IDOK, as the dialog handling sends Enter
  constexpr int kEscape = 2;  // IDCANCEL, for Escape
  const struct {
    const char* what;
    int id;
    bool stopFocused;
    bool asks;
  } cases[] = {
      {"the Stop button", 10000, false, true},
      {"the Stop button with the focus", 10000, true, true},
      {"Escape", kEscape, false, true},
      {"Escape on the button", kEscape, true, true},
      {"Enter on the button", kEnter, true, true},
      {"Enter elsewhere", kEnter, false, false},
      {"the frame", 10100, true, false},
      {"beside the button", 10001, true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(AsksToStop(c.id, c.stopFocused), c.asks) << c.what;
}

}  // namespace
}  // namespace tobrino::testing
