// The low-pass filter of the standard output: its response as designed and
// as each rate samples it, the kinds of coefficient rows, and the sums of
// products that every vector width must give alike.
#include "conversion/low_pass.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "conversion/dot_product.h"
#include "conversion/filter_rows.h"
#include "conversion/standard_kernels.h"

namespace tobrino {
namespace {

constexpr double kPi = 3.14159265358979323846;

double Db(double gain) {
  return 20.0 * std::log10(gain);
}

// The prototype's continuous response at f (cycles per period of the slower
// rate), by the trapezoid rule over its support: it is even, so a cosine
// transform.
constexpr int kPerPeriod = 128;
double PrototypeResponse(const std::vector<double>& h, double f) {
  double sum = h[0] / 2.0;
  for (std::size_t i = 1; i < h.size(); ++i) {
    sum += h[i] * std::cos(2.0 * kPi * f * static_cast<double>(i) / kPerPeriod);
  }
  return 2.0 * sum / kPerPeriod;
}

TEST(LowPass, ThePrototypePassesToFourTenthsAndStopsFromHalfThePeriod) {
  // In periods of 8000 Hz: flat to 3.4 kHz, stopped from 4 kHz; below 8000
  // Hz the same at the input's own rate, which stops an upsampling's images.
  std::vector<double> h;
  for (int i = 0; i < 36 * kPerPeriod; ++i) h.push_back(LowPass::Prototype(double(i) / kPerPeriod));
  EXPECT_EQ(LowPass::Prototype(36.0), 0.0);
  const double dc = PrototypeResponse(h, 0.0);
  double ripple = 0.0;
  for (double f = 0.0; f <= 0.425; f += 0.005) {
    ripple = std::max(ripple, std::fabs(Db(std::fabs(PrototypeResponse(h, f)) / dc)));
  }
  EXPECT_LT(ripple, 0.001);
  double stop = -300.0;
  double worstAt = 0.0;
  for (double f = 0.5; f <= 8.0; f += 0.002) {
    const double level = Db(std::fabs(PrototypeResponse(h, f)) / dc);
    if (level > stop) {
      stop = level;
      worstAt = f;
    }
  }
  EXPECT_LT(stop, -82.0) << "at " << worstAt;
}

// The response of one row of coefficients, as a filter at `rate`, at f Hz.
double RowResponse(const float* c, std::int64_t taps, double rate, double f) {
  const std::complex<double> step = std::polar(1.0, -2.0 * kPi * f / rate);
  std::complex<double> phasor = 1.0;
  std::complex<double> sum = 0.0;
  for (std::int64_t t = 0; t < taps; ++t) {
    sum += static_cast<double>(c[t]) * phasor;
    phasor *= step;
  }
  return std::abs(sum);
}

// The half-band filter's response, as a filter at `rate`, at f Hz.
double HalfBandResponse(const LowPass& lowPass, double rate, double f) {
  const float* w = lowPass.halfBand();
  double sum = w[0];
  for (int j = 1; j <= kHalfBandPairs; ++j) {
    sum += 2.0 * static_cast<double>(w[j]) * std::cos(2.0 * kPi * f * (2 * j - 1) / rate);
  }
  return std::fabs(sum);
}

TEST(LowPass, TheHalfBandFilterKeepsAnEighthAndStopsFromThreeEighths) {
  // In cycles per input frame: from 32 kHz on, 1/8 of the rate is 4 kHz or
  // more, and from 3/8 on lies all that halving the rate folds below 4 kHz.
  const LowPass lowPass(44100);
  ASSERT_EQ(lowPass.halvings(), 1);
  double ripple = 0.0, stop = -300.0;
  for (double f = 0.0; f <= 0.125; f += 0.0005) {
    ripple = std::max(ripple, std::fabs(Db(HalfBandResponse(lowPass, 1.0, f))));
  }
  for (double f = 0.375; f <= 0.5; f += 0.0005) {
    stop = std::max(stop, Db(HalfBandResponse(lowPass, 1.0, f)));
  }
  EXPECT_LT(ripple, 0.0005);
  EXPECT_LT(stop, -90.0);
  // A constant passes: the weights add up to one, to the last bits.
  double sum = lowPass.halfBand()[0];
  for (int j = 1; j <= kHalfBandPairs; ++j) sum += 2.0 * lowPass.halfBand()[j];
  EXPECT_NEAR(sum, 1.0, 1e-6);
  // Below 32 kHz the rate is not halved.
  EXPECT_EQ(LowPass(31999).halvings(), 0);
  EXPECT_EQ(LowPass(32000).halvings(), 1);
  EXPECT_EQ(LowPass(31999).denominator(), 8000);
  EXPECT_EQ(LowPass(32000).denominator(), 16000);
}

struct Measured {
  double ripple = 0.0;   // dB, the largest distance from 0 dB up to 3.4 kHz
  double stop = -300.0;  // dB, the largest gain from 4 kHz on
  double stopAt = 0.0;
  double sumError = 0.0;  // the largest distance of a row's sum from 1
  double absSum = 0.0;    // the largest sum of a row's magnitudes
};

// Every `every`-th row of the positions a rate meets, as the whole filter at
// the input's rate: the row at the filter's own rate (half the input's where
// it is halved) after the half-band filter.
Measured MeasureRows(std::int32_t rate, std::int64_t every, const LowPassLimits& limits = {}) {
  LowPass lowPass(rate, limits);
  lowPass.Prepare();
  const std::int64_t taps = lowPass.taps();
  std::vector<float> scratch(static_cast<std::size_t>(taps));
  const double nyquist = rate / 2.0;
  const double passEdge = std::min(3400.0, 0.425 * rate);
  const double stopEdge = std::min(4000.0, 0.5 * rate);
  const double stopStep = std::max(10.0, (nyquist - stopEdge) / 2000.0);
  Measured m;
  const std::int64_t step = lowPass.denominator() / lowPass.period();
  const double rowRate = static_cast<double>(rate) / (1 << lowPass.halvings());
  auto response = [&](const float* c, double f) {
    const double row = RowResponse(c, taps, rowRate, f);
    return lowPass.halvings() == 0 ? row : row * HalfBandResponse(lowPass, rate, f);
  };
  for (std::int64_t r = 0; r < lowPass.period(); r += every) {
    const std::int64_t part = r * step;
    const float* c = lowPass.Coefficients(part, lowPass.RowSum(part), 0, taps, scratch.data());
    double sum = 0.0, absSum = 0.0;
    for (std::int64_t t = 0; t < taps; ++t) {
      sum += c[t];
      absSum += std::fabs(c[t]);
    }
    m.sumError = std::max(m.sumError, std::fabs(sum - 1.0));
    m.absSum = std::max(m.absSum, absSum);
    for (double f = 0.0; f <= passEdge; f += passEdge / 68.0) {
      m.ripple = std::max(m.ripple, std::fabs(Db(response(c, f))));
    }
    for (double f = stopEdge; f <= nyquist; f += stopStep) {
      const double level = Db(response(c, f));
      if (level > m.stop) {
        m.stop = level;
        m.stopAt = f;
      }
    }
  }
  return m;
}

TEST(LowPass, EveryRateSamplesItWithinTheLimits) {
  const struct {
    std::int32_t rate;
    std::int64_t every;  // rows measured: every this many
    LowPass::Rows rows;
  } cases[] = {
      {44100, 1, LowPass::Rows::kKept},
      {48000, 1, LowPass::Rows::kKept},
      {22050, 3, LowPass::Rows::kKept},
      {11025, 7, LowPass::Rows::kKept},
      {32000, 1, LowPass::Rows::kKept},
      {96000, 1, LowPass::Rows::kKept},
      {192000, 1, LowPass::Rows::kKept},
      {12345, 53, LowPass::Rows::kKept},
      {8001, 397, LowPass::Rows::kKept},
      {47999, 397, LowPass::Rows::kBetweenPhases},
      {44099, 397, LowPass::Rows::kBetweenPhases},
      {7999, 397, LowPass::Rows::kKept},
      {6000, 1, LowPass::Rows::kKept},
      {1000, 1, LowPass::Rows::kKept},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LowPass(c.rate).rows(), c.rows) << c.rate;
    const Measured m = MeasureRows(c.rate, c.every);
    EXPECT_LT(m.ripple, 0.002) << c.rate << " Hz";
    EXPECT_LT(m.stop, -80.0) << c.rate << " Hz, at " << m.stopAt << " Hz";
    EXPECT_LT(m.sumError, 1e-5) << c.rate << " Hz";
    // No sum of full-scale samples comes near 2^22, where rounding it to a
    // whole number by adding and taking away 1.5 * 2^23 would fail.
    EXPECT_LT(m.absSum, 4.0) << c.rate << " Hz";
  }
}

TEST(LowPass, At8000HzNothingIsFiltered) {
  // Each output is its own frame: one tap, none before it. On either side
  // of 8000 Hz the filter is laid over the input.
  const LowPass unfiltered(8000);
  EXPECT_FALSE(unfiltered.filters());
  EXPECT_EQ(unfiltered.taps(), 1);
  EXPECT_EQ(unfiltered.before(), 0);
  EXPECT_EQ(unfiltered.halvings(), 0);
  EXPECT_EQ(unfiltered.denominator(), 8000);
  for (const std::int32_t rate : {7999, 8001, 1, 44100}) {
    const LowPass filtered(rate);
    EXPECT_TRUE(filtered.filters()) << rate;
    EXPECT_GE(filtered.taps(), 2 * 36) << rate;
  }
}

TEST(LowPass, RowsWorkedOutForEachOutputAreTheKeptOnes) {
  // Where the kept rows do not fit, each output's row is worked out: the
  // same function, the same bits.
  for (const std::int32_t rate : {44100, 11025, 7999, 1, 96000}) {
    LowPass kept(rate);
    LowPass workedOut(rate, LowPassLimits{0, LowPassLimits{}.chunkTaps});
    kept.Prepare();
    workedOut.Prepare();
    ASSERT_EQ(kept.rows(), LowPass::Rows::kKept);
    ASSERT_EQ(workedOut.rows(), LowPass::Rows::kWorkedOut);
    const std::int64_t taps = kept.taps();
    std::vector<float> a(static_cast<std::size_t>(taps)), b(a.size());
    const std::int64_t step = kept.denominator() / kept.period();
    for (std::int64_t part = 0; part < kept.denominator(); part += step * 7) {
      const float* x = kept.Coefficients(part, kept.RowSum(part), 0, taps, a.data());
      const float* y = workedOut.Coefficients(part, workedOut.RowSum(part), 0, taps, b.data());
      for (std::int64_t t = 0; t < taps; ++t) {
        ASSERT_EQ(x[t], y[t]) << rate << " Hz, part " << part << ", tap " << t;
      }
      // A part of a row is that part of the whole row.
      const float* z = workedOut.Coefficients(part, workedOut.RowSum(part), 8, 24, b.data());
      for (std::int64_t t = 8; t < 24; ++t) ASSERT_EQ(x[t], z[t - 8]) << rate << " Hz";
    }
  }
}

TEST(LowPass, RowsBetweenPhasesStayCloseToTheirOwn) {
  // Interpolated between the rows 1/64 of a frame apart, a row differs from
  // the position's own by far less than the stopband.
  LowPass between(47999);
  LowPass own(47999, LowPassLimits{0, LowPassLimits{}.chunkTaps});
  between.Prepare();
  own.Prepare();
  ASSERT_EQ(between.rows(), LowPass::Rows::kBetweenPhases);
  const std::int64_t taps = between.taps();
  std::vector<float> a(static_cast<std::size_t>(taps)), b(a.size());
  double worst = 0.0;
  for (std::int64_t part = 0; part < between.denominator(); part += 61) {
    const float* x = between.Coefficients(part, 0.0, 0, taps, a.data());
    const float* y = own.Coefficients(part, own.RowSum(part), 0, taps, b.data());
    double error = 0.0;
    for (std::int64_t t = 0; t < taps; ++t) error += std::fabs(double{x[t]} - y[t]);
    worst = std::max(worst, error);
  }
  EXPECT_LT(Db(worst), -80.0);
}

TEST(LowPass, TheMemoryItKeepsIsBoundedAtEveryRate) {
  const struct {
    std::int32_t rate;
    LowPass::Rows rows;
    bool chunked;
  } cases[] = {
      {1, LowPass::Rows::kKept, false},
      {44100, LowPass::Rows::kKept, false},
      {1234567, LowPass::Rows::kBetweenPhases, false},
      {2000000, LowPass::Rows::kKept, false},  // 16000 divides it: one row
      {2147483647, LowPass::Rows::kWorkedOut, true},
      {2147480000, LowPass::Rows::kWorkedOut, true},
  };
  for (const auto& c : cases) {
    const LowPass lowPass(c.rate);
    EXPECT_EQ(lowPass.rows(), c.rows) << c.rate;
    EXPECT_EQ(lowPass.chunked(), c.chunked) << c.rate;
    EXPECT_EQ(lowPass.taps() % kLanes, 0) << c.rate;
    // The taps reach 36 periods of the faster of the filter's rate (the
    // input's, halved from 32 kHz on) and 8000 Hz on either side.
    const double denominator = c.rate >= 32000 ? 16000.0 : 8000.0;
    EXPECT_EQ(lowPass.denominator(), denominator) << c.rate;
    const double reach = 36.0 * std::max<double>(c.rate, denominator) / denominator;
    EXPECT_GE(lowPass.taps(), 2 * reach) << c.rate;
    EXPECT_LE(lowPass.taps(), 2 * reach + 16) << c.rate;
    const std::int64_t rows = c.rows == LowPass::Rows::kKept ? lowPass.period() : 0;
    EXPECT_LE(rows * lowPass.taps(), LowPassLimits{}.keptValues) << c.rate;
  }
}

TEST(LowPass, RowsFollowThePrototypeAndSumInSinglePrecisionWithinAStepsHundredth) {
  // The table's interpolation and the rounding to single precision move a
  // row's coefficients by less than 1e-5 in all from the prototype's own
  // (100 dB below the passband); and a sum of full-scale samples in single
  // precision stays within a hundredth of a 16-bit step of the exact sum of
  // the same products.
  std::mt19937 random(3);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  for (const std::int32_t rate : {44100, 48000, 11025, 8001, 6000}) {
    LowPass lowPass(rate);
    lowPass.Prepare();
    const std::int64_t taps = lowPass.taps();
    const std::int64_t denominator = lowPass.denominator();
    const double scale = rate > 8000 ? static_cast<double>(denominator) / rate : 1.0;
    std::vector<float> scratch(static_cast<std::size_t>(taps));
    std::vector<float> samples(static_cast<std::size_t>(taps));
    const std::int64_t step = denominator / lowPass.period();
    for (std::int64_t r = 0; r < lowPass.period(); r += 1 + lowPass.period() / 40) {
      const std::int64_t part = r * step;
      const float* c = lowPass.Coefficients(part, lowPass.RowSum(part), 0, taps, scratch.data());
      std::vector<double> own(static_cast<std::size_t>(taps));
      double sum = 0.0;
      for (std::int64_t t = 0; t < taps; ++t) {
        const double d = static_cast<double>(t - lowPass.before()) -
                         static_cast<double>(part) / static_cast<double>(denominator);
        own[static_cast<std::size_t>(t)] = LowPass::Prototype(d * scale);
        sum += own[static_cast<std::size_t>(t)];
      }
      double apart = 0.0;
      for (std::int64_t t = 0; t < taps; ++t) {
        apart += std::fabs(c[t] - own[static_cast<std::size_t>(t)] / sum);
      }
      EXPECT_LT(apart, 1e-5) << rate << " Hz, part " << part;
      for (int trial = 0; trial < 200; ++trial) {
        for (float& v : samples) v = static_cast<float>(sample(random));
        float lanes[kLanes] = {};
        ChosenDotKernel().accumulate(lanes, c, samples.data(), taps);
        double exact = 0.0;
        for (std::int64_t t = 0; t < taps; ++t) {
          exact += static_cast<double>(c[t]) * samples[static_cast<std::size_t>(t)];
        }
        ASSERT_LT(std::fabs(SumLanes(lanes) - exact), 0.01) << rate << " Hz, part " << part;
      }
    }
  }
}

// The sums the plain way: eight lanes, tap t in lane t % 8, then the tree.
float PlainSum(const float* c, const float* s, std::int64_t taps) {
  float lanes[kLanes] = {};
  for (std::int64_t t = 0; t < taps; ++t) lanes[t % kLanes] = lanes[t % kLanes] + c[t] * s[t];
  return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
         ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

TEST(DotKernel, EveryKernelGivesThePlainSumsBitForBit) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> coefficient(-0.3f, 0.3f);
  std::uniform_int_distribution<int> sample(-32768, 32767);
  const std::vector<const DotKernel*> kernels = RunnableDotKernels();
  ASSERT_FALSE(kernels.empty());
  for (const std::int64_t taps : {8, 16, 80, 400, 440, 1744}) {
    std::vector<float> c(static_cast<std::size_t>(4 * taps)),
        s(static_cast<std::size_t>(taps + 64));
    for (float& v : c) v = coefficient(random);
    for (float& v : s) v = static_cast<float>(sample(random));
    const float* rows[4] = {c.data(), c.data() + taps, c.data() + 2 * taps, c.data() + 3 * taps};
    // Sample windows at odd offsets, as outputs find them.
    const float* windows[4] = {s.data(), s.data() + 5, s.data() + 11, s.data() + 61};
    for (const DotKernel* kernel : kernels) {
      float sums[4];
      kernel->four(rows, windows, taps, sums);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sums[i], PlainSum(rows[i], windows[i], taps)) << kernel->name << ", " << taps;
      }
      kernel->fourOneRow(rows[2], windows, taps, sums);
      for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sums[i], PlainSum(rows[2], windows[i], taps)) << kernel->name << ", " << taps;
      }
      // In parts at multiples of eight, as a sum over more taps than fit.
      float lanes[kLanes] = {};
      for (std::int64_t t0 = 0; t0 < taps; t0 += 16) {
        const std::int64_t n = std::min<std::int64_t>(16, taps - t0);
        kernel->accumulate(lanes, rows[1] + t0, windows[3] + t0, n);
      }
      EXPECT_EQ(SumLanes(lanes), PlainSum(rows[1], windows[3], taps)) << kernel->name;
    }
  }
}

// A channel's 16-bit samples as floats, and the half-band filter's values,
// by every kernel: the plain kernel's bits, for every layout the kernels
// take, at offsets and counts that leave tails of every length.
TEST(StandardKernel, EveryKernelGivesThePlainValuesBitForBit) {
  const std::vector<const StandardKernel*> kernels = RunnableStandardKernels();
  ASSERT_EQ(std::string(kernels.front()->name), "plain");
  std::mt19937 random(9);
  std::vector<unsigned char> frames(4 * 1200 + 8);
  for (auto& b : frames) b = static_cast<unsigned char>(random());
  const PackedChannel layouts[] = {
      {PackedChannel::Kind::kSigned16, frames.data(), 2},
      {PackedChannel::Kind::kSigned16, frames.data(), 4},
      {PackedChannel::Kind::kSigned16, frames.data() + 2, 4},
      {PackedChannel::Kind::kSigned16Mix, frames.data(), 4},
  };
  for (const PackedChannel& layout : layouts) {
    ASSERT_TRUE(StandardKernel::Takes(layout));
    for (const auto& [from, count] :
         {std::pair<std::int64_t, std::int64_t>{0, 1000}, {3, 37}, {1, 15}, {11, 1}}) {
      std::vector<float> plain(static_cast<std::size_t>(count)), fast(plain.size());
      kernels.front()->linear(layout, from, count, plain.data());
      for (std::int64_t i = 0; i < count; ++i) {
        const unsigned char* p = layout.base + (from + i) * layout.frameBytes;
        const int a = static_cast<std::int16_t>(p[0] | p[1] << 8);
        const int b = static_cast<std::int16_t>(p[2] | p[3] << 8);
        const int v = layout.kind == PackedChannel::Kind::kSigned16Mix ? (a + b) / 2 : a;
        ASSERT_EQ(plain[static_cast<std::size_t>(i)], static_cast<float>(v)) << i;
      }
      for (const StandardKernel* kernel : kernels) {
        kernel->linear(layout, from, count, fast.data());
        ASSERT_TRUE(plain == fast) << kernel->name << ", " << from << " + " << count;
      }
    }
  }
  EXPECT_FALSE(StandardKernel::Takes({PackedChannel::Kind::kSigned16, frames.data(), 6}));
  EXPECT_FALSE(StandardKernel::Takes({PackedChannel::Kind::kUnsigned8, frames.data(), 1}));

  const LowPass lowPass(44100);
  std::uniform_real_distribution<float> value(-32768.0f, 32767.0f);
  std::vector<float> odd(1200), even(1200);
  for (float& v : odd) v = value(random);
  for (float& v : even) v = value(random);
  for (const std::int64_t count : {1000, 31, 17, 5}) {
    std::vector<float> plain(static_cast<std::size_t>(count)), fast(plain.size());
    kernels.front()->halfBand(lowPass.halfBand(), odd.data(), even.data(), count, plain.data());
    const float* w = lowPass.halfBand();
    for (std::int64_t i = 0; i < count; ++i) {
      float v = w[0] * even[static_cast<std::size_t>(i)];
      for (int j = 1; j <= kHalfBandPairs; ++j) {
        v = v + w[j] * (odd[static_cast<std::size_t>(i + kHalfBandPairs - j)] +
                        odd[static_cast<std::size_t>(i + kHalfBandPairs + j - 1)]);
      }
      ASSERT_EQ(std::bit_cast<std::uint32_t>(plain[static_cast<std::size_t>(i)]),
                std::bit_cast<std::uint32_t>(v));
    }
    for (const StandardKernel* kernel : kernels) {
      kernel->halfBand(lowPass.halfBand(), odd.data(), even.data(), count, fast.data());
      for (std::size_t i = 0; i < plain.size(); ++i) {
        ASSERT_EQ(std::bit_cast<std::uint32_t>(fast[i]), std::bit_cast<std::uint32_t>(plain[i]))
            << kernel->name << ", value " << i << " of " << count;
      }
    }
  }
}

}  // namespace
}  // namespace tobrino

namespace tobrino {
namespace {

// Rows worked out as the pass needs them, by every kernel this processor
// runs: the very bits of LowPass's plain RowSum and Coefficients, at rates
// whose rows are not kept and at every kind of place in a row.
TEST(RowKernel, EveryKernelGivesThePlainRowsBitForBit) {
  const std::vector<const RowKernel*> kernels = RunnableRowKernels();
  ASSERT_EQ(std::string(kernels.front()->name), "plain");
  const struct {
    std::int32_t rate;
    LowPassLimits limits;
  } cases[] = {
      {4000001, {}},        {10000019, {}},        {kMaxStandardRate - 9, {}},
      {7999, {0, 1 << 14}}, {44099, {0, 1 << 14}}, {12345, {0, 32}},
  };
  std::mt19937_64 random(41);
  for (const auto& c : cases) {
    const LowPass lowPass(c.rate, c.limits);
    ASSERT_EQ(lowPass.rows(), LowPass::Rows::kWorkedOut) << c.rate;
    const std::int64_t denominator = lowPass.denominator();
    std::vector<std::int64_t> parts = {0, 1, denominator / 2, denominator - 1};
    for (int i = 0; i < 4; ++i) {
      parts.push_back(
          static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(denominator)));
    }
    const std::int64_t taps = lowPass.taps();
    std::vector<float> plain(static_cast<std::size_t>(taps)), fast(plain.size());
    for (const RowKernel* kernel : kernels) {
      double fractions[4], sums[4];
      for (std::size_t i = 0; i + 4 <= parts.size(); i += 4) {
        for (int j = 0; j < 4; ++j) {
          fractions[j] = static_cast<double>(parts[i + j]) / static_cast<double>(denominator);
        }
        for (const int count : {4, 3, 1}) {
          kernel->sums(lowPass.shape(), fractions, count, sums);
          for (int j = 0; j < count; ++j) {
            ASSERT_EQ(std::bit_cast<std::uint64_t>(sums[j]),
                      std::bit_cast<std::uint64_t>(lowPass.RowSum(parts[i + j])))
                << kernel->name << " at " << c.rate << " Hz, part " << parts[i + j];
          }
        }
      }
      for (const std::int64_t part : parts) {
        const double sum = lowPass.RowSum(part);
        const double fraction = static_cast<double>(part) / static_cast<double>(denominator);
        // The whole row, and parts of it that start and end off a multiple of 4.
        for (const auto& [t0, t1] : {std::pair<std::int64_t, std::int64_t>{0, taps},
                                     {5, std::min<std::int64_t>(taps, 23)},
                                     {taps / 2 - 3, taps / 2 + 6}}) {
          const float* expected = lowPass.Coefficients(part, sum, t0, t1, plain.data());
          kernel->coefficients(lowPass.shape(), fraction, sum, t0, t1, fast.data());
          for (std::int64_t t = 0; t < t1 - t0; ++t) {
            ASSERT_EQ(std::bit_cast<std::uint32_t>(fast[static_cast<std::size_t>(t)]),
                      std::bit_cast<std::uint32_t>(expected[t]))
                << kernel->name << " at " << c.rate << " Hz, part " << part << ", tap " << t0 + t;
          }
        }
      }
    }
  }
}

}  // namespace
}  // namespace tobrino
