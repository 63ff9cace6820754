#include "conversion/compander.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/support/compander_decisions.h"

namespace tobrino {
namespace {

struct Case {
  double v;
  int byte;
};

TEST(Compander, KnownValues) {
  const Case cases[] = {
      {-1000.0, 0x00},
      {-0.001, 0x00},
      {0.0, 0x00},
      {1.0, 0x00},
      {64.0, 0x12},
      {127.0, 0x6D},
      {127.5, 0x75},
      {127.99609375, 0x7F},
      {128.0, 0xFF},
      {128.00390625, 0xFE},
      {129.0, 0xEC},
      {192.0, 0x91},
      {251.0, 0x80},
      // At the positive peak the byte never falls below 0x80, the loudest
      // positive code; above 255 it is 0x80 too.
      {251.5, 0x80},
      {252.0, 0x80},
      {254.0, 0x80},
      {255.0, 0x80},
      {255.00001, 0x80},
      {255.5, 0x80},
      {1e9, 0x80},
  };
  const Compander& fast = Compander::Get();
  for (const Case& c : cases) {
    EXPECT_EQ(CompandDirect(c.v), c.byte) << "v=" << c.v;
    EXPECT_EQ(fast(c.v), c.byte) << "v=" << c.v;
  }
}

TEST(Compander, SixteenBitSamplesAfterScaling) {
  const struct {
    int sample;
    int byte;
  } cases[] = {{-32768, 0x00}, {-256, 0x6D},  {-1, 0x7F},    {0, 0xFF},     {1, 0xFE},
               {256, 0xEC},    {16384, 0x91}, {32512, 0x80}, {32513, 0x80}, {32767, 0x80}};
  for (const auto& c : cases) {
    const double v = (static_cast<double>(c.sample) * 0.00390625) + 128.0;
    EXPECT_EQ(CompandDirect(v), c.byte) << "sample=" << c.sample;
    EXPECT_EQ(Compander::Get()(v), c.byte) << "sample=" << c.sample;
  }
}

using testing::CompanderDecisions;

TEST(Compander, EveryBucketChangesAtMostOneStep) {
  for (const CompanderDecisions::Bucket& b : CompanderDecisions::Get().buckets) {
    EXPECT_LE(std::abs(int{b.after} - int{b.before}), 1);
    if (b.before == b.after) {
      EXPECT_TRUE(std::isinf(b.threshold));
    }
  }
}

// Every double within 2^16 steps on either side of each place where the byte
// changes gives the direct formula's byte. Away from those places the value
// before truncation is far from a whole number, so a logarithm off by an ulp
// cannot change the byte there.
TEST(Compander, TableMatchesFormulaAroundEveryDecision) {
  const Compander& fast = Compander::Get();
  int decisions = 0;
  for (const CompanderDecisions::Bucket& b : CompanderDecisions::Get().buckets) {
    if (std::isinf(b.threshold)) continue;
    ++decisions;
    const std::uint64_t centre = std::bit_cast<std::uint64_t>(b.threshold);
    for (std::int64_t d = -65536; d <= 65536; ++d) {
      const double v = std::bit_cast<double>(centre + d);
      ASSERT_EQ(fast(v), CompandDirect(v)) << "v=" << v;
    }
  }
  // 127 changes below the centre, 127 from 255 down to 128 above it.
  EXPECT_EQ(decisions, 254);
}

TEST(Compander, TableMatchesFormulaOverDenseSweep) {
  const Compander& fast = Compander::Get();
  // Every 8-bit input value and every 16-bit sample after scaling.
  for (int i = -10; i <= 300; ++i) ASSERT_EQ(fast(i), CompandDirect(i)) << i;
  for (int s = -32768; s <= 32767; ++s) {
    const double v = (static_cast<double>(s) * 0.00390625) + 128.0;
    ASSERT_EQ(fast(v), CompandDirect(v)) << s;
  }
  // A dense sweep with an irrational step, so no value sits on a grid.
  const double step = 1.0 / (1 << 14) * 1.6180339887498949;
  for (double v = -1.0; v < 257.0; v += step) ASSERT_EQ(fast(v), CompandDirect(v)) << v;
}

// The vector kernels' lookup, one entry per bucket, as they decide with it:
// the first and last value of every bucket, its place of change and the
// value just below, all give the lookup's byte; values beyond [0, 255] are
// held to its ends first.
TEST(Compander, EachBucketsEntryGivesTheLookupsByte) {
  const Compander& fast = Compander::Get();
  const std::uint64_t* entries = fast.BucketEntries();
  auto decide = [&](double v) {
    const double held = std::clamp(v, 0.0, 255.0);
    const std::uint64_t entry = entries[static_cast<int>(held * Compander::kBucketsPerUnit)];
    const std::uint64_t low = std::bit_cast<std::uint64_t>(held) & Compander::kLow48;
    return static_cast<std::uint8_t>(low >= entry >> 16 ? entry >> 8 : entry);
  };
  const auto& buckets = CompanderDecisions::Get().buckets;
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    const double first = static_cast<double>(i) / Compander::kBucketsPerUnit;
    const double last =
        std::nextafter(static_cast<double>(i + 1) / Compander::kBucketsPerUnit, 0.0);
    std::vector<double> values = {first, last};
    if (!std::isinf(buckets[i].threshold)) {
      values.push_back(buckets[i].threshold);
      values.push_back(std::nextafter(buckets[i].threshold, 0.0));
      // The values of the bucket share the top 16 bits that the entry leaves out.
      EXPECT_EQ(std::bit_cast<std::uint64_t>(first) >> 48, std::bit_cast<std::uint64_t>(last) >> 48)
          << "bucket " << i;
    }
    for (const double v : values) ASSERT_EQ(decide(v), fast(v)) << "v=" << v;
  }
  for (const double v : {-1e9, -1.0, -0.0, 255.0, 255.5, 256.0, 1e9}) {
    EXPECT_EQ(decide(v), fast(v)) << "v=" << v;
  }
}

TEST(Compander, TheTablesOfSamplesHoldEachSamplesByte) {
  const Compander& fast = Compander::Get();
  for (int s = -32768; s <= 32767; ++s) {
    ASSERT_EQ(fast.SixteenBitBytes()[s + 32768],
              CompandDirect((static_cast<double>(s) * 0.00390625) + 128.0))
        << s;
  }
  for (int b = 0; b < 256; ++b) ASSERT_EQ(fast.EightBitBytes()[b], CompandDirect(b)) << b;
}

TEST(Compander, ByteOrderAroundCentre) {
  // Below the centre the byte rises from 0 to 0x7F; above it falls from 0xFF to 0x80.
  const double below = std::nextafter(128.0, 0.0);
  const double above = std::nextafter(128.0, 256.0);
  EXPECT_EQ(Compander::Get()(below), 0x7F);
  EXPECT_EQ(Compander::Get()(above), 0xFE);
}

}  // namespace
}  // namespace tobrino
