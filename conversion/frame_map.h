// Which input frame produces each output at 8000 frames per second, and how
// many outputs there are.
//
// The arithmetic is IEEE double precision in exactly the order written here;
// converting to an integer truncates toward zero. The order matters: at a few
// points the outcome turns on the last bit of a result.
#pragma once

#include <algorithm>
#include <cstdint>

namespace tobrino {

inline constexpr double kOutputRate = 8000.0;

// The longest input the loop takes: below it x * rate < 2^50 for every output
// x, which the frame rule below relies on.
inline constexpr std::int64_t kMaxInputFrames = (std::int64_t{1} << 37) - 1;

// 1 - trunc((n / rate) * -8000.0): floor((n / rate) * 8000.0) + 1 with the
// product rounded to a double. `rate` must be at least 1.
inline std::int64_t OutputFrameCount(std::int64_t inputFrames, std::int32_t rate) {
  const double q = static_cast<double>(inputFrames) / rate;
  const double p = q * -kOutputRate;
  return 1 - static_cast<std::int64_t>(p);
}

// The standard output's number of output frames: those whose position
// x * rate / 8000 lies within the input, before frame n, ceil(n * 8000 /
// rate) in whole numbers. An input of a whole number of output frames'
// length gives that number: 1.5 s of any rate, 12000. `inputFrames` at most
// kMaxInputFrames + 1, `rate` at least 1.
inline std::int64_t StandardOutputFrameCount(std::int64_t inputFrames, std::int32_t rate) {
  return (inputFrames * 8000 + rate - 1) / rate;
}

// m of input frame k, before the rule for the last frame: the last output
// index that frame k can serve, trunc((8000.0 / rate) * (k + 1)) with `step`
// = 8000.0 / rate. Never decreasing in k, as rounding is monotonic.
inline std::int64_t LastOutputServed(double step, std::int64_t k) {
  return static_cast<std::int64_t>(step * (static_cast<double>(k) + 1.0));
}

// Which input frame produces each output of a channel of `frames` input
// frames. Output x is produced at the first input frame k with
// trunc((8000.0 / rate) * (k + 1)) >= x; at the last input frame the outputs
// run on to the last output frame, so none keeps the buffer's zero fill. An
// index past the last output frame is never stored, so it is not computed
// either.
class FrameMap {
 public:
  FrameMap(std::int64_t frames, std::int32_t rate, std::int64_t outputFrames)
      : rate_(rate),
        step_(kOutputRate / rate),
        lastFrame_(frames - 1),
        lastOutput_(outputFrames - 1),
        // Outputs up to here come from frames before the last one, and x *
        // rate <= 8000 * (n - 1) < 2^50 for them; the rest from the last frame.
        regularEnd_(
            std::min(frames >= 2 ? LastOutputServed(step_, lastFrame_ - 1) : -1, lastOutput_)) {}

  std::int32_t rate() const { return rate_; }
  double step() const { return step_; }
  std::int64_t lastFrame() const { return lastFrame_; }
  std::int64_t lastOutput() const { return lastOutput_; }
  // The last output whose frame is not the last frame (-1 when none is).
  std::int64_t regularEnd() const { return regularEnd_; }

  // The frame of output x, from `scaled` = x * rate, without a search.
  //
  // With X = x * rate / 8000 exactly, frame k reaches x when the double
  // (8000.0 / rate) * (k + 1) is at least x; two roundings of relative size
  // 2^-53 each put it within 3 * 2^-53 * (x + 8000 / rate) of the exact
  // 8000 (k + 1) / rate. When X is not whole, the exact value for frame
  // floor(X) lies at least 1 / rate above x and the one for frame
  // floor(X) - 1 at least 1 / rate below it, and the roundings are smaller
  // than that while x * rate < 2^50: the answer is floor(X). When X is whole,
  // the exact value for frame X - 1 is x itself, and only the rule can tell
  // whether the rounding leaves it short: the answer is X - 1 or X.
  std::int64_t FrameOf(std::int64_t x, std::int64_t scaled) const {
    if (x > regularEnd_) return lastFrame_;
    const std::int64_t k = scaled / 8000;
    if (k * 8000 != scaled || k == 0) return k;
    return LastOutputServed(step_, k - 1) >= x ? k - 1 : k;
  }

  // The first output that frame f or a later one produces, for 0 <= f <= n:
  // the outputs of frames before f are those up to m of frame f - 1.
  std::int64_t FirstOutputOf(std::int64_t f) const {
    if (f <= 0) return 0;
    if (f > lastFrame_) return lastOutput_ + 1;
    return std::min(LastOutputServed(step_, f - 1) + 1, lastOutput_ + 1);
  }

 private:
  std::int32_t rate_;
  double step_;
  std::int64_t lastFrame_;
  std::int64_t lastOutput_;
  std::int64_t regularEnd_;
};

}  // namespace tobrino
