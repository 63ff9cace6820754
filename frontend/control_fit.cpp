/*
 * Widens controls in place: x 10, width 80, text 100 and inset 20 give width 120 and need a client
 * width of 134.
 */
#include "frontend/control_fit.h"

#include <algorithm>

namespace tobrino {

int FitControls(std::vector<ControlRoom>& controls, int clientWidth) {
  int needed = clientWidth;
  for (ControlRoom& c : controls) {
    const int wanted = c.textWidth + c.inset;
    if (wanted <= c.width) continue;
    c.width = wanted;
    needed = std::max(needed, c.x + c.width + kFitMargin);
  }
  return needed;
}

}  // namespace tobrino
