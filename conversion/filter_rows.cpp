#include "conversion/filter_rows.h"

#include <cstring>

#include "conversion/processor_features.h"

namespace tobrino {

namespace {

void SumsPlain(const RowShape& shape, const double* fraction, int count, double* sums) {
  // Four chains of additions that do not wait for each other.
  double s[4] = {};
  double f[4] = {};
  for (int j = 0; j < count; ++j) f[j] = fraction[j];
  for (std::int64_t t = 0; t < shape.taps; ++t) {
    for (int j = 0; j < 4; ++j) s[j] = s[j] + TapOf(shape, t, f[j]);
  }
  for (int j = 0; j < count; ++j) sums[j] = s[j];
}

void CoefficientsPlain(const RowShape& shape, double fraction, double sum, std::int64_t t0,
                       std::int64_t t1, float* into) {
  for (std::int64_t t = t0; t < t1; ++t) {
    into[t - t0] = static_cast<float>(TapOf(shape, t, fraction) / sum);
  }
}

constexpr RowKernel kPlain{"plain", SumsPlain, CoefficientsPlain};

#if defined(__x86_64__) || defined(__i386__)

// Four doubles side by side, and the lane masks and indices that go with
// them.
using Doubles = double __attribute__((vector_size(32)));
using Mask = long long __attribute__((vector_size(32)));
using Index = int __attribute__((vector_size(16)));
using Floats = float __attribute__((vector_size(16)));

// TapOf for four taps at once, into `taps`: `d` is each one's distance from
// its output's position, in frames. By reference: a vector passed by value
// would be passed in a way that differs between the targets.
[[gnu::always_inline]] inline void TapsAt(const RowShape& shape, const Doubles& d, Doubles& taps) {
  // fabs, as the sign bit cleared.
  const Doubles magnitude = (Doubles)((Mask)d & (Mask{} + 0x7FFFFFFFFFFFFFFF));
  const Doubles u = (magnitude * shape.scale) * shape.pointsPerPeriod;
  const Mask inside = u < static_cast<double>(shape.points);
  // Beyond the table's end index 0 stands in: its value is left out below.
  const Doubles at = inside ? u : Doubles{};
  const Index i = __builtin_convertvector(at, Index);
  const double* v = shape.value;
  const double* step = shape.step;
  const Doubles value = {v[i[0]], v[i[1]], v[i[2]], v[i[3]]};
  const Doubles slope = {step[i[0]], step[i[1]], step[i[2]], step[i[3]]};
  const Doubles tap = value + slope * (at - __builtin_convertvector(i, Doubles));
  taps = inside ? tap : Doubles{};
}

// The four fractions in the lanes.
[[gnu::target("avx2")]] void SumsAvx2(const RowShape& shape, const double* fraction, int count,
                                      double* sums) {
  Doubles f{};
  for (int j = 0; j < count; ++j) f[j] = fraction[j];
  Doubles sum{};
  for (std::int64_t t = 0; t < shape.taps; ++t) {
    Doubles taps;
    TapsAt(shape, static_cast<double>(t - shape.before) - f, taps);
    sum = sum + taps;
  }
  for (int j = 0; j < count; ++j) sums[j] = sum[j];
}

// Four taps in the lanes.
[[gnu::target("avx2")]] void CoefficientsAvx2(const RowShape& shape, double fraction, double sum,
                                              std::int64_t t0, std::int64_t t1, float* into) {
  const Doubles lane = {0.0, 1.0, 2.0, 3.0};
  std::int64_t t = t0;
  for (; t + 4 <= t1; t += 4) {
    Doubles taps;
    TapsAt(shape, (static_cast<double>(t - shape.before) + lane) - fraction, taps);
    const Floats c = __builtin_convertvector(taps / sum, Floats);
    std::memcpy(into + (t - t0), &c, sizeof c);
  }
  for (; t < t1; ++t) into[t - t0] = static_cast<float>(TapOf(shape, t, fraction) / sum);
}

constexpr RowKernel kAvx2{"avx2", SumsAvx2, CoefficientsAvx2};

#endif

}  // namespace

std::vector<const RowKernel*> RunnableRowKernels() {
  std::vector<const RowKernel*> kernels{&kPlain};
#if defined(__x86_64__) || defined(__i386__)
  if (ProcessorRunsAvx2()) kernels.push_back(&kAvx2);
#endif
  return kernels;
}

const RowKernel& ChosenRowKernel() {
  static const RowKernel* const chosen = RunnableRowKernels().back();
  return *chosen;
}

}  // namespace tobrino
