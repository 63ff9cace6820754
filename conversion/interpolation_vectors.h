// The channel loop's kernels in vectors: four doubles at a time with AVX2,
// eight with AVX-512 (x86 processors only; RunnableInterpolationKernels
// offers each where the processor runs it).
#pragma once

#include "conversion/interpolation.h"

namespace tobrino {

#if defined(__x86_64__) || defined(__i386__)
extern const InterpolationKernel kInterpolationAvx2;
extern const InterpolationKernel kInterpolationAvx512;
#endif

}  // namespace tobrino
