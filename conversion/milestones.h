// When the run hears how far the conversion has come: the milestone frames.
#pragma once

#include <cstdint>

namespace tobrino {

// Progress milestones fall on input frames that are multiples of this.
inline constexpr std::int64_t kMilestoneFrames = 10000;

// The frames after which the run is told how far the conversion has come:
// every multiple of kMilestoneFrames, then the last frame. Calls
// afterFrame(k) for each in order until one returns false; `reach(k)` comes
// first, makes sure the outputs of frames up to k are done and tells whether
// frame k is there at all (a stream tells its length only by ending);
// `frames()` gives the number of frames once reach has found one missing.
// False when afterFrame stopped it.
//
// Only these calls can show the user anything: a milestone draws the bar,
// and an abort request is asked at the first call after it. A request that
// frame-by-frame calls would ask at frame k + 1 is asked here at the first
// milestone or last frame from k + 1 on, before that frame's bar: the same
// bars come before the question and after it.
template <class Reach, class Frames, class AfterFrame>
bool TellMilestones(Reach&& reach, Frames&& frames, AfterFrame&& afterFrame) {
  for (std::int64_t k = 0; reach(k); k += kMilestoneFrames) {
    if (!afterFrame(k)) return false;
  }
  const std::int64_t last = frames() - 1;
  if (last >= 0 && last % kMilestoneFrames != 0) {
    reach(last);
    if (!afterFrame(last)) return false;
  }
  return true;
}

}  // namespace tobrino
