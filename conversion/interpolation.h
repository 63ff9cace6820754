// The channel loop of the default output, a block of outputs at a time, for
// every kept channel of a window: the frame and the fraction of each output
// once, then each channel's two samples, value and byte. The kernels that
// work out positions and bytes come plain and in vector forms (AVX2,
// AVX-512), chosen at run time; every one performs the same IEEE operations
// on each output in the same order, so that all give the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/frame_map.h"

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
};

// The widest kernel this processor runs.
const InterpolationKernel& ChosenInterpolationKernel();

// Every kernel this processor runs, the plain one first.
std::vector<const InterpolationKernel*> RunnableInterpolationKernels();

// Converts outputs first .. end - 1 of every kept channel into `out`, output
// x of channel c at (x - first) * kept + c. samples.Pair(f, c, l, r) gives
// the values of frames `base` + f and the one after it, channel c, for the
// frame of every output.
template <class Samples>
void InterpolateOutputs(const InterpolationKernel& kernel, const FrameMap& map,
                        const Samples& samples, std::int32_t kept, std::int64_t base,
                        std::int64_t first, std::int64_t end, bool sixteenBit, std::uint8_t* out) {
  alignas(64) std::int32_t frame[kInterpolationBlock];
  alignas(64) double fraction[kInterpolationBlock];
  alignas(64) std::int32_t l[kInterpolationBlock];
  alignas(64) std::int32_t r[kInterpolationBlock];
  for (std::int64_t x = first; x < end; x += kInterpolationBlock) {
    const int count = static_cast<int>(std::min<std::int64_t>(kInterpolationBlock, end - x));
    kernel.positions(map, x, count, base, frame, fraction);
    for (std::int32_t c = 0; c < kept; ++c) {
      for (int i = 0; i < count; ++i) samples.Pair(frame[i], c, l[i], r[i]);
      kernel.bytes(fraction, l, r, count, sixteenBit, out + (x - first) * kept + c, kept);
    }
  }
}

}  // namespace tobrino
