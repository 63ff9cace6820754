/*
 * Builds the AVX2 and AVX-512 kernels from one shared body, channel_vectors.h, included twice.
 * Each inclusion sees its own instruction set and width through two macros, and its own namespace
 * keeps the equally named functions apart.
 */
#include "conversion/interpolation_vectors.h"

#include <cstdint>

#include "conversion/compander.h"
#include "conversion/frame_map.h"
#include "conversion/sample_decoding.h"

namespace tobrino {

#if defined(__x86_64__) || defined(__i386__)

namespace {

namespace avx2 {
#define TOBRINO_TARGET gnu::target("avx2")
#define TOBRINO_WIDTH 4
#include "conversion/channel_vectors.h"
#undef TOBRINO_WIDTH
#undef TOBRINO_TARGET
}  // namespace avx2

namespace avx512 {
// Redefined for the second inclusion, which is why both macros are undefined after each one.
#define TOBRINO_TARGET gnu::target("avx512f,avx512dq,avx512vl,avx512bw")
#define TOBRINO_WIDTH 8
#include "conversion/channel_vectors.h"
#undef TOBRINO_WIDTH
#undef TOBRINO_TARGET
}  // namespace avx512

}  // namespace

const InterpolationKernel kInterpolationAvx2{"avx2", avx2::Positions, avx2::BytesFromValues,
                                             avx2::PackedBytes, avx2::OnFrames};
const InterpolationKernel kInterpolationAvx512{"avx512", avx512::Positions, avx512::BytesFromValues,
                                               avx512::PackedBytes, avx512::OnFrames};

#endif

}  // namespace tobrino
