// The controls of a window widened to hold their texts, whatever font the
// system draws them in: a control whose text needs more room than it has is
// made as wide as its text needs, and the window wider where that control
// would pass its client area's right margin.
#pragma once

#include <vector>

namespace tobrino {

// A control as its text needs it, in pixels of the window's client area.
struct ControlRoom {
  int x = 0;
  int width = 0;
  // What the control takes beside its text: a checkbox's box and the gap
  // after it, a push button's edges; 0 for a line of text.
  int inset = 0;
  // The text's extent in the control's font.
  int textWidth = 0;
};

// The room left at the right edge of a window's client area by a control
// that is widened.
inline constexpr int kFitMargin = 4;

// Widens each control of `controls` whose text does not fit to exactly what
// it needs; the others keep their widths. Gives the client width the window
// then needs: `clientWidth`, or more where a widened control's right edge
// would come within kFitMargin of it or pass it.
int FitControls(std::vector<ControlRoom>& controls, int clientWidth);

}  // namespace tobrino
