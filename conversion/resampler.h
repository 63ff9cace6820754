// Bringing one channel to 8000 frames per second by linear interpolation.
//
// The arithmetic is IEEE double precision in exactly the order written here;
// converting to an integer truncates toward zero. The order matters: at a few
// points the outcome turns on the last bit of a result.
#pragma once

#include <cstdint>

#include "conversion/compander.h"

namespace tobrino {

inline constexpr double kOutputRate = 8000.0;

// 1 - trunc((n / rate) * -8000.0): floor((n / rate) * 8000.0) + 1 with the
// product rounded to a double. `rate` must be at least 1.
inline std::int64_t OutputFrameCount(std::int32_t inputFrames, std::int32_t rate) {
  const double q = static_cast<double>(inputFrames) / rate;
  const double p = q * -kOutputRate;
  return 1 - static_cast<std::int64_t>(p);
}

struct ChannelJob {
  const std::int16_t* samples = nullptr;  // interleaved, frames + 1 frames
  std::int32_t frames = 0;                // input frames n
  std::int32_t channels = 0;              // frame layout of both buffers
  std::int32_t channel = 0;               // the channel to convert
  std::int32_t rate = 0;                  // input frames per second, at least 1
  bool sixteenBit = false;                // scale 16-bit values into 0..256
  std::uint8_t* output = nullptr;         // outputFrames * channels bytes
  std::int32_t outputFrames = 0;
};

// Converts one channel. After every input frame k it calls afterFrame(k);
// when that returns false the conversion stops there and this returns false.
//
// Output x is the channel interpolated at (x / 8000.0) * rate and is produced
// at the first input frame k with trunc((8000.0 / rate) * (k + 1)) >= x. At
// the last input frame the outputs run on to the last output frame, so none
// keeps the buffer's zero fill.
template <class AfterFrame>
bool ConvertChannel(const ChannelJob& job, AfterFrame&& afterFrame) {
  const Compander& compand = Compander::Get();
  const std::int16_t* samples = job.samples;
  const std::int64_t stride = job.channels;
  const double rate = job.rate;
  const double step = kOutputRate / rate;
  const std::int64_t lastOutput = std::int64_t{job.outputFrames} - 1;
  std::uint8_t* const out = job.output + job.channel;
  std::int64_t next = 0;  // the next output index j
  for (std::int32_t k = 0; k < job.frames; ++k) {
    std::int64_t m = static_cast<std::int64_t>(step * (static_cast<double>(k) + 1.0));
    if (k == job.frames - 1 && m < lastOutput) m = lastOutput;
    if (m >= next) {
      const std::int64_t at = k * stride + job.channel;
      const double l = samples[at];
      const double d = static_cast<double>(samples[at + stride]) - l;
      const double dk = k;
      const std::int64_t end = m < lastOutput ? m : lastOutput;
      for (std::int64_t x = next; x <= end; ++x) {
        const double pos = (static_cast<double>(x) / kOutputRate) * rate;
        double v = ((pos - dk) * d) + l;
        if (job.sixteenBit) v = (v * 0.00390625) + 128.0;
        out[x * stride] = compand(v);
      }
      next = m + 1;
    }
    if (!afterFrame(k)) return false;
  }
  return true;
}

}  // namespace tobrino
