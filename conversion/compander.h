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
class Compander {
 public:
  static const Compander& Get();

  std::uint8_t operator()(double v) const {
    if (v > 255.0) return 0x80;
    if (v < 0.0) return 0x00;
    const Bucket& b = buckets_[static_cast<int>(v * kBucketsPerUnit)];
    return v >= b.threshold ? b.after : b.before;
  }

  static constexpr int kBucketsPerUnit = 64;
  static constexpr int kBuckets = 256 * kBucketsPerUnit;

  struct Bucket {
    double threshold;  // the first value that gives `after`
    std::uint8_t before;
    std::uint8_t after;
  };
  const std::array<Bucket, kBuckets>& buckets() const { return buckets_; }

 private:
  Compander();
  std::array<Bucket, kBuckets> buckets_;
};

}  // namespace tobrino
