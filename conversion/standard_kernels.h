// What the standard output's filter takes from a window's frames, as
// kernels: a channel's 16-bit samples as single-precision values, and the
// half-band filter's values from them. They come plain and in vector forms
// (AVX2, AVX-512), chosen at run time; every one performs the same IEEE
// operations on each value in the same order, so that all give the same
// bits.
#pragma once

#include <cstdint>
#include <vector>

#include "conversion/sample_decoding.h"

namespace tobrino {

struct StandardKernel {
  const char* name;
  // Whether `linear` takes these samples: 16-bit, kept or two mixed, in
  // frames of 2 or 4 bytes.
  static bool Takes(const PackedChannel& samples) {
    return (samples.kind == PackedChannel::Kind::kSigned16 &&
            (samples.frameBytes == 2 || samples.frameBytes == 4)) ||
           samples.kind == PackedChannel::Kind::kSigned16Mix;
  }
  // The samples of frames from .. from + count - 1 as floats, into `into`.
  void (*linear)(const PackedChannel& samples, std::int64_t from, std::int64_t count, float* into);
  // `count` values of the half-band filter with the weights `weight` (the
  // centre's, then kPairs pairs'): value i from its centre even[i] and the
  // frames around it, odd[i + kPairs - j] and odd[i + kPairs + j - 1] for
  // pair j: weight[0] * even[i], then, pair by pair from the nearest, plus
  // weight[j] times the pair's sum.
  void (*halfBand)(const float* weight, const float* odd, const float* even, std::int64_t count,
                   float* out);
};

// The widest kernel this processor runs.
const StandardKernel& ChosenStandardKernel();

// Every kernel this processor runs, the plain one first.
std::vector<const StandardKernel*> RunnableStandardKernels();

}  // namespace tobrino
