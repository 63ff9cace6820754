#include "conversion/compander.h"

#include <bit>
#include <cmath>
#include <limits>

namespace tobrino {

namespace {

const double kLn129 = std::log(129.0);

std::uint64_t Bits(double v) {
  return std::bit_cast<std::uint64_t>(v);
}
double FromBits(std::uint64_t b) {
  return std::bit_cast<double>(b);
}

}  // namespace

std::uint8_t CompandDirect(double v) {
  if (v > 255.0) return 0x80;
  if (v < 0.0) return 0x00;
  if (v >= 128.0) {
    const double t = 255.0 - (std::log(v - 127.0) / kLn129) * 128.0;
    const int b = static_cast<int>(t);
    return static_cast<std::uint8_t>(b < 0x80 ? 0x80 : b);
  }
  const double t = 128.0 - (std::log(129.0 - v) / kLn129) * 128.0;
  return static_cast<std::uint8_t>(static_cast<int>(t));
}

const Compander& Compander::Get() {
  static const Compander instance;
  return instance;
}

Compander::Compander() {
  // Walk up through the buckets: each change of byte, inside a bucket or at
  // the start of one, ends the range of the byte before it.
  limit_.fill(std::numeric_limits<double>::infinity());
  for (int b = 0; b < 256; ++b) outcome_[b] = {static_cast<std::uint8_t>(b), 0};
  std::uint8_t current = CompandDirect(0.0);
  for (int i = 0; i < kBuckets; ++i) {
    const double first = static_cast<double>(i) / kBucketsPerUnit;
    const double last = std::nextafter(static_cast<double>(i + 1) / kBucketsPerUnit, 0.0);
    const std::uint8_t before = CompandDirect(first);
    const std::uint8_t after = CompandDirect(last);
    start_[static_cast<std::size_t>(i)] = before;
    if (before != current) {
      limit_[current] = first;
      outcome_[current][1] = before;
    }
    if (after != before) {
      // The first value of the bucket that gives `after`, by bisection: all
      // values here are non-negative, so their bit patterns order as they do.
      std::uint64_t lo = Bits(first);  // gives `before`
      std::uint64_t hi = Bits(last);   // gives `after`
      while (hi - lo > 1) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (CompandDirect(FromBits(mid)) == after) {
          hi = mid;
        } else {
          lo = mid;
        }
      }
      limit_[before] = FromBits(hi);
      outcome_[before][1] = after;
    }
    current = after;
  }
  for (int i = 0; i < kBuckets; ++i) {
    const std::uint8_t start = start_[static_cast<std::size_t>(i)];
    const double first = static_cast<double>(i) / kBucketsPerUnit;
    const double next = static_cast<double>(i + 1) / kBucketsPerUnit;
    const double limit = limit_[start];
    std::uint64_t entry = start | std::uint64_t{start} << 8;
    if (limit > first && limit < next) {
      entry = start | std::uint64_t{outcome_[start][1]} << 8 | (Bits(limit) & kLow48) << 16;
    }
    entries_[static_cast<std::size_t>(i)] = entry;
  }
  for (int s = -32768; s <= 32767; ++s) {
    sixteenBit_[static_cast<std::size_t>(s + 32768)] =
        (*this)((static_cast<double>(s) * 0.00390625) + 128.0);
  }
  for (int b = 0; b < 256; ++b) eightBit_[static_cast<std::size_t>(b)] = (*this)(b);
}

}  // namespace tobrino
