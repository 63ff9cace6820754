#include "conversion/window_plan.h"

#include <algorithm>

#include "conversion/low_pass.h"

namespace tobrino {

namespace {

// No more than this many bytes of a window's outputs, all channels together.
constexpr std::int64_t kWindowOutputBytes = std::int64_t{1} << 20;
// The filter's windows are smaller: each output sums hundreds of samples, so
// that its outputs over this many of the filter's frames already keep a
// thread busy for a while, and their samples fit the processor's caches.
constexpr std::int64_t kFilterWindowFrames = std::int64_t{1} << 16;

std::int64_t OutputsPerWindowOf(const FramePass& pass) {
  const double framesPerOutput = pass.rate / kOutputRate;
  const double frameBytes = static_cast<double>(pass.layout.FrameBytes());
  const auto kept = static_cast<std::int64_t>(pass.layout.KeptChannels());
  double byInput = kWindowBytes / (frameBytes * framesPerOutput);
  if (pass.lowPass != nullptr) {
    const double filterFrames =
        static_cast<double>(pass.rate) / static_cast<double>(pass.lowPass->denominator());
    byInput = std::min(byInput, static_cast<double>(kFilterWindowFrames) / filterFrames);
  }
  const std::int64_t byOutput = kWindowOutputBytes / std::max<std::int64_t>(kept, 1);
  std::int64_t outputs = std::min(kWindowOutputs, byOutput);
  if (byInput < static_cast<double>(outputs)) outputs = static_cast<std::int64_t>(byInput);
  return std::max<std::int64_t>(outputs, 1);
}

std::size_t MaxFramesOf(const FramePass& pass, std::int64_t outputs) {
  const std::int64_t rate = pass.rate;
  std::int64_t frames = 0;
  if (pass.lowPass == nullptr) {
    // FrameOf grows by at most rate / 8000 + 1 an output; two frames of the last.
    frames = (outputs - 1) * rate / 8000 + 4;
  } else {
    const LowPass& lp = *pass.lowPass;
    const std::int64_t filterFrames = (outputs - 1) * rate / lp.denominator() + 2 + lp.taps();
    frames = lp.halvings() ? 2 * filterFrames + 2 * kHalfBandReach + 2 : filterFrames;
  }
  return static_cast<std::size_t>(
      std::max<std::int64_t>(1, std::min(frames, pass.layout.frames + 1)));
}

}  // namespace

WindowPlan::WindowPlan(const FramePass& pass)
    : pass_(pass),
      perWindow_(OutputsPerWindowOf(pass)),
      maxFrames_(MaxFramesOf(pass, perWindow_)) {}

std::int64_t WindowPlan::MaxOverlap() const {
  const LowPass* lp = pass_.lowPass;
  if (lp == nullptr) return 2;
  const std::int64_t taps = lp->taps() + 1;
  return lp->halvings() ? 2 * taps + 2 * kHalfBandReach + 2 : taps;
}

std::int64_t WindowPlan::Windows(const FrameMap& map) const {
  return (map.lastOutput() + 1 + perWindow_ - 1) / perWindow_;
}

FrameRange WindowPlan::Outputs(std::int64_t w, const FrameMap& map) const {
  const std::int64_t first = w * perWindow_;
  return {first, std::max(first, std::min(first + perWindow_, map.lastOutput() + 1))};
}

FrameRange WindowPlan::Needed(const FrameMap& map, FrameRange outputs) const {
  const std::int64_t rate = map.rate();
  const std::int64_t first = outputs.first;
  const std::int64_t last = outputs.end - 1;
  if (pass_.lowPass == nullptr) {
    return {map.FrameOf(first, first * rate), map.FrameOf(last, last * rate) + 2};
  }
  const LowPass& lp = *pass_.lowPass;
  std::int64_t lo = first * rate / lp.denominator() - lp.before();
  std::int64_t hi = last * rate / lp.denominator() - lp.before() + lp.taps();
  if (lp.halvings()) {
    lo = 2 * lo - kHalfBandReach;
    hi = 2 * hi + kHalfBandReach - 1;
  }
  const std::int64_t n = map.lastFrame() + 1;
  const std::int64_t a = std::clamp<std::int64_t>(lo, 0, n - 1);
  return {a, std::clamp<std::int64_t>(hi, a + 1, n)};
}

bool PassFits(const FramePass& pass) {
  return WindowPlan(pass).MaxFrames() <= kMaxWindowInput / pass.layout.FrameBytes();
}

}  // namespace tobrino
