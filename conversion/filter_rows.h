// Rows of the low-pass filter worked out as the pass needs them (the rates
// whose rows are not kept): each tap the prototype's table interpolated at
// the tap's distance from the output's position, the row's sum, and the
// taps divided by it. The kernels come plain and in vector form (AVX2),
// chosen at run time; each performs LowPass's own IEEE operations on each
// value in the same order, so that all give the same bits.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace tobrino {

// What a row is worked out from.
struct RowShape {
  const double* value = nullptr;  // the prototype at pointsPerPeriod points a period
  const double* step = nullptr;   // value[i + 1] - value[i]
  std::int64_t points = 0;        // entries before the table's end
  double pointsPerPeriod = 0.0;
  double scale = 0.0;  // periods of the slower rate per frame
  std::int64_t before = 0;
  std::int64_t taps = 0;
};

// Tap t of the row at `fraction`: the table at the distance |t - before -
// fraction| * scale periods, interpolated linearly, 0 beyond its end.
inline double TapOf(const RowShape& shape, std::int64_t t, double fraction) {
  const double d = static_cast<double>(t - shape.before) - fraction;
  const double u = (std::fabs(d) * shape.scale) * shape.pointsPerPeriod;
  if (!(u < static_cast<double>(shape.points))) return 0.0;
  const auto i = static_cast<std::int64_t>(u);
  return shape.value[i] + shape.step[i] * (u - static_cast<double>(i));
}

struct RowKernel {
  const char* name;
  // For each of `count` (1 to 4) fractions: its taps 0 .. taps - 1 added up
  // in double, in order, from zero.
  void (*sums)(const RowShape& shape, const double* fraction, int count, double* sums);
  // Taps t0 .. t1 - 1 of the row at `fraction`, each divided by `sum` and
  // rounded to single precision, into `into`.
  void (*coefficients)(const RowShape& shape, double fraction, double sum, std::int64_t t0,
                       std::int64_t t1, float* into);
};

// The widest kernel this processor runs.
const RowKernel& ChosenRowKernel();

// Every kernel this processor runs, the plain one first.
std::vector<const RowKernel*> RunnableRowKernels();

}  // namespace tobrino
