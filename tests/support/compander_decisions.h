// Where the formula compander's byte changes, found the plain way: each
// bucket of 1/64 searched by bisection over the bit patterns of its values.
// What the compander's own tables must agree with.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "conversion/compander.h"

namespace tobrino::testing {

struct CompanderDecisions {
  // The byte at the start and at the end of each bucket, and the first value
  // that gives the end's byte (infinity where the bucket holds one byte).
  struct Bucket {
    double threshold = std::numeric_limits<double>::infinity();
    std::uint8_t before = 0;
    std::uint8_t after = 0;
  };
  std::vector<Bucket> buckets;
  // The first value above byte b's range, and the byte found there;
  // infinity for the byte of the range's top end.
  std::array<double, 256> limit{};
  std::array<std::uint8_t, 256> following{};

  static const CompanderDecisions& Get() {
    static const CompanderDecisions decisions;
    return decisions;
  }

 private:
  CompanderDecisions() {
    constexpr int kPerUnit = Compander::kBucketsPerUnit;
    limit.fill(std::numeric_limits<double>::infinity());
    std::uint8_t current = CompandDirect(0.0);
    for (int i = 0; i < Compander::kBuckets; ++i) {
      const double first = static_cast<double>(i) / kPerUnit;
      const double last = std::nextafter(static_cast<double>(i + 1) / kPerUnit, 0.0);
      Bucket bucket;
      bucket.before = CompandDirect(first);
      bucket.after = CompandDirect(last);
      if (bucket.before != current) {
        limit[current] = first;
        following[current] = bucket.before;
      }
      if (bucket.before != bucket.after) {
        // Non-negative doubles order as their bit patterns do.
        std::uint64_t lo = std::bit_cast<std::uint64_t>(first);
        std::uint64_t hi = std::bit_cast<std::uint64_t>(last);
        while (hi - lo > 1) {
          const std::uint64_t mid = lo + (hi - lo) / 2;
          (CompandDirect(std::bit_cast<double>(mid)) == bucket.after ? hi : lo) = mid;
        }
        bucket.threshold = std::bit_cast<double>(hi);
        limit[bucket.before] = bucket.threshold;
        following[bucket.before] = bucket.after;
      }
      current = bucket.after;
      buckets.push_back(bucket);
    }
  }
};

}  // namespace tobrino::testing
