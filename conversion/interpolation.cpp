/*
 * Turns samples into companded bytes one output at a time, and picks the kernel the channel loop
 * uses. In the general path the positions step yields a frame and a fraction per output, and the
 * bytes step blends the two neighbouring samples by that fraction and compands the result. At 8000
 * Hz OnFramesPlain needs no positions step and looks the byte up directly wherever an output falls
 * exactly on a frame.
 */
#include "conversion/interpolation.h"

#include <algorithm>
#include <cstring>

#include "conversion/compander.h"
#include "conversion/interpolation_vectors.h"
#include "conversion/processor_features.h"

namespace tobrino {

namespace {

// The plain forms: the frame by FrameMap's integer rule, the value by the
// channel loop's formula, the byte by the compander's own lookup.
void PositionsPlain(const FrameMap& map, std::int64_t x, int count, std::int64_t base,
                    std::int32_t* frame, double* fraction) {
  const std::int64_t rate = map.rate();
  const double rateD = map.rate();
  // Kept equal to (x + i) * rate by addition, so no output needs its own multiplication.
  std::int64_t scaled = x * rate;
  for (int i = 0; i < count; ++i, scaled += rate) {
    const std::int64_t k = map.FrameOf(x + i, scaled);
    frame[i] = static_cast<std::int32_t>(k - base);
    // Divides first, then multiplies: another order could round differently and change bytes.
    fraction[i] = ((static_cast<double>(x + i) / kOutputRate) * rateD) - static_cast<double>(k);
  }
}

void BytesPlain(const double* fraction, const std::int32_t* l, const std::int32_t* r, int count,
                bool sixteenBit, std::uint8_t* out, std::int64_t stride) {
  const Compander& compand = Compander::Get();
  for (int i = 0; i < count; ++i) {
    const double left = l[i];
    double v = (fraction[i] * (static_cast<double>(r[i]) - left)) + left;
    // Scales by 1/256 and shifts into the 8-bit range: -32768 becomes 0 and 0 becomes 128.
    if (sixteenBit) v = (v * 0.00390625) + 128.0;
    out[i * stride] = compand(v);
  }
}

// The sample of frame f, as the Samples accessors of sample_decoding.h give it.
std::int32_t SampleOf(const PackedChannel& s, std::int64_t f) {
  const unsigned char* p = s.base + f * s.frameBytes;
  switch (s.kind) {
    case PackedChannel::Kind::kSigned16:
      return encoded::Le16(p);
    case PackedChannel::Kind::kUnsigned8:
      return p[0];
    case PackedChannel::Kind::kSigned16Mix:
      // The division truncates towards zero: a sum of -3 gives -1, where a shift would give -2.
      return (encoded::Le16(p) + encoded::Le16(p + 2)) / 2;
    case PackedChannel::Kind::kUnsigned8Mix:
      break;
  }
  return (p[0] + p[1]) / 2;
}

void PackedBytesPlain(const PackedChannel& samples, const std::int32_t* frame,
                      const double* fraction, int count, std::uint8_t* out, std::int64_t stride) {
  std::int32_t l[kInterpolationBlock];
  std::int32_t r[kInterpolationBlock];
  for (int i = 0; i < count; ++i) {
    l[i] = SampleOf(samples, frame[i]);
    // The frame after the last one must be readable too, even where the fraction is 0.
    r[i] = SampleOf(samples, frame[i] + 1);
  }
  BytesPlain(fraction, l, r, count, samples.SixteenBit(), out, stride);
}

void OnFramesPlain(const PackedChannel& samples, std::int64_t x, int count, std::int64_t base,
                   std::uint8_t* out, std::int64_t stride) {
  const Compander& compand = Compander::Get();
  const bool sixteenBit = samples.SixteenBit();
  for (int i = 0; i < count; ++i) {
    const double xd = static_cast<double>(x + i);
    const double position = (xd / kOutputRate) * kOutputRate;
    // With base 100, output 101 gets f = 0 and lies between held frames 0 and 1.
    const std::int64_t f = x + i - 1 - base;
    const std::int32_t r = SampleOf(samples, f + 1);
    // The fraction is then exactly 1 and (r - l) + l is r, so the left sample is not loaded.
    // Adding 32768 makes the lowest 16-bit sample index 0.
    if (position == xd) {
      out[i * stride] =
          sixteenBit ? compand.SixteenBitBytes()[r + 32768] : compand.EightBitBytes()[r];
      continue;
    }
    const double fraction = position - (xd - 1.0);
    const std::int32_t l = SampleOf(samples, f);
    BytesPlain(&fraction, &l, &r, 1, sixteenBit, out + i * stride, stride);
  }
}

constexpr InterpolationKernel kPlain{"plain", PositionsPlain, BytesPlain, PackedBytesPlain,
                                     OnFramesPlain};

}  // namespace

std::uint8_t ByteOnFrame(const PackedChannel& samples, std::int64_t frame) {
  const Compander& compand = Compander::Get();
  const std::int32_t s = SampleOf(samples, frame);
  return samples.SixteenBit() ? compand.SixteenBitBytes()[s + 32768] : compand.EightBitBytes()[s];
}

// The order matters: ChosenInterpolationKernel takes the last entry, so wider kernels go after
// narrower ones.
std::vector<const InterpolationKernel*> RunnableInterpolationKernels() {
  std::vector<const InterpolationKernel*> kernels{&kPlain};
#if defined(__x86_64__) || defined(__i386__)
  if (ProcessorRunsAvx2()) kernels.push_back(&kInterpolationAvx2);
  if (ProcessorRunsAvx512()) kernels.push_back(&kInterpolationAvx512);
#endif
  return kernels;
}

const InterpolationKernel& ChosenInterpolationKernel() {
  // Worked out once, on the first call. The pointer outlives the temporary vector because the
  // kernels have static storage.
  static const InterpolationKernel* const chosen = RunnableInterpolationKernels().back();
  return *chosen;
}

}  // namespace tobrino
