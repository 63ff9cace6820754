// The logarithmic compander: one interpolated value (0 to 255 around the
// centre line 128) to one output byte.
#pragma once

#include <array>
#include <cstdint>

namespace tobrino {

// The formula itself, one logarithm per value. Values at or above the centre
// never give a byte below 0x80 (the loudest positive code), and values above
// 255 give 0x80.
std::uint8_t CompandDirect(double v);

// Gives exactly CompandDirect's byte from precomputed decision thresholds:
// the curve is monotone on each side of the centre, so each bucket of 1/64
// holds at most one place where the byte changes.
//
// The lookup is two small tables: the byte at the start of v's bucket, then
// the one place where that byte gives way to the next. Values below the
// centre give 0x00 to 0x7F and values at or above it 0x80 to 0xFF, so every
// byte covers one unbroken range of v and has exactly one such place.
class Compander {
 public:
  static const Compander& Get();

  std::uint8_t operator()(double v) const {
    if (v > 255.0) return 0x80;
    if (v < 0.0) return 0x00;
    const std::uint8_t b = start_[static_cast<int>(v * kBucketsPerUnit)];
    // An index rather than a branch: the comparison goes either way at random.
    return outcome_[b][v >= limit_[b] ? 1 : 0];
  }

  static constexpr int kBucketsPerUnit = 64;
  static constexpr int kBuckets = 256 * kBucketsPerUnit;

 private:
  Compander();
  std::array<std::uint8_t, kBuckets> start_;  // the byte at the start of each bucket
  // The first value above byte b's range (infinity for the byte of the
  // range's top end), and b itself, then the byte found there.
  std::array<double, 256> limit_;
  std::array<std::array<std::uint8_t, 2>, 256> outcome_;
};

}  // namespace tobrino
