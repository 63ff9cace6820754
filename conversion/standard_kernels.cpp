/*
 * Turns one channel's interleaved 16-bit samples into floats, and computes half-band filter values
 * from floats already split into an even and an odd row. Each job has a plain loop and, on x86, a
 * loop template of 8 or 16 values a vector, which leaves the remainder to the plain loop. A
 * constant table pairs the two functions of each instruction set, and the table to use is picked
 * once at run time. The sample loops do not check the layout themselves, so StandardKernel::Takes
 * has to hold before they are called.
 */
#include "conversion/standard_kernels.h"

#include <cstring>

#include "conversion/low_pass.h"
#include "conversion/processor_features.h"

namespace tobrino {

namespace {

constexpr int kPairs = kHalfBandPairs;

// The plain forms, a value at a time.
void LinearPlain(const PackedChannel& s, std::int64_t from, std::int64_t count, float* into) {
  const unsigned char* p = s.base + from * s.frameBytes;
  for (std::int64_t i = 0; i < count; ++i, p += s.frameBytes) {
    // Integer division drops the fraction toward zero: samples -3 and 0 mix to -1, not -2. The
    // vector form has to match this.
    const std::int32_t v = s.kind == PackedChannel::Kind::kSigned16Mix
                               ? (encoded::Le16(p) + encoded::Le16(p + 2)) / 2
                               : encoded::Le16(p);
    into[i] = static_cast<float>(v);
  }
}

void HalfBandPlain(const float* weight, const float* odd, const float* even, std::int64_t count,
                   float* out) {
  for (std::int64_t i = 0; i < count; ++i) {
    float v = weight[0] * even[i];
    for (int j = 1; j <= kPairs; ++j) {
      // The rounded result depends on the order of the additions, so the vector form keeps this
      // one. The farthest pair of the last value reads odd[count + 2 * kPairs - 2], so the row
      // must hold count + 2 * kPairs - 1 floats.
      v = v + weight[j] * (odd[i + kPairs - j] + odd[i + kPairs + j - 1]);
    }
    out[i] = v;
  }
}

constexpr StandardKernel kPlain{"plain", LinearPlain, HalfBandPlain};

#if defined(__x86_64__) || defined(__i386__)

// kWidth values a vector: floats, and the 16-bit and 32-bit integers they
// come from.
template <int kWidth>
struct Lanes;
template <>
struct Lanes<8> {
  using Floats = float __attribute__((vector_size(32)));
  using Ints = int __attribute__((vector_size(32)));
  using Shorts = short __attribute__((vector_size(16)));
};
template <>
struct Lanes<16> {
  using Floats = float __attribute__((vector_size(64)));
  using Ints = int __attribute__((vector_size(64)));
  using Shorts = short __attribute__((vector_size(32)));
};

// By reference: a vector returned by value would be passed in a way that
// differs between the targets.
template <class V>
[[gnu::always_inline]] inline void Load(V& v, const void* p) {
  // Copying bytes puts no alignment demand on p, which may point anywhere in a row of samples or
  // floats.
  std::memcpy(&v, p, sizeof v);
}

template <int kWidth>
[[gnu::always_inline]] inline void LinearBody(const PackedChannel& s, std::int64_t from,
                                              std::int64_t count, float* into) {
  using L = Lanes<kWidth>;
  const unsigned char* p = s.base + from * s.frameBytes;
  std::int64_t i = 0;
  // Frames of 2 bytes hold nothing but this channel, so its samples are adjacent and load as one
  // vector.
  if (s.frameBytes == 2) {
    for (; i + kWidth <= count; i += kWidth) {
      typename L::Shorts v;
      Load(v, p + 2 * i);
      const typename L::Floats f = __builtin_convertvector(v, typename L::Floats);
      std::memcpy(into + i, &f, sizeof f);
    }
  } else {
    // Frames of 4 bytes: the sample in the low half of each, or the mix of
    // both halves, (a + b) / 2 truncated toward zero.
    const bool mix = s.kind == PackedChannel::Kind::kSigned16Mix;
    for (; i + kWidth <= count; i += kWidth) {
      typename L::Ints v;
      Load(v, p + 4 * i);
      // Moving the low half up and back down copies its sign bit over the high half: 0x0005FFFF
      // gives -1.
      typename L::Ints sample = (v << 16) >> 16;
      if (mix) {
        const typename L::Ints sum = sample + (v >> 16);
        // A right shift alone rounds down, so negative sums get 1 added first: -3 becomes -2, then
        // -1, as the plain division gives.
        sample = (sum + ((sum >> 31) & 1)) >> 1;
      }
      const typename L::Floats f = __builtin_convertvector(sample, typename L::Floats);
      std::memcpy(into + i, &f, sizeof f);
    }
  }
  // With 21 values and a width of 8, two vectors cover 16 and the plain loop does the last 5.
  LinearPlain(s, from + i, count - i, into + i);
}

template <int kWidth>
[[gnu::always_inline]] inline void HalfBandBody(const float* weight, const float* odd,
                                                const float* even, std::int64_t count, float* out) {
  using F = typename Lanes<kWidth>::Floats;
  // Stores through out cannot change a local copy, so the compiler need not read the weights again
  // after each vector.
  float w[kPairs + 1];
  for (int j = 0; j <= kPairs; ++j) w[j] = weight[j];
  std::int64_t i = 0;
  for (; i + kWidth <= count; i += kWidth) {
    F centre;
    Load(centre, even + i);
    F v = w[0] * centre;
    for (int j = 1; j <= kPairs; ++j) {
      F a, b;
      Load(a, odd + i + kPairs - j);
      Load(b, odd + i + kPairs + j - 1);
      v = v + w[j] * (a + b);
    }
    std::memcpy(out + i, &v, sizeof v);
  }
  HalfBandPlain(weight, odd + i, even + i, count - i, out + i);
}

// The body is inlined here and so compiled with this function's target; the rest of the file keeps
// the build's own instruction set.
[[gnu::target("avx2")]] void LinearAvx2(const PackedChannel& s, std::int64_t from,
                                        std::int64_t count, float* into) {
  LinearBody<8>(s, from, count, into);
}
[[gnu::target("avx2")]] void HalfBandAvx2(const float* weight, const float* odd, const float* even,
                                          std::int64_t count, float* out) {
  HalfBandBody<8>(weight, odd, even, count, out);
}
constexpr StandardKernel kAvx2{"avx2", LinearAvx2, HalfBandAvx2};

#define TOBRINO_AVX512 "avx512f,avx512dq,avx512vl,avx512bw"
[[gnu::target(TOBRINO_AVX512)]] void LinearAvx512(const PackedChannel& s, std::int64_t from,
                                                  std::int64_t count, float* into) {
  LinearBody<16>(s, from, count, into);
}
[[gnu::target(TOBRINO_AVX512)]] void HalfBandAvx512(const float* weight, const float* odd,
                                                    const float* even, std::int64_t count,
                                                    float* out) {
  HalfBandBody<16>(weight, odd, even, count, out);
}
#undef TOBRINO_AVX512
constexpr StandardKernel kAvx512{"avx512", LinearAvx512, HalfBandAvx512};

#endif

}  // namespace

std::vector<const StandardKernel*> RunnableStandardKernels() {
  std::vector<const StandardKernel*> kernels{&kPlain};
#if defined(__x86_64__) || defined(__i386__)
  // The order matters: ChosenStandardKernel takes the last entry, so wider kernels are added
  // later.
  if (ProcessorRunsAvx2()) kernels.push_back(&kAvx2);
  if (ProcessorRunsAvx512()) kernels.push_back(&kAvx512);
#endif
  return kernels;
}

const StandardKernel& ChosenStandardKernel() {
  // Set on the first call and then reused. The plain kernel is in every list, so back() has an
  // entry to return, and the tables have static storage, so the pointer outlives the vector.
  static const StandardKernel* const chosen = RunnableStandardKernels().back();
  return *chosen;
}

}  // namespace tobrino
