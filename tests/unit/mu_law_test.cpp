// The G.711 µ-law encoder against the standard's table, for every 16-bit
// sample.
#include "conversion/mu_law.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "tests/support/plain_reference.h"

namespace tobrino::testing {
namespace {

TEST(MuLaw, EverySixteenBitSampleGivesTheTablesByte) {
  int wrong = 0;
  for (int v = -32768; v <= 32767; ++v) {
    const auto sample = static_cast<std::int16_t>(v);
    if (MuLawByte(sample) != TableMuLaw(sample)) {
      if (++wrong <= 10) {
        ADD_FAILURE() << "sample " << v << ": " << int{MuLawByte(sample)} << ", the table gives "
                      << int{TableMuLaw(sample)};
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(MuLaw, TheStandardsLandmarks) {
  // Bytes as every decoder reads them: 0xFF and 0x7F the two zeros, 0x80
  // and 0x00 the loudest of either polarity; the ends of the segments.
  const struct {
    int sample;
    int byte;
  } cases[] = {
      {0, 0xFF},     {3, 0xFF},     {4, 0xFE},      {12, 0xFD},     {-1, 0x7F},     {-4, 0x7F},
      {-5, 0x7E},    {123, 0xF0},   {124, 0xEF},    {-125, 0x6F},   {-124, 0x70},   {16251, 0x90},
      {16252, 0x8F}, {16383, 0x8F}, {-16252, 0x10}, {-16253, 0x0F}, {-16384, 0x0F}, {32635, 0x80},
      {32636, 0x80}, {32767, 0x80}, {-32636, 0x00}, {-32768, 0x00},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(int{MuLawByte(static_cast<std::int16_t>(c.sample))}, c.byte) << c.sample;
    EXPECT_EQ(int{TableMuLaw(static_cast<std::int16_t>(c.sample))}, c.byte) << c.sample;
  }
}

TEST(MuLaw, ADecodedByteLiesInTheIntervalItCodes) {
  // Each byte's value as a player decodes it codes to the byte again, and
  // every sample lies within half the interval of its byte's value: the
  // error grows with the segment, never beyond 2^(segment + 3) in 16 bits.
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const int decoded = TableMuLawDecoded(byte);
    if (b == 0x7F) continue;  // minus zero decodes as zero, which codes as 0xFF
    EXPECT_EQ(int{MuLawByte(static_cast<std::int16_t>(decoded))}, b) << b;
  }
  for (int v = -32768; v <= 32767; v += 7) {
    const auto sample = static_cast<std::int16_t>(v);
    const int decoded = TableMuLawDecoded(MuLawByte(sample));
    const int segment = ((~MuLawByte(sample)) >> 4) & 7;
    EXPECT_LE(std::abs(decoded - v), 4 << (segment + 1)) << v;
  }
}

}  // namespace
}  // namespace tobrino::testing
