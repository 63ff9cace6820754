#include "conversion/interpolation.h"

#include <algorithm>
#include <cstring>

#include "conversion/compander.h"

namespace tobrino {

namespace {

// The plain forms: the frame by FrameMap's integer rule, the value by the
// channel loop's formula, the byte by the compander's own lookup.
void PositionsPlain(const FrameMap& map, std::int64_t x, int count, std::int64_t base,
                    std::int32_t* frame, double* fraction) {
  const std::int64_t rate = map.rate();
  const double rateD = map.rate();
  std::int64_t scaled = x * rate;
  for (int i = 0; i < count; ++i, scaled += rate) {
    const std::int64_t k = map.FrameOf(x + i, scaled);
    frame[i] = static_cast<std::int32_t>(k - base);
    fraction[i] = ((static_cast<double>(x + i) / kOutputRate) * rateD) - static_cast<double>(k);
  }
}

void BytesPlain(const double* fraction, const std::int32_t* l, const std::int32_t* r, int count,
                bool sixteenBit, std::uint8_t* out, std::int64_t stride) {
  const Compander& compand = Compander::Get();
  for (int i = 0; i < count; ++i) {
    const double left = l[i];
    double v = (fraction[i] * (static_cast<double>(r[i]) - left)) + left;
    if (sixteenBit) v = (v * 0.00390625) + 128.0;
    out[i * stride] = compand(v);
  }
}

constexpr InterpolationKernel kPlain{"plain", PositionsPlain, BytesPlain};

#if defined(__x86_64__) || defined(__i386__)

#define TOBRINO_AVX512 "avx512f,avx512dq,avx512vl,avx512bw"

// The vector forms work in doubles throughout, lane by lane, with no branch.
//
// The frame: with scaled = x * rate exact (below 2^50), q = scaled / 8000.0
// is the exact quotient rounded once; when that quotient is not whole it
// lies at least 1/8000 from the next whole number, far more than the
// rounding of a value below 2^37, so floor(q) is its floor; when it is whole,
// q is it exactly. That is FrameOf's k, and the rest of its rule follows in
// doubles: step * k is LastOutputServed(step, k - 1) before trunc, which
// reaches the whole number x exactly when trunc of it does.
struct PositionsSetup {
  explicit PositionsSetup(const FrameMap& map, std::int64_t x, std::int64_t base)
      : rate(map.rate()),
        step(map.step()),
        regularEnd(static_cast<double>(map.regularEnd())),
        lastFrame(static_cast<double>(map.lastFrame())),
        from(static_cast<double>(x)),
        base(static_cast<double>(base)) {}
  double rate, step, regularEnd, lastFrame, from, base;
};

constexpr double kWhole = 4503599627370496.0;  // 2^52: adding it leaves no fraction

// kWidth doubles, and as many 32-bit integers.
template <int kWidth>
struct Lanes;
template <>
struct Lanes<4> {
  using Doubles = double __attribute__((vector_size(32)));
  using Ints = int __attribute__((vector_size(16)));
};

// One output, the scalar way: the tails of the blocks.
[[gnu::always_inline]] inline void PositionOf(const PositionsSetup& s, int i, std::int32_t* frame,
                                              double* fraction) {
  const double xd = s.from + static_cast<double>(i);
  const double scaled = xd * s.rate;
  const double q = scaled / kOutputRate;
  const double nearest = (q + kWhole) - kWhole;
  double k = nearest > q ? nearest - 1.0 : nearest;
  const bool onFrame = (k * kOutputRate == scaled) & (k != 0.0);
  k = (onFrame & (s.step * k >= xd)) ? k - 1.0 : k;
  k = xd > s.regularEnd ? s.lastFrame : k;
  frame[i] = static_cast<std::int32_t>(k - s.base);
  fraction[i] = ((xd / kOutputRate) * s.rate) - k;
}

// kWidth outputs at a time, the same operations in the same order.
template <int kWidth>
[[gnu::always_inline]] inline void PositionsBody(const FrameMap& map, std::int64_t x, int count,
                                                 std::int64_t base, std::int32_t* frame,
                                                 double* fraction) {
  using D = typename Lanes<kWidth>::Doubles;
  using I = typename Lanes<kWidth>::Ints;
  const PositionsSetup s(map, x, base);
  D lane;
  for (int j = 0; j < kWidth; ++j) lane[j] = j;
  const D zero = D{} + 0.0;
  int i = 0;
  for (; i + kWidth <= count; i += kWidth) {
    const D xd = s.from + (static_cast<double>(i) + lane);
    const D scaled = xd * s.rate;
    const D q = scaled / kOutputRate;
    const D nearest = (q + kWhole) - kWhole;
    D k = nearest > q ? nearest - 1.0 : nearest;
    const auto onFrame = (k * kOutputRate == scaled) & (k != zero);
    k = (onFrame & (s.step * k >= xd)) ? k - 1.0 : k;
    k = xd > s.regularEnd ? zero + s.lastFrame : k;
    const I f = __builtin_convertvector(k - s.base, I);
    const D part = ((xd / kOutputRate) * s.rate) - k;
    std::memcpy(frame + i, &f, sizeof f);
    std::memcpy(fraction + i, &part, sizeof part);
  }
  for (; i < count; ++i) PositionOf(s, i, frame, fraction);
}

// The bytes: the values in a loop the compiler vectorises, then the
// compander's own lookup one value at a time: a processor's gathers into
// vectors take longer than its loads from the small tables.
[[gnu::always_inline]] inline void BytesBody(const double* __restrict fraction,
                                             const std::int32_t* __restrict l,
                                             const std::int32_t* __restrict r, int count,
                                             bool sixteenBit, std::uint8_t* out,
                                             std::int64_t stride) {
  const Compander& compand = Compander::Get();
  // For 8-bit values v * 1.0 + 0.0 is v itself, to the last bit.
  const double scale = sixteenBit ? 0.00390625 : 1.0;
  const double shift = sixteenBit ? 128.0 : 0.0;
  alignas(64) double values[kInterpolationBlock];
  for (int i = 0; i < count; ++i) {
    const double left = l[i];
    const double v = (fraction[i] * (static_cast<double>(r[i]) - left)) + left;
    values[i] = (v * scale) + shift;
  }
  for (int i = 0; i < count; ++i) out[i * stride] = compand(values[i]);
}

[[gnu::target("avx2")]] void PositionsAvx2(const FrameMap& map, std::int64_t x, int count,
                                           std::int64_t base, std::int32_t* frame,
                                           double* fraction) {
  PositionsBody<4>(map, x, count, base, frame, fraction);
}
[[gnu::target("avx2")]] void BytesAvx2(const double* fraction, const std::int32_t* l,
                                       const std::int32_t* r, int count, bool sixteenBit,
                                       std::uint8_t* out, std::int64_t stride) {
  BytesBody(fraction, l, r, count, sixteenBit, out, stride);
}
constexpr InterpolationKernel kAvx2{"avx2", PositionsAvx2, BytesAvx2};

[[gnu::target(TOBRINO_AVX512)]] void PositionsAvx512(const FrameMap& map, std::int64_t x, int count,
                                                     std::int64_t base, std::int32_t* frame,
                                                     double* fraction) {
  PositionsBody<4>(map, x, count, base, frame, fraction);
}
[[gnu::target(TOBRINO_AVX512)]] void BytesAvx512(const double* fraction, const std::int32_t* l,
                                                 const std::int32_t* r, int count, bool sixteenBit,
                                                 std::uint8_t* out, std::int64_t stride) {
  BytesBody(fraction, l, r, count, sixteenBit, out, stride);
}
#undef TOBRINO_AVX512
constexpr InterpolationKernel kAvx512{"avx512", PositionsAvx512, BytesAvx512};

#endif

}  // namespace

std::vector<const InterpolationKernel*> RunnableInterpolationKernels() {
  std::vector<const InterpolationKernel*> kernels{&kPlain};
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2")) kernels.push_back(&kAvx2);
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw")) {
    kernels.push_back(&kAvx512);
  }
#endif
  return kernels;
}

const InterpolationKernel& ChosenInterpolationKernel() {
  static const InterpolationKernel* const chosen = RunnableInterpolationKernels().back();
  return *chosen;
}

}  // namespace tobrino
