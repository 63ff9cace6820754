// Sums of products in eight lanes, for the low-pass filter. Lane j adds up,
// in order, the products of the taps j, j + 8, j + 16, ...; the lanes meet in
// a fixed tree at the end. Every vector width that keeps the lanes apart
// therefore gives the same bits: two registers of four lanes, one of eight,
// or plain code. Each product and each sum is one IEEE single-precision
// operation (no fused multiply-add: the build turns contraction off).
#pragma once

#include <cstdint>
#include <vector>

namespace tobrino {

inline constexpr int kLanes = 8;

// ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)).
float SumLanes(const float* lanes);

struct DotKernel {
  const char* name;
  // For each i of four: the lanes of taps 0 .. taps - 1 of coefficients c[i]
  // and samples s[i], from zero, then SumLanes, into sums[i]. `taps` is a
  // multiple of kLanes.
  void (*four)(const float* const* c, const float* const* s, std::int64_t taps, float* sums);
  // The same for four outputs of the same coefficients c.
  void (*fourOneRow)(const float* c, const float* const* s, std::int64_t taps, float* sums);
  // Adds taps 0 .. taps - 1 to `lanes` (kLanes values): taps split at
  // multiples of kLanes and added in order give what the whole run gives.
  void (*accumulate)(float* lanes, const float* c, const float* s, std::int64_t taps);
};

// The widest kernel this processor runs.
const DotKernel& ChosenDotKernel();

// Every kernel this processor runs, the plain one first.
std::vector<const DotKernel*> RunnableDotKernels();

}  // namespace tobrino
