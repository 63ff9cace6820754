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

  // The same lookup as one entry per bucket, for the vector kernels, which
  // hold v within [0, 255] first (0x00 below, 0x80 above, as here) and then
  // load nothing but the entry of v's bucket: bits 0-7 the byte at the
  // bucket's start, bits 8-15 the byte from the bucket's place of change on
  // (the start's byte again where there is none), bits 16-63 the low 48 bits
  // of that place's bit pattern (0 where there is none). Every bucket whose
  // byte changes lies above 4, where the values of a bucket share the top 16
  // bits of their bit patterns, so that v is at or past the place exactly
  // when the low 48 bits of its pattern are at least the entry's.
  const std::uint64_t* BucketEntries() const { return entries_.data(); }
  static constexpr std::uint64_t kLow48 = (std::uint64_t{1} << 48) - 1;

  // The byte of each value that falls on a sample: of the 16-bit sample s,
  // v = (s * 0.00390625) + 128.0, at SixteenBitBytes()[s + 32768]; of the
  // 8-bit value b, v = b, at EightBitBytes()[b]. Each table has 3 bytes
  // more, so that a kernel may load 4 bytes at any entry.
  const std::uint8_t* SixteenBitBytes() const { return sixteenBit_.data(); }
  const std::uint8_t* EightBitBytes() const { return eightBit_.data(); }

 private:
  Compander();
  std::array<std::uint8_t, kBuckets> start_;  // the byte at the start of each bucket
  // The first value above byte b's range (infinity for the byte of the
  // range's top end), and b itself, then the byte found there.
  std::array<double, 256> limit_;
  std::array<std::array<std::uint8_t, 2>, 256> outcome_;
  std::array<std::uint64_t, kBuckets> entries_;
  std::array<std::uint8_t, 65536 + 3> sixteenBit_{};
  std::array<std::uint8_t, 256 + 3> eightBit_{};
};

}  // namespace tobrino
