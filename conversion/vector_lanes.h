// What the channel loop's vector kernels (channel_vectors.h) are made of,
// in vectors of TOBRINO_WIDTH doubles, for one instruction set: the vector
// types, their loads and gathers, each output's two samples taken from the
// window's bytes, and the compander. channel_vectors.h includes it, and
// interpolation_vectors.cpp that once for each set, inside a namespace of
// its own, with TOBRINO_TARGET naming the set; every function here
// carries it, so that the sets' code stays apart (an attribute of each
// function, not an option of the whole file: nothing that the file shares
// with the rest of the program is compiled for a set the processor may
// lack). No include guard, on purpose.

constexpr int kWidth = TOBRINO_WIDTH;
using D = double __attribute__((vector_size(8 * kWidth)));
using Q = long long __attribute__((vector_size(8 * kWidth)));
using UQ = unsigned long long __attribute__((vector_size(8 * kWidth)));
using I = int __attribute__((vector_size(4 * kWidth)));
using I2 = int __attribute__((vector_size(8 * kWidth)));  // two 32-bit values a lane
using S = short __attribute__((vector_size(2 * kWidth)));
using Bytes = unsigned char __attribute__((vector_size(kWidth)));

// By reference throughout: a vector passed or returned by value would be
// passed in a way that differs between the sets.
template <class T>
[[TOBRINO_TARGET, gnu::always_inline]] inline void Load(T& v, const void* p) {
  __builtin_memcpy(&v, p, sizeof v);
}

// The kWidth 64-bit or 32-bit values at base + index * kScale.
template <int kScale>
[[TOBRINO_TARGET, gnu::always_inline]] inline void Gather64(Q& into, const void* base,
                                                            const I& index) {
#if TOBRINO_WIDTH == 8
  into = __builtin_ia32_gathersiv8di(Q{}, base, index, 0xFF, kScale);
#elif defined(__clang__)
  into =
      __builtin_ia32_gatherd_q256(Q{}, static_cast<const long long*>(base), index, Q{} - 1, kScale);
#else
  into =
      __builtin_ia32_gathersiv4di(Q{}, static_cast<const long long*>(base), index, Q{} - 1, kScale);
#endif
}
template <int kScale>
[[TOBRINO_TARGET, gnu::always_inline]] inline void Gather32(I& into, const void* base,
                                                            const I& index) {
#if TOBRINO_WIDTH == 8
  into = __builtin_ia32_gather3siv8si(I{}, base, index, 0xFF, kScale);
#elif defined(__clang__)
  into = __builtin_ia32_gatherd_d(I{}, static_cast<const int*>(base), index, I{} - 1, kScale);
#else
  into = __builtin_ia32_gathersiv4si(I{}, static_cast<const int*>(base), index, I{} - 1, kScale);
#endif
}

// Whole numbers as doubles, exactly. (GCC 12 splits the generic conversion
// of eight of them in two.)
[[TOBRINO_TARGET, gnu::always_inline]] inline void ToDoubles(const I& i, D& d) {
#if TOBRINO_WIDTH == 8 && !defined(__clang__)
  d = __builtin_ia32_cvtdq2pd512_mask(i, D{}, 0xFF);
#else
  d = __builtin_convertvector(i, D);
#endif
}

// The even and the odd 32-bit values of each lane.
[[TOBRINO_TARGET, gnu::always_inline]] inline void Split(const I2& both, I& even, I& odd) {
#if TOBRINO_WIDTH == 8
  even = __builtin_shufflevector(both, both, 0, 2, 4, 6, 8, 10, 12, 14);
  odd = __builtin_shufflevector(both, both, 1, 3, 5, 7, 9, 11, 13, 15);
#else
  even = __builtin_shufflevector(both, both, 0, 2, 4, 6);
  odd = __builtin_shufflevector(both, both, 1, 3, 5, 7);
#endif
}

// The low 16 bits of each 32-bit value, as a signed value.
template <class V>
[[TOBRINO_TARGET, gnu::always_inline]] inline V Low16(const V& v) {
  return (v << 16) >> 16;
}

// The mix of the two 16-bit samples of each 32-bit value: their sum halved
// toward zero, as C's division by 2 gives it.
template <class V>
[[TOBRINO_TARGET, gnu::always_inline]] inline V Mix16(const V& v) {
  const V sum = Low16(v) + (v >> 16);
  return (sum + ((sum >> 31) & 1)) >> 1;
}

// How the kernels load a channel's two samples of a frame.
enum class Layout {
  kMono16,   // 16-bit, frames of 2 bytes: one 32-bit load takes both
  kPair16,   // 16-bit, frames of 4 bytes: one 64-bit load
  kWide16,   // 16-bit, wider frames: a load for each
  kMix16,    // two 16-bit channels mixed: one 64-bit load
  kNarrow8,  // 8-bit, frames of up to 3 bytes: one 32-bit load
  kWide8,    // 8-bit, wider frames: a load for each
  kMix8,     // two 8-bit channels mixed: one 32-bit load
};

constexpr bool SixteenBitLayout(Layout layout) {
  return layout == Layout::kMono16 || layout == Layout::kPair16 || layout == Layout::kWide16 ||
         layout == Layout::kMix16;
}

inline Layout LayoutOf(const PackedChannel& s) {
  switch (s.kind) {
    case PackedChannel::Kind::kSigned16:
      return s.frameBytes == 2   ? Layout::kMono16
             : s.frameBytes == 4 ? Layout::kPair16
                                 : Layout::kWide16;
    case PackedChannel::Kind::kSigned16Mix:
      return Layout::kMix16;
    case PackedChannel::Kind::kUnsigned8:
      return s.frameBytes <= 3 ? Layout::kNarrow8 : Layout::kWide8;
    case PackedChannel::Kind::kUnsigned8Mix:
      break;
  }
  return Layout::kMix8;
}

// The samples of frames `frame` and of the frames after them.
template <Layout kLayout>
[[TOBRINO_TARGET, gnu::always_inline]] inline void Pairs(const PackedChannel& s, const I& frame,
                                                         I& l, I& r) {
  const std::int32_t fb = s.frameBytes;
  if constexpr (kLayout == Layout::kMono16) {
    I both;
    Gather32<2>(both, s.base, frame);
    l = Low16(both);
    r = both >> 16;
  } else if constexpr (kLayout == Layout::kPair16 || kLayout == Layout::kMix16) {
    Q both;
    Gather64<4>(both, s.base, frame);
    if constexpr (kLayout == Layout::kPair16) {
      Split(Low16((I2)both), l, r);
    } else {
      Split(Mix16((I2)both), l, r);
    }
  } else if constexpr (kLayout == Layout::kWide16 || kLayout == Layout::kWide8) {
    const I at = frame * fb;
    Gather32<1>(l, s.base, at);
    Gather32<1>(r, s.base + fb, at);
    if constexpr (kLayout == Layout::kWide16) {
      l = Low16(l);
      r = Low16(r);
    } else {
      l &= 0xFF;
      r &= 0xFF;
    }
  } else if constexpr (kLayout == Layout::kNarrow8) {
    I bytes;
    Gather32<1>(bytes, s.base, frame * fb);
    l = bytes & 0xFF;
    r = (bytes >> (8 * fb)) & 0xFF;
  } else {
    I bytes;
    Gather32<2>(bytes, s.base, frame);
    l = ((bytes & 0xFF) + ((bytes >> 8) & 0xFF)) >> 1;
    r = (((bytes >> 16) & 0xFF) + ((bytes >> 24) & 0xFF)) >> 1;
  }
}

#if TOBRINO_WIDTH == 8
// With AVX-512 the samples of eight outputs whose frames lie close together
// come from two registers' worth of frames loaded as they lie, picked out
// by a permutation: the gathers take longer.
using I16 = int __attribute__((vector_size(64)));
using S32 = short __attribute__((vector_size(64)));
using S16 = short __attribute__((vector_size(32)));

// The values of a and b (counted on from a's) at `index`.
[[TOBRINO_TARGET, gnu::always_inline]] inline void Permute(const I16& a, const I16& b,
                                                           const I16& index, I16& into) {
#if defined(__clang__)
  into = __builtin_ia32_vpermi2vard512(a, index, b);
#else
  into = __builtin_shuffle(a, b, index);
#endif
}
[[TOBRINO_TARGET, gnu::always_inline]] inline void Permute(const S32& a, const S32& b,
                                                           const S32& index, S32& into) {
#if defined(__clang__)
  into = __builtin_ia32_vpermi2varhi512(a, index, b);
#else
  into = __builtin_shuffle(a, b, index);
#endif
}

// Each frame's index and the next one's, side by side.
[[TOBRINO_TARGET, gnu::always_inline]] inline void WithNext(const I& at, I16& both) {
  both = __builtin_shufflevector(at, at + 1, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
}

// The samples of frames `frame` and the frames after them, for 16-bit
// layouts of 2 or 4 bytes a frame; false (nothing loaded) where the frames
// lie too far apart.
template <Layout kLayout>
[[TOBRINO_TARGET, gnu::always_inline]] inline bool NearPairs(const PackedChannel& s, const I& frame,
                                                             I& l, I& r) {
  if constexpr (kLayout == Layout::kMono16) {
    const int f0 = frame[0];
    if (frame[7] - f0 > 62) return false;
    S32 a, b;
    Load(a, s.base + 2 * static_cast<std::int64_t>(f0));
    Load(b, s.base + 2 * static_cast<std::int64_t>(f0) + 64);
    I16 at;
    WithNext(frame - f0, at);
    const S32 index = __builtin_convertvector(
        __builtin_shufflevector(at, at, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1,
                                2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
        S32);
    S32 picked;
    Permute(a, b, index, picked);
    const S16 pairs = __builtin_shufflevector(picked, picked, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11,
                                              12, 13, 14, 15);
    Split(__builtin_convertvector(pairs, I2), l, r);
    return true;
  } else if constexpr (kLayout == Layout::kPair16 || kLayout == Layout::kMix16) {
    // Outputs 0 to 3 from the frames at the first one's, 4 to 7 from the
    // fifth one's.
    const int f0 = frame[0], f4 = frame[4];
    if (frame[3] - f0 > 30 || frame[7] - f4 > 30) return false;
    I16 a0, a1, b0, b1;
    Load(a0, s.base + 4 * static_cast<std::int64_t>(f0));
    Load(a1, s.base + 4 * static_cast<std::int64_t>(f0) + 64);
    Load(b0, s.base + 4 * static_cast<std::int64_t>(f4));
    Load(b1, s.base + 4 * static_cast<std::int64_t>(f4) + 64);
    const I from = {f0, f0, f0, f0, f4, f4, f4, f4};
    I16 at;
    WithNext(frame - from, at);
    I16 low, high;
    Permute(a0, a1, at, low);
    Permute(b0, b1, at, high);
    const I2 both =
        __builtin_shufflevector(low, high, 0, 1, 2, 3, 4, 5, 6, 7, 24, 25, 26, 27, 28, 29, 30, 31);
    if constexpr (kLayout == Layout::kPair16) {
      Split(Low16(both), l, r);
    } else {
      Split(Mix16(both), l, r);
    }
    return true;
  } else {
    return false;
  }
}
#endif

// The compander: v held within [0, 255] (0x00 below, 0x80 above, as the
// plain lookup gives them), then the entry of its bucket, whose limit the
// low 48 bits of v's bit pattern are compared with.
[[TOBRINO_TARGET, gnu::always_inline]] inline void Held(const D& v, I& bucket, Q& low) {
  D held = v < 0.0 ? D{} : v;
  held = held > 255.0 ? D{} + 255.0 : held;
  bucket = __builtin_convertvector(held * Compander::kBucketsPerUnit, I);
  low = (Q)held & static_cast<long long>(Compander::kLow48);
}
[[TOBRINO_TARGET, gnu::always_inline]] inline void Decide(const std::uint64_t* entries,
                                                          const I& bucket, const Q& low, Q& byte) {
  Q entry;
  Gather64<8>(entry, entries, bucket);
  const Q limit = (Q)((UQ)entry >> 16);
  const Q after = (Q)((UQ)entry >> 8);
  byte = (low >= limit ? after : entry) & 0xFF;
}
[[TOBRINO_TARGET, gnu::always_inline]] inline void Compand(const std::uint64_t* entries, const D& v,
                                                           Q& byte) {
  I bucket;
  Q low;
  Held(v, bucket, low);
  Decide(entries, bucket, low, byte);
}

// The values of kWidth outputs from their fractions and samples, and their
// bytes.
template <bool kSixteenBit>
[[TOBRINO_TARGET, gnu::always_inline]] inline void ValuesOf(const D& fraction, const I& l,
                                                            const I& r, D& v) {
  D left, right;
  ToDoubles(l, left);
  ToDoubles(r, right);
  v = (fraction * (right - left)) + left;
  if constexpr (kSixteenBit) v = (v * 0.00390625) + 128.0;
}
template <bool kSixteenBit>
[[TOBRINO_TARGET, gnu::always_inline]] inline void BytesOf(const std::uint64_t* entries,
                                                           const D& fraction, const I& l,
                                                           const I& r, Q& byte) {
  D v;
  ValuesOf<kSixteenBit>(fraction, l, r, v);
  Compand(entries, v, byte);
}

// Whether every lane of a comparison's result is true.
[[TOBRINO_TARGET, gnu::always_inline]] inline bool AllSet(const Q& mask) {
#if TOBRINO_WIDTH == 4
  return __builtin_ia32_movmskpd256((D)mask) == 0xF;
#else
  const Bytes b = __builtin_convertvector(mask, Bytes);
  unsigned long long all = 0;
  __builtin_memcpy(&all, &b, sizeof b);
  return all == ~0ULL;
#endif
}

// The first `count` (at most kWidth) bytes to out[j * stride].
[[TOBRINO_TARGET, gnu::always_inline]] inline void Store(const Q& byte, int count,
                                                         std::uint8_t* out, std::int64_t stride) {
  const Bytes b = __builtin_convertvector(byte, Bytes);
  if (stride == 1 && count == kWidth) {
    __builtin_memcpy(out, &b, sizeof b);
    return;
  }
  for (int j = 0; j < count; ++j) out[j * stride] = b[j];
}
