// The frame pass's windows: which outputs each window makes and which input
// frames it reads for them. Window w makes outputs w * OutputsPerWindow() ..
// (w + 1) * OutputsPerWindow() - 1 (the last fewer) and reads the input
// frames those need, once for every kept channel.
#pragma once

#include <cstddef>
#include <cstdint>

#include "conversion/frame_map.h"
#include "conversion/frame_pass.h"

namespace tobrino {

// A window reads about this many bytes of frames: large reads, and few
// enough bytes that every thread's window together stays small.
inline constexpr double kWindowBytes = 1 << 20;
// ... and makes outputs for no more than about this many output frames, so
// that the run hears of progress, and of an abort request, a moment after it
// is made, however few input frames each second holds.
inline constexpr std::int64_t kWindowOutputs = std::int64_t{1} << 16;

struct FrameRange {
  std::int64_t first = 0, end = 0;  // frames (or outputs) first .. end - 1
};

class WindowPlan {
 public:
  explicit WindowPlan(const FramePass& pass);

  // Outputs per window, at least 1.
  std::int64_t OutputsPerWindow() const { return perWindow_; }
  // The most input frames a window reads.
  std::size_t MaxFrames() const { return maxFrames_; }
  // How far a window's frames may reach back into those of the window
  // before: for the interpolation the frame of its first output and the one
  // after it; for the filter the taps two outputs share.
  std::int64_t MaxOverlap() const;

  // The number of windows of the outputs of `map`.
  std::int64_t Windows(const FrameMap& map) const;
  // The outputs of window w (none past the last output).
  FrameRange Outputs(std::int64_t w, const FrameMap& map) const;
  // The input frames that `outputs` take: for the interpolation each
  // output's frame and the one after it (frame `frames` the copied last
  // frame); for the filter the frames its taps reach (with the rate halved,
  // the frames the half-band values reach), those beyond the input standing
  // for its first or last frame, and at least one.
  FrameRange Needed(const FrameMap& map, FrameRange outputs) const;

 private:
  const FramePass& pass_;
  std::int64_t perWindow_;
  std::size_t maxFrames_;
};

}  // namespace tobrino
