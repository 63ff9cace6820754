// The channel loop of the default output, a block of outputs at a time, for
// every kept channel of a window: the frame and the fraction of each output
// once, then each channel's two samples, value and byte. The kernels come
// plain and in vector forms (AVX2, AVX-512), chosen at run time; every one
// performs the same IEEE operations on each output in the same order, so
// that all give the same bytes.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

#include "conversion/frame_map.h"
#include "conversion/sample_decoding.h"

namespace tobrino {

// Outputs are worked out this many at a time, in passes with short bodies,
// so that the processor can overlap many outputs.
inline constexpr int kInterpolationBlock = 256;

struct InterpolationKernel {
  const char* name;
  // For outputs x .. x + count - 1 (count at most kInterpolationBlock): the
  // frame FrameMap::FrameOf gives each, less `base`, and the fraction
  // ((x / 8000.0) * rate) - frame.
  void (*positions)(const FrameMap& map, std::int64_t x, int count, std::int64_t base,
                    std::int32_t* frame, double* fraction);
  // The bytes of those outputs for one channel whose samples at each frame
  // and the one after it are l and r: v = (fraction * (r - l)) + l, for
  // 16-bit values then (v * 0.00390625) + 128.0, through the compander, into
  // out[i * stride].
  void (*bytes)(const double* fraction, const std::int32_t* l, const std::int32_t* r, int count,
                bool sixteenBit, std::uint8_t* out, std::int64_t stride);
  // The same bytes, each output's two samples, those of `frame` and the one
  // after it, loaded from `samples` by the kernel itself.
  void (*packedBytes)(const PackedChannel& samples, const std::int32_t* frame,
                      const double* fraction, int count, std::uint8_t* out, std::int64_t stride);
  // At 8000 Hz, the bytes of outputs x .. x + count - 1 (x at least 1) of
  // one channel whose frames `samples` holds from frame `base` on. There
  // FrameOf(x) is x - 1 for every output, and its fraction ((x / 8000.0) *
  // 8000.0) - (x - 1) is exactly 1 wherever that product is x itself, as
  // for nearly every output: the value is then frame x's sample, whose byte
  // comes from the compander's table of every sample; the others the
  // formula takes as bytes() does.
  void (*onFrames)(const PackedChannel& samples, std::int64_t x, int count, std::int64_t base,
                   std::uint8_t* out, std::int64_t stride);
};

// At 8000 Hz, where the product (x / 8000.0) * 8000.0 may fall short of x:
// only at the top of each binade, from 125/64 of its power of two 2^E on.
// x / 8000.0 is (x / 125) * 2^-6 exactly, so the product is x + 125 e,
// rounded, e the rounding of x / 125, at most half a unit of x / 125. Below
// 125/64 * 2^E, x / 125 lies seven binades below x, where 125 times half its
// unit is less than half a unit of x: the product rounds to x itself.
// FirstUnsure(x) is the first output from x on that may fall short,
// UnsureEnd(x) the end of its binade (x at least 1).
inline std::int64_t FirstUnsure(std::int64_t x) {
  const int e = std::bit_width(static_cast<std::uint64_t>(x)) - 1;
  const std::int64_t top = ((std::int64_t{125} << e) + 63) >> 6;
  return x >= top ? x : top;
}
inline std::int64_t UnsureEnd(std::int64_t x) {
  return std::int64_t{1} << std::bit_width(static_cast<std::uint64_t>(x));
}

// The widest kernel this processor runs.
const InterpolationKernel& ChosenInterpolationKernel();

// Every kernel this processor runs, the plain one first.
std::vector<const InterpolationKernel*> RunnableInterpolationKernels();

// The byte of output 0 at 8000 Hz, which lies on frame 0 exactly: that of
// the sample there.
std::uint8_t ByteOnFrame(const PackedChannel& samples, std::int64_t frame);

// Converts outputs first .. end - 1 of every kept channel into `out`, output
// x of channel c at (x - first) * kept + c. samples.Pair(f, c, l, r) gives
// the values of frames `base` + f and the one after it, channel c, for the
// frame of every output; samples whose encoding the kernels load themselves
// are loaded there.
template <class Samples>
void InterpolateOutputs(const InterpolationKernel& kernel, const FrameMap& map,
                        const Samples& samples, std::int32_t kept, std::int64_t base,
                        std::int64_t first, std::int64_t end, bool sixteenBit, std::uint8_t* out) {
  constexpr bool kPacked = requires {
    samples.Packed(0);
  };
  if constexpr (kPacked) {
    if (map.rate() == 8000 && first < end) {
      for (std::int32_t c = 0; c < kept; ++c) {
        const PackedChannel channel = samples.Packed(c);
        std::int64_t from = first;
        if (from == 0) out[c] = ByteOnFrame(channel, 0 - base), ++from;
        kernel.onFrames(channel, from, static_cast<int>(end - from), base,
                        out + (from - first) * kept + c, kept);
      }
      return;
    }
  }
  alignas(64) std::int32_t frame[kInterpolationBlock];
  alignas(64) double fraction[kInterpolationBlock];
  alignas(64) std::int32_t l[kInterpolationBlock];
  alignas(64) std::int32_t r[kInterpolationBlock];
  for (std::int64_t x = first; x < end; x += kInterpolationBlock) {
    const int count = static_cast<int>(std::min<std::int64_t>(kInterpolationBlock, end - x));
    kernel.positions(map, x, count, base, frame, fraction);
    for (std::int32_t c = 0; c < kept; ++c) {
      std::uint8_t* at = out + (x - first) * kept + c;
      if constexpr (kPacked) {
        kernel.packedBytes(samples.Packed(c), frame, fraction, count, at, kept);
      } else {
        for (int i = 0; i < count; ++i) samples.Pair(frame[i], c, l[i], r[i]);
        kernel.bytes(fraction, l, r, count, sixteenBit, at, kept);
      }
    }
  }
}

}  // namespace tobrino
