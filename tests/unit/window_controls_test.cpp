// The progress window's commands, which of them ask to stop; and the
// controls of a window widened for their texts.
#include <gtest/gtest.h>

#include "frontend/control_fit.h"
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

TEST(FitControls, WidensOnlyWhatItsTextNeedsAndTheWindowWhereItWouldPassItsEdge) {
  // The About box's English lines in a client area 282 pixels wide: the
  // title and the description fit; the notice needs 184 pixels in one font
  // (within the margin once widened) and 198 in another (past it).
  const struct {
    const char* what;
    std::vector<ControlRoom> controls;
    int client;
    std::vector<int> widths;  // afterwards
    int needed;
  } cases[] = {
      {"every text fits", {{96, 180, 0, 80}, {96, 180, 0, 180}}, 282, {180, 180}, 282},
      {"widened within the margin", {{96, 180, 0, 80}, {96, 180, 0, 182}}, 282, {180, 182}, 282},
      {"widened up to the margin", {{96, 180, 0, 182}}, 282, {182}, 282},
      {"widened into the margin", {{96, 180, 0, 184}}, 282, {184}, 284},
      {"widened past the edge", {{96, 180, 0, 198}, {96, 180, 0, 184}}, 282, {198, 184}, 298},
      // A checkbox's text beside its box, a button's within its edges.
      {"a checkbox's inset counts", {{72, 250, 17, 233}, {72, 250, 17, 240}}, 320, {250, 257}, 333},
      {"a button's too", {{16, 89, 8, 81}, {224, 89, 8, 90}}, 320, {89, 98}, 326},
      {"nothing at all", {}, 100, {}, 100},
  };
  for (auto c : cases) {
    EXPECT_EQ(FitControls(c.controls, c.client), c.needed) << c.what;
    std::vector<int> widths;
    for (const ControlRoom& r : c.controls) widths.push_back(r.width);
    EXPECT_EQ(widths, c.widths) << c.what;
  }
}

}  // namespace
}  // namespace tobrino::testing
