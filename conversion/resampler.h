// Bringing one channel to 8000 frames per second by linear interpolation.
//
// The arithmetic is IEEE double precision in exactly the order written here;
// converting to an integer truncates toward zero. The order matters: at a few
// points the outcome turns on the last bit of a result.
#pragma once

#include <algorithm>
#include <cstdint>

#include "conversion/compander.h"
#include "conversion/sample_reading.h"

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

struct ChannelJob {
  const std::int16_t* samples = nullptr;  // interleaved, frames + 1 frames
  std::int64_t frames = 0;                // input frames n, at most kMaxInputFrames
  std::int32_t channels = 0;              // frame layout of both buffers
  std::int32_t channel = 0;               // the channel to convert
  std::int32_t rate = 0;                  // input frames per second, at least 1
  bool sixteenBit = false;                // scale 16-bit values into 0..256
  std::uint8_t* output = nullptr;         // outputFrames * channels bytes
  std::int32_t outputFrames = 0;
  // The reading that is still filling `samples`, or nullptr when all are in.
  const SampleReading* reading = nullptr;
};

// m of input frame k, before the rule for the last frame: the last output
// index that frame k can serve, trunc((8000.0 / rate) * (k + 1)) with `step`
// = 8000.0 / rate. Never decreasing in k, as rounding is monotonic.
inline std::int64_t LastOutputServed(double step, std::int64_t k) {
  return static_cast<std::int64_t>(step * (static_cast<double>(k) + 1.0));
}

// Output x as a position in input frames, in exact integers: x * rate =
// 8000 * whole + part, 0 <= part < 8000. Advance() moves on to output x + 1.
class OutputPosition {
 public:
  OutputPosition(std::int32_t rate, std::int64_t x)
      : wholeStep_(rate / 8000),
        partStep_(rate % 8000),
        whole_(x * rate / 8000),
        part_(x * rate % 8000) {}
  std::int64_t whole() const { return whole_; }
  std::int64_t part() const { return part_; }
  void Advance() {
    part_ += partStep_;
    // Arithmetic, not a branch: the carry comes irregularly.
    const std::int64_t carry = part_ >= 8000 ? 1 : 0;
    part_ -= 8000 * carry;
    whole_ += wholeStep_ + carry;
  }

 private:
  std::int64_t wholeStep_, partStep_;
  std::int64_t whole_, part_;
};

// The first input frame whose m reaches output x, by the rule above, for
// x * rate below 2^50; `at` is x's OutputPosition.
//
// With X = x * rate / 8000 exactly, frame k reaches x when the double
// (8000.0 / rate) * (k + 1) is at least x; two roundings of relative size
// 2^-53 each put it within 3 * 2^-53 * (x + 8000 / rate) of the exact
// 8000 (k + 1) / rate. When X is not whole, the exact value for frame
// floor(X) lies at least 1 / rate above x and the one for frame floor(X) - 1
// at least 1 / rate below it, and the roundings are smaller than that while
// x * rate < 2^50: the answer is floor(X). When X is whole, the exact value
// for frame X - 1 is x itself, and only the rule can tell whether the
// rounding leaves it short: the answer is X - 1 or X.
inline std::int64_t FirstFrameServing(double step, std::int64_t x, const OutputPosition& at) {
  const std::int64_t k = at.whole();
  if (at.part() != 0 || k == 0) return k;
  return LastOutputServed(step, k - 1) >= x ? k - 1 : k;
}

// The outputs of one channel: which frame produces each, and its value and
// byte. Output x is the channel interpolated at (x / 8000.0) * rate, produced
// at the first input frame k with trunc((8000.0 / rate) * (k + 1)) >= x; at
// the last input frame the outputs run on to the last output frame, so none
// keeps the buffer's zero fill. An index past the last output frame is never
// stored, so it is not computed either.
template <bool kSixteenBit>
class ChannelOutputs {
 public:
  // Outputs are worked out this many at a time, in passes with short
  // bodies, so that the processor can overlap many outputs.
  static constexpr std::int64_t kBlock = 256;
  static constexpr std::int64_t kPrefetchFrames = 1024;

  explicit ChannelOutputs(const ChannelJob& job)
      : in_(job.samples + job.channel),
        out_(job.output + job.channel),
        stride_(job.channels),
        intRate_(job.rate),
        rate_(job.rate),
        step_(kOutputRate / rate_),
        lastFrame_(std::int64_t{job.frames} - 1),
        lastOutput_(std::int64_t{job.outputFrames} - 1),
        // Outputs up to here come from frames before the last one, and x *
        // rate <= 8000 * (n - 1) < 2^50 for them; the rest from the last frame.
        regularEnd_(std::min(job.frames >= 2 ? LastOutputServed(step_, lastFrame_ - 1) : -1,
                             lastOutput_)) {}

  std::int64_t lastFrame() const { return lastFrame_; }
  std::int64_t lastOutput() const { return lastOutput_; }
  OutputPosition PositionOf(std::int64_t x) const { return OutputPosition(intRate_, x); }

  // The frame of output x, whose OutputPosition is `at`.
  std::int64_t FrameOf(std::int64_t x, const OutputPosition& at) const {
    return x <= regularEnd_ ? FirstFrameServing(step_, x, at) : lastFrame_;
  }

  // Frames and values of outputs first .. first + count - 1; `at` is first's
  // position and moves past them.
  void Work(std::int64_t first, std::int64_t count, OutputPosition& at, std::int64_t* frames,
            double* values) const {
    for (std::int64_t i = 0; i < count; ++i, at.Advance()) {
      const std::int64_t x = first + i;
      const std::int64_t k = FrameOf(x, at);
      // The samples a few blocks on, asked for early: measured faster
      // than leaving the memory stream to the processor alone.
#if defined(__GNUC__)
      __builtin_prefetch(in_ + std::min(k + kPrefetchFrames, lastFrame_) * stride_);
#endif
      const double l = in_[k * stride_];
      const double d = static_cast<double>(in_[(k + 1) * stride_]) - l;
      const double pos = (static_cast<double>(x) / kOutputRate) * rate_;
      double v = ((pos - static_cast<double>(k)) * d) + l;
      if constexpr (kSixteenBit) v = (v * 0.00390625) + 128.0;
      frames[i] = k;
      values[i] = v;
    }
  }

  void Store(std::int64_t x, double v) const {
    out_[x * stride_] = compand_(v);
  }

 private:
  const Compander& compand_ = Compander::Get();
  const std::int16_t* in_;
  std::uint8_t* out_;
  std::int64_t stride_;
  std::int32_t intRate_;
  double rate_;
  double step_;
  std::int64_t lastFrame_;
  std::int64_t lastOutput_;
  std::int64_t regularEnd_;
};

// Converts one channel. After input frames it calls afterFrame(k), the run's
// abort check and progress milestone; when that returns false the conversion
// stops there and this returns false.
//
// The loop runs over outputs and finds each one's frame directly. Above 8000
// Hz most input frames produce nothing, and those are not visited one by
// one: afterFrame(k) is called, in order, for every frame k that is a
// multiple of 10000, for every frame just before a producing frame, and for
// the last frame; never twice for one frame. A frame left out lies inside a
// run of frames that produce nothing, so a flag found set at the next call
// meets the same outputs, and the same milestones before and after it, as at
// that frame itself.
template <bool kSixteenBit, class AfterFrame>
bool ConvertChannelOf(const ChannelJob& job, AfterFrame&& afterFrame) {
  if (job.frames < 1) return true;
  const ChannelOutputs<kSixteenBit> outputs(job);
  const std::int64_t lastOutput = outputs.lastOutput();
  constexpr std::int64_t kBlock = ChannelOutputs<kSixteenBit>::kBlock;

  // afterFrame for every frame from the last one told up to `frame`: those
  // that are milestones, and `frame` itself.
  std::int64_t milestone = 0;  // the next multiple of 10000 not yet told
  auto tellFramesUpTo = [&](std::int64_t frame) {
    for (; milestone < frame; milestone += 10000) {
      if (!afterFrame(milestone)) return false;
    }
    if (milestone == frame) milestone += 10000;
    return afterFrame(frame);
  };
  std::int64_t told = 0;  // the frame of the output before; output 0 is frame 0's

  std::int64_t frames[kBlock];
  double values[kBlock];
  OutputPosition at = outputs.PositionOf(0);
  for (std::int64_t x = 0; x <= lastOutput; x += kBlock) {
    const std::int64_t count = std::min(kBlock, lastOutput + 1 - x);
    if (job.reading != nullptr) {
      // The block reads frames up to the one after its last output's frame.
      const std::int64_t last = x + count - 1;
      job.reading->WaitForFrames(outputs.FrameOf(last, outputs.PositionOf(last)) + 2);
    }
    outputs.Work(x, count, at, frames, values);
    for (std::int64_t i = 0; i < count; ++i) {
      if (frames[i] != told) {
        if (!tellFramesUpTo(frames[i] - 1)) return false;
        told = frames[i];
      }
      outputs.Store(x + i, values[i]);
    }
  }
  return tellFramesUpTo(outputs.lastFrame());
}

template <class AfterFrame>
bool ConvertChannel(const ChannelJob& job, AfterFrame&& afterFrame) {
  return job.sixteenBit ? ConvertChannelOf<true>(job, afterFrame)
                        : ConvertChannelOf<false>(job, afterFrame);
}

}  // namespace tobrino
