/*
 * Computes sums of float products in eight separate lanes, with one set of templates serving both
 * register widths. Acc holds the running lanes of one output, and the three Body templates drive
 * it across the taps. Thin wrappers fix the vector type and fill one DotKernel table per width.
 * RunnableDotKernels lists the tables this processor can execute, and ChosenDotKernel keeps the
 * last of them for all later calls.
 */
#include "conversion/dot_product.h"

#include <cstring>

#include "conversion/processor_features.h"

namespace tobrino {

namespace {

// The lanes as one vector of eight (where the target has such registers) or
// as two of four (where it has only those: the compiler's own split of an
// eight-lane vector goes through memory there).
using Lanes8 = float __attribute__((vector_size(8 * sizeof(float))));
using Lanes4 = float __attribute__((vector_size(4 * sizeof(float))));

// By reference: a vector returned by value would be passed in a way that
// differs between the targets.
template <class V>
[[gnu::always_inline]] inline void Load(V& v, const float* p) {
  // Copying the bytes puts no alignment demand on p, so callers may start at any float.
  std::memcpy(&v, p, sizeof v);
}

// One output's lanes in V-sized parts.
template <class V>
struct Acc {
  // Two parts for Lanes4 (8 / (16 / 4)), one for Lanes8 (8 / (32 / 4)).
  static constexpr int kParts = kLanes / (sizeof(V) / sizeof(float));
  V part[kParts] = {};

  static constexpr int kWidth = kLanes / kParts;

  // Takes kLanes values from each pointer. With Lanes4, part 1 reads elements 4 to 7 and so holds
  // lanes 4 to 7, just as the upper half of a single Lanes8 would.
  [[gnu::always_inline]] void Add(const float* c, const float* s) {
    for (int i = 0; i < kParts; ++i) {
      V x, y;
      Load(x, c + i * kWidth);
      Load(y, s + i * kWidth);
      part[i] = part[i] + x * y;
    }
  }
  [[gnu::always_inline]] void AddRow(const V* c, const float* s) {
    for (int i = 0; i < kParts; ++i) {
      V y;
      Load(y, s + i * kWidth);
      part[i] = part[i] + c[i] * y;
    }
  }
  [[gnu::always_inline]] void Store(float* lanes) const { std::memcpy(lanes, part, sizeof part); }
  [[gnu::always_inline]] void From(const float* lanes) { std::memcpy(part, lanes, sizeof part); }
  // Goes through SumLanes rather than adding the parts to each other, so the additions are grouped
  // the same way for either width.
  [[gnu::always_inline]] float Sum() const {
    float lanes[kLanes];
    Store(lanes);
    return SumLanes(lanes);
  }
};

// Forced inlining matters here: the body has no target of its own and takes on the instruction set
// of the wrapper it lands in.
template <class V>
[[gnu::always_inline]] inline void FourBody(const float* const* c, const float* const* s,
                                            std::int64_t taps, float* sums) {
  // Four outputs side by side: chains of additions that do not wait for
  // each other.
  Acc<V> a0, a1, a2, a3;
  const float *c0 = c[0], *c1 = c[1], *c2 = c[2], *c3 = c[3];
  const float *s0 = s[0], *s1 = s[1], *s2 = s[2], *s3 = s[3];
  // Each step reads a full kLanes values, so a taps of 12 would read up to element 15.
  for (std::int64_t t = 0; t < taps; t += kLanes) {
    a0.Add(c0 + t, s0 + t);
    a1.Add(c1 + t, s1 + t);
    a2.Add(c2 + t, s2 + t);
    a3.Add(c3 + t, s3 + t);
  }
  sums[0] = a0.Sum();
  sums[1] = a1.Sum();
  sums[2] = a2.Sum();
  sums[3] = a3.Sum();
}

template <class V>
[[gnu::always_inline]] inline void FourOneRowBody(const float* c, const float* const* s,
                                                  std::int64_t taps, float* sums) {
  // One load of the coefficients serves the four.
  Acc<V> a0, a1, a2, a3;
  const float *s0 = s[0], *s1 = s[1], *s2 = s[2], *s3 = s[3];
  for (std::int64_t t = 0; t < taps; t += kLanes) {
    V row[Acc<V>::kParts];
    for (int i = 0; i < Acc<V>::kParts; ++i) Load(row[i], c + t + i * Acc<V>::kWidth);
    a0.AddRow(row, s0 + t);
    a1.AddRow(row, s1 + t);
    a2.AddRow(row, s2 + t);
    a3.AddRow(row, s3 + t);
  }
  sums[0] = a0.Sum();
  sums[1] = a1.Sum();
  sums[2] = a2.Sum();
  sums[3] = a3.Sum();
}

template <class V>
[[gnu::always_inline]] inline void AccumulateBody(float* lanes, const float* c, const float* s,
                                                  std::int64_t taps) {
  // Resuming from the caller's lanes instead of zero lets a run be split: 24 taps give the same
  // lanes as 8 and then 16. With zero taps the lanes come back unchanged.
  Acc<V> a;
  a.From(lanes);
  for (std::int64_t t = 0; t < taps; t += kLanes) a.Add(c + t, s + t);
  a.Store(lanes);
}

void FourPlain(const float* const* c, const float* const* s, std::int64_t taps, float* sums) {
  FourBody<Lanes4>(c, s, taps, sums);
}
void FourOneRowPlain(const float* c, const float* const* s, std::int64_t taps, float* sums) {
  FourOneRowBody<Lanes4>(c, s, taps, sums);
}
void AccumulatePlain(float* lanes, const float* c, const float* s, std::int64_t taps) {
  AccumulateBody<Lanes4>(lanes, c, s, taps);
}
constexpr DotKernel kPlain{"plain", FourPlain, FourOneRowPlain, AccumulatePlain};

#if defined(__x86_64__) || defined(__i386__)
// May be called only where ProcessorRunsAvx2 holds; elsewhere its instructions can fault.
[[gnu::target("avx2")]] void FourAvx2(const float* const* c, const float* const* s,
                                      std::int64_t taps, float* sums) {
  FourBody<Lanes8>(c, s, taps, sums);
}
[[gnu::target("avx2")]] void FourOneRowAvx2(const float* c, const float* const* s,
                                            std::int64_t taps, float* sums) {
  FourOneRowBody<Lanes8>(c, s, taps, sums);
}
[[gnu::target("avx2")]] void AccumulateAvx2(float* lanes, const float* c, const float* s,
                                            std::int64_t taps) {
  AccumulateBody<Lanes8>(lanes, c, s, taps);
}
constexpr DotKernel kAvx2{"avx2", FourAvx2, FourOneRowAvx2, AccumulateAvx2};
#endif

}  // namespace

float SumLanes(const float* lanes) {
  // Float addition is not associative, so regrouping these terms could change the result's last
  // bits.
  return ((lanes[0] + lanes[1]) + (lanes[2] + lanes[3])) +
         ((lanes[4] + lanes[5]) + (lanes[6] + lanes[7]));
}

std::vector<const DotKernel*> RunnableDotKernels() {
  std::vector<const DotKernel*> kernels{&kPlain};
#if defined(__x86_64__) || defined(__i386__)
  // Order counts: ChosenDotKernel takes the last entry, so a wider kernel belongs after the
  // narrower ones.
  if (ProcessorRunsAvx2()) kernels.push_back(&kAvx2);
#endif
  return kernels;
}

const DotKernel& ChosenDotKernel() {
  // Worked out once, on the first call. The pointer outlives the temporary vector because the
  // kernels are static constants, and the plain entry keeps back() valid.
  static const DotKernel* const chosen = RunnableDotKernels().back();
  return *chosen;
}

}  // namespace tobrino
