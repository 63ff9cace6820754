#include "conversion/low_pass.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "conversion/dot_product.h"

namespace tobrino {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The response: cut-off 3.7 kHz, in the middle of the band from 3.4 to
// 4 kHz where it falls from passing to stopping, at periods of 8000 Hz. A
// Kaiser window of beta 8.4 over 36 periods either side makes that fall in
// 600 Hz with about 85 dB of attenuation beyond it and ripples of about
// 0.0005 dB below it.
constexpr double kBeta = 8.4;
constexpr std::int64_t kHalfWidth = 36;
// sinc(x) at x = tau * 2 * 3700 / 8000 = tau * 37 / 40.

// The prototype is tabulated at this many points a period and interpolated
// linearly between them; the error that leaves lies far below the stopband.
constexpr std::int64_t kPointsPerPeriod = 512;
constexpr std::int64_t kPoints = kHalfWidth * kPointsPerPeriod;

// The rows between which kBetweenPhases interpolates lie 1/64 of a frame
// apart.
constexpr std::int64_t kPhaseRows = 64;

// The half-band filter: a sinc of half the band under a Kaiser window of
// beta 10.5 reaching 2 * kHalfBandPairs frames either side. It stops from 3/8
// of the rate on by about 97 dB: from 32 kHz on, everything that halving the
// rate folds below 4 kHz. Flat to 0.0002 dB up to 1/8 of the rate (4 kHz at
// 32 kHz).
constexpr double kHalfBandBeta = 10.5;
constexpr std::int32_t kHalvingRate = 32000;

// sin(pi x) for x >= 0 from its series, after taking the nearest whole
// number out of x (exactly: x - m is exact for the nearest m).
double SinPi(double x) {
  const double m = std::floor(x + 0.5);
  const double y = kPi * (x - m);  // within [-pi/2, pi/2]
  const double y2 = y * y;
  // y - y^3/3! + y^5/5! - ..., to y^25, evaluated from the innermost term.
  double series = 0.0;
  for (int k = 12; k >= 1; --k) {
    series = (1.0 - series) * (y2 / ((2.0 * k) * (2.0 * k + 1.0)));
  }
  const double s = y * (1.0 - series);
  return std::fmod(m, 2.0) == 0.0 ? s : -s;
}

// The modified Bessel function of the first kind, order 0, from its series
// sum ((z / 2)^k / k!)^2, until the terms no longer count.
double BesselI0(double z) {
  const double q = (z / 2.0) * (z / 2.0);
  double term = 1.0;
  double sum = 1.0;
  for (int k = 1; k < 200 && term > sum * 1e-18; ++k) {
    term = term * q / (static_cast<double>(k) * static_cast<double>(k));
    sum = sum + term;
  }
  return sum;
}

struct PrototypeTable {
  PrototypeTable() {
    for (std::int64_t i = 0; i < kPoints; ++i) {
      value[i] = LowPass::Prototype(static_cast<double>(i) / kPointsPerPeriod);
    }
    value[kPoints] = 0.0;  // the window ends there
    value[kPoints + 1] = 0.0;
    for (std::int64_t i = 0; i <= kPoints; ++i) step[i] = value[i + 1] - value[i];
  }
  double value[kPoints + 2];
  double step[kPoints + 1];  // value[i + 1] - value[i], as Tap works it out
};

const PrototypeTable& Table() {
  static const PrototypeTable table;
  return table;
}

}  // namespace

double LowPass::Prototype(double tau) {
  tau = std::fabs(tau);
  if (tau >= static_cast<double>(kHalfWidth)) return 0.0;
  const double x = tau * 37.0 / 40.0;
  const double sinc = x == 0.0 ? 1.0 : SinPi(x) / (kPi * x);
  const double r = tau / static_cast<double>(kHalfWidth);
  return sinc * (BesselI0(kBeta * std::sqrt(1.0 - r * r)) / BesselI0(kBeta));
}

LowPass::LowPass(std::int32_t rate, const LowPassLimits& limits)
    : limits_(limits),
      rate_(rate),
      filters_(rate != 8000),
      halvings_(rate >= kHalvingRate ? 1 : 0),
      denominator_(std::int64_t{8000} << halvings_),
      scale_(rate > 8000 ? static_cast<double>(denominator_) / rate : 1.0),
      commonStep_(std::gcd(std::int64_t{rate}, denominator_)),
      rowKernel_(ChosenRowKernel()) {
  // The table is made here, before any thread of the pass needs it.
  const PrototypeTable& table = Table();
  // The half-band filter, its odd taps scaled to add up to one half with
  // the centre's one half: a constant passes unchanged.
  double pairs[kHalfBandPairs + 1];
  double oddSum = 0.0;
  for (int j = 1; j <= kHalfBandPairs; ++j) {
    const double k = 2.0 * j - 1.0;
    const double r = k / (2.0 * kHalfBandPairs);
    pairs[j] = (SinPi(k / 2.0) / (kPi * (k / 2.0))) *
               (BesselI0(kHalfBandBeta * std::sqrt(1.0 - r * r)) / BesselI0(kHalfBandBeta));
    oddSum = oddSum + 2.0 * pairs[j];
  }
  halfBand_[0] = 0.5f;
  for (int j = 1; j <= kHalfBandPairs; ++j) {
    halfBand_[j] = static_cast<float>(pairs[j] * (0.5 / oddSum));
  }
  // Every tap within the window's reach, kHalfWidth periods of the slower
  // rate, and one frame more on either side for the output's fraction.
  const std::int64_t faster = std::max<std::int64_t>(rate, denominator_);
  const std::int64_t reach = kHalfWidth * faster / denominator_ + 2;
  before_ = reach - 1;
  taps_ = (2 * reach + kLanes - 1) / kLanes * kLanes;
  shape_ = RowShape{table.value, table.step, kPoints, static_cast<double>(kPointsPerPeriod),
                    scale_,      before_,    taps_};
  const std::int64_t positions = denominator_ / commonStep_;
  if (!filters_) {
    before_ = 0;
    taps_ = 1;
    shape_.before = before_;
    shape_.taps = taps_;
    rows_ = Rows::kKept;
    keptRows_ = 0;
  } else if (positions * taps_ <= limits_.keptValues) {
    rows_ = Rows::kKept;
    keptRows_ = positions;
  } else if ((kPhaseRows + 1) * taps_ <= limits_.keptValues && !chunked()) {
    rows_ = Rows::kBetweenPhases;
    keptRows_ = kPhaseRows + 1;
  } else {
    rows_ = Rows::kWorkedOut;
    keptRows_ = 0;
  }
}

void LowPass::Prepare() {
  if (keptRows_ == 0) return;
  kept_.Allocate(static_cast<std::size_t>(keptRows_ * taps_));
  if (rows_ == Rows::kKept) {
    rowStart_.Allocate(static_cast<std::size_t>(denominator_));
    for (std::int64_t part = 0; part < denominator_; ++part) {
      rowStart_[static_cast<std::size_t>(part)] = (part / commonStep_) * taps_;
    }
  }
  const std::int64_t partStep = rows_ == Rows::kKept ? commonStep_ : denominator_ / kPhaseRows;
  for (std::int64_t r = 0; r < keptRows_; ++r) {
    const double fraction = static_cast<double>(r * partStep) / static_cast<double>(denominator_);
    WorkOut(fraction, Sum(fraction), 0, taps_, kept_.data() + r * taps_);
  }
}

double LowPass::Tap(std::int64_t t, double fraction) const {
  return TapOf(shape_, t, fraction);
}

double LowPass::Sum(double fraction) const {
  double sum = 0.0;
  for (std::int64_t t = 0; t < taps_; ++t) sum = sum + Tap(t, fraction);
  return sum;
}

void LowPass::WorkOut(double fraction, double sum, std::int64_t t0, std::int64_t t1,
                      float* into) const {
  for (std::int64_t t = t0; t < t1; ++t) into[t - t0] = static_cast<float>(Tap(t, fraction) / sum);
}

void LowPass::PassRowSums(const std::int64_t* parts, int count, double* sums) const {
  if (rows_ != Rows::kWorkedOut) {
    for (int j = 0; j < count; ++j) sums[j] = 0.0;
    return;
  }
  double fraction[4];
  for (int j = 0; j < count; ++j) {
    fraction[j] = static_cast<double>(parts[j]) / static_cast<double>(denominator_);
  }
  rowKernel_.sums(shape_, fraction, count, sums);
}

const float* LowPass::PassCoefficients(std::int64_t part, double sum, std::int64_t t0,
                                       std::int64_t t1, float* scratch) const {
  if (rows_ != Rows::kWorkedOut) return Coefficients(part, sum, t0, t1, scratch);
  rowKernel_.coefficients(shape_, static_cast<double>(part) / static_cast<double>(denominator_),
                          sum, t0, t1, scratch);
  return scratch;
}

double LowPass::RowSum(std::int64_t part) const {
  return rows_ == Rows::kWorkedOut
             ? Sum(static_cast<double>(part) / static_cast<double>(denominator_))
             : 0.0;
}

const float* LowPass::Coefficients(std::int64_t part, double sum, std::int64_t t0, std::int64_t t1,
                                   float* scratch) const {
  switch (rows_) {
    case Rows::kKept:
      return kept_.data() + rowStart_[static_cast<std::size_t>(part)] + t0;
    case Rows::kBetweenPhases: {
      const std::int64_t partsPerPhase = denominator_ / kPhaseRows;
      const float* a = kept_.data() + (part / partsPerPhase) * taps_ + t0;
      const float* b = a + taps_;
      const float u = static_cast<float>(part % partsPerPhase) / static_cast<float>(partsPerPhase);
      for (std::int64_t t = 0; t < t1 - t0; ++t) scratch[t] = a[t] + (b[t] - a[t]) * u;
      return scratch;
    }
    case Rows::kWorkedOut:
      break;
  }
  WorkOut(static_cast<double>(part) / static_cast<double>(denominator_), sum, t0, t1, scratch);
  return scratch;
}

}  // namespace tobrino
