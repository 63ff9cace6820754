// The channel loop's kernels in vectors of TOBRINO_WIDTH doubles, for one
// instruction set, made of the parts of vector_lanes.h.
// interpolation_vectors.cpp includes this file once for each set, inside a
// namespace of its own, with TOBRINO_TARGET naming the set (see
// vector_lanes.h). No include guard, on purpose.
//
// Each output's operations are those of the plain kernels in their order:
// the frame and fraction of FrameMap's rule, the value of the channel
// loop's formula, the byte of the compander's lookup, lane by lane.

#include "conversion/vector_lanes.h"

// The frame: with scaled = x * rate exact (below 2^50), q = scaled / 8000.0
// is the exact quotient rounded once; when that quotient is not whole it
// lies at least 1/8000 from the next whole number, far more than the
// rounding of a value below 2^37, so floor(q) is its floor; when it is whole,
// q is it exactly. That is FrameOf's k, and the rest of its rule follows in
// doubles: step * k is LastOutputServed(step, k - 1) before trunc, which
// reaches the whole number x exactly when trunc of it does.
struct PositionsSetup {
  double rate, step, regularEnd, lastFrame, from, base;
};

constexpr double kWhole = 4503599627370496.0;  // 2^52: adding it leaves no fraction

// Vectors or scalars, V, with comparisons giving M.
template <class V, class M>
[[TOBRINO_TARGET, gnu::always_inline]] inline void Position(const PositionsSetup& s, const V& xd,
                                                            const V& zero, V& k, V& part) {
  const V scaled = xd * s.rate;
  const V q = scaled / kOutputRate;
  const V nearest = (q + kWhole) - kWhole;
  k = nearest > q ? nearest - 1.0 : nearest;
  const M onFrame = (k * kOutputRate == scaled) & (k != zero);
  k = (onFrame & (s.step * k >= xd)) ? k - 1.0 : k;
  k = xd > s.regularEnd ? zero + s.lastFrame : k;
  part = ((xd / kOutputRate) * s.rate) - k;
}

[[TOBRINO_TARGET]] void Positions(const FrameMap& map, std::int64_t x, int count, std::int64_t base,
                                  std::int32_t* frame, double* fraction) {
  const PositionsSetup s{static_cast<double>(map.rate()),
                         map.step(),
                         static_cast<double>(map.regularEnd()),
                         static_cast<double>(map.lastFrame()),
                         static_cast<double>(x),
                         static_cast<double>(base)};
  D lane;
  for (int j = 0; j < kWidth; ++j) lane[j] = j;
  int i = 0;
  for (; i + kWidth <= count; i += kWidth) {
    const D xd = s.from + (static_cast<double>(i) + lane);
    D k, part;
    Position<D, Q>(s, xd, D{}, k, part);
    const I f = __builtin_convertvector(k - s.base, I);
    __builtin_memcpy(frame + i, &f, sizeof f);
    __builtin_memcpy(fraction + i, &part, sizeof part);
  }
  // The tail one output at a time, the same operations on scalars.
  for (; i < count; ++i) {
    double k, part;
    Position<double, bool>(s, s.from + static_cast<double>(i), 0.0, k, part);
    frame[i] = static_cast<std::int32_t>(k - s.base);
    fraction[i] = part;
  }
}

template <bool kSixteenBit>
[[TOBRINO_TARGET, gnu::always_inline]] inline void BytesLoop(const double* fraction,
                                                             const std::int32_t* l,
                                                             const std::int32_t* r, int count,
                                                             std::uint8_t* out,
                                                             std::int64_t stride) {
  const std::uint64_t* entries = Compander::Get().BucketEntries();
  for (int i = 0; i < count; i += kWidth) {
    const int n = count - i < kWidth ? count - i : kWidth;
    D f{};
    I a{}, b{};
    if (n == kWidth) {
      Load(f, fraction + i);
      Load(a, l + i);
      Load(b, r + i);
    } else {
      for (int j = 0; j < n; ++j) f[j] = fraction[i + j], a[j] = l[i + j], b[j] = r[i + j];
    }
    Q byte;
    BytesOf<kSixteenBit>(entries, f, a, b, byte);
    Store(byte, n, out + i * stride, stride);
  }
}

[[TOBRINO_TARGET]] void BytesFromValues(const double* fraction, const std::int32_t* l,
                                        const std::int32_t* r, int count, bool sixteenBit,
                                        std::uint8_t* out, std::int64_t stride) {
  if (sixteenBit) {
    BytesLoop<true>(fraction, l, r, count, out, stride);
  } else {
    BytesLoop<false>(fraction, l, r, count, out, stride);
  }
}

// The samples of every output first, then the bytes: the processor takes
// its gathers in order, so that a gather whose addresses wait for the one
// before it to finish would hold up every gather after it.
template <Layout kLayout>
[[TOBRINO_TARGET]] void PackedLoop(const PackedChannel& samples, const std::int32_t* frame,
                                   const double* fraction, int count, std::uint8_t* out,
                                   std::int64_t stride) {
  constexpr bool kSixteenBit = SixteenBitLayout(kLayout);
  alignas(64) std::int32_t l[kInterpolationBlock + kWidth];
  alignas(64) std::int32_t r[kInterpolationBlock + kWidth];
  for (int i = 0; i < count; i += kWidth) {
    const int n = count - i < kWidth ? count - i : kWidth;
    I f;
    if (n == kWidth) {
      Load(f, frame + i);
    } else {
      // The last outputs, the lanes beyond them on the last one's frame.
      for (int j = 0; j < kWidth; ++j) f[j] = frame[i + (j < n ? j : n - 1)];
    }
    I a, b;
#if TOBRINO_WIDTH == 8
    if (!NearPairs<kLayout>(samples, f, a, b)) Pairs<kLayout>(samples, f, a, b);
#else
    Pairs<kLayout>(samples, f, a, b);
#endif
    __builtin_memcpy(l + i, &a, sizeof a);
    __builtin_memcpy(r + i, &b, sizeof b);
  }
  BytesLoop<kSixteenBit>(fraction, l, r, count, out, stride);
}

[[TOBRINO_TARGET]] void PackedBytes(const PackedChannel& samples, const std::int32_t* frame,
                                    const double* fraction, int count, std::uint8_t* out,
                                    std::int64_t stride) {
  switch (LayoutOf(samples)) {
    case Layout::kMono16:
      return PackedLoop<Layout::kMono16>(samples, frame, fraction, count, out, stride);
    case Layout::kPair16:
      return PackedLoop<Layout::kPair16>(samples, frame, fraction, count, out, stride);
    case Layout::kWide16:
      return PackedLoop<Layout::kWide16>(samples, frame, fraction, count, out, stride);
    case Layout::kMix16:
      return PackedLoop<Layout::kMix16>(samples, frame, fraction, count, out, stride);
    case Layout::kNarrow8:
      return PackedLoop<Layout::kNarrow8>(samples, frame, fraction, count, out, stride);
    case Layout::kWide8:
      return PackedLoop<Layout::kWide8>(samples, frame, fraction, count, out, stride);
    case Layout::kMix8:
      return PackedLoop<Layout::kMix8>(samples, frame, fraction, count, out, stride);
  }
}

// The samples of kWidth frames in a row from frame f on, and of the frames
// after them: loaded as they lie for 16-bit mono and mixed stereo, gathered
// for the rest.
template <Layout kLayout>
[[TOBRINO_TARGET, gnu::always_inline]] inline void RunOfPairs(const PackedChannel& s,
                                                              std::int32_t f, const I& lane, I& l,
                                                              I& r) {
  const unsigned char* p = s.base + static_cast<std::int64_t>(f) * s.frameBytes;
  if constexpr (kLayout == Layout::kMono16) {
    S a, b;
    Load(a, p);
    Load(b, p + 2);
    l = __builtin_convertvector(a, I);
    r = __builtin_convertvector(b, I);
  } else if constexpr (kLayout == Layout::kMix16) {
    I a, b;
    Load(a, p);
    Load(b, p + 4);
    l = Mix16(a);
    r = Mix16(b);
  } else {
    Pairs<kLayout>(s, f + lane, l, r);
  }
}

// The sample of the frame at p, one at a time.
template <Layout kLayout>
[[TOBRINO_TARGET, gnu::always_inline]] inline std::int32_t SampleAt(const unsigned char* p) {
  if constexpr (kLayout == Layout::kMono16 || kLayout == Layout::kPair16 ||
                kLayout == Layout::kWide16) {
    std::int16_t v;
    __builtin_memcpy(&v, p, sizeof v);
    return v;
  } else if constexpr (kLayout == Layout::kMix16) {
    std::int16_t a, b;
    __builtin_memcpy(&a, p, sizeof a);
    __builtin_memcpy(&b, p + 2, sizeof b);
    return (a + b) / 2;
  } else if constexpr (kLayout == Layout::kMix8) {
    return (p[0] + p[1]) >> 1;
  } else {
    return p[0];
  }
}

// Outputs x .. x + count - 1, each on its frame exactly: the table's byte of
// frame x's sample, one at a time (the loads from the table are the work,
// and a processor's gathers take longer).
template <Layout kLayout>
[[TOBRINO_TARGET, gnu::always_inline]] inline void TableRun(
    const PackedChannel& samples, std::int64_t x, std::int64_t count, std::int64_t base,
    const std::uint8_t* table, std::uint8_t* out, std::int64_t stride) {
  constexpr int kFixed = kLayout == Layout::kMono16 || kLayout == Layout::kMix8    ? 2
                         : kLayout == Layout::kMix16 || kLayout == Layout::kPair16 ? 4
                                                                                   : 0;
  const std::int64_t fb = kFixed != 0 ? kFixed : samples.frameBytes;
  const unsigned char* p = samples.base + (x - base) * fb;
  if constexpr (kLayout == Layout::kMix16) {
    // The mix in vectors first, a block at a time, then the table.
    std::int32_t mixed[kInterpolationBlock];
    for (std::int64_t i = 0; i < count; i += kInterpolationBlock) {
      const int n =
          count - i < kInterpolationBlock ? static_cast<int>(count - i) : kInterpolationBlock;
      int j = 0;
      for (; j + kWidth <= n; j += kWidth) {
        I frames;
        Load(frames, p + (i + j) * 4);
        const I mix = Mix16(frames);
        __builtin_memcpy(mixed + j, &mix, sizeof mix);
      }
      for (; j < n; ++j) mixed[j] = SampleAt<kLayout>(p + (i + j) * 4);
      for (j = 0; j < n; ++j) out[(i + j) * stride] = table[mixed[j]];
    }
    return;
  }
  if (stride == 1) {
    for (std::int64_t i = 0; i < count; ++i) out[i] = table[SampleAt<kLayout>(p + i * fb)];
  } else {
    for (std::int64_t i = 0; i < count; ++i) out[i * stride] = table[SampleAt<kLayout>(p + i * fb)];
  }
}

// Outputs x .. x + count - 1 whose product may fall short of their frame:
// each decided in vectors, the formula's byte where it does.
template <Layout kLayout>
[[TOBRINO_TARGET, gnu::always_inline]] inline void UnsureRun(
    const PackedChannel& samples, std::int64_t x, int count, std::int64_t base,
    const std::uint8_t* table, std::uint8_t* out, std::int64_t stride) {
  constexpr bool kSixteenBit = SixteenBitLayout(kLayout);
  const Compander& compand = Compander::Get();
  const std::uint64_t* entries = compand.BucketEntries();
  I lane;
  for (int j = 0; j < kWidth; ++j) lane[j] = j;
  D laneD;
  ToDoubles(lane, laneD);
  if (count < kWidth) {
    // Too few for a vector: one output at a time, the same operations.
    for (int i = 0; i < count; ++i) {
      const double xd = static_cast<double>(x + i);
      const double position = (xd / kOutputRate) * kOutputRate;
      I l, r;
      Pairs<kLayout>(samples, I{} + static_cast<std::int32_t>(x + i - 1 - base), l, r);
      if (position == xd) {
        out[i * stride] = table[r[0]];
        continue;
      }
      const double left = l[0];
      double v = ((position - (xd - 1.0)) * (static_cast<double>(r[0]) - left)) + left;
      if (kSixteenBit) v = (v * 0.00390625) + 128.0;
      out[i * stride] = compand(v);
    }
    return;
  }
  for (int i = 0; i < count; i += kWidth) {
    const int n = count - i < kWidth ? count - i : kWidth;
    // The last vector ends at the last output, over some done already.
    const std::int64_t from = n == kWidth ? x + i : x + i - (kWidth - n);
    const D xd = static_cast<double>(from) + laneD;
    const D position = (xd / kOutputRate) * kOutputRate;
    const Q exact = position == xd;
    I l, r;
    RunOfPairs<kLayout>(samples, static_cast<std::int32_t>(from - 1 - base), lane, l, r);
    I onTable;
    Gather32<1>(onTable, table, r);
    Q byte = __builtin_convertvector(onTable & 0xFF, Q);
    if (!AllSet(exact)) {
      Q formula;
      BytesOf<kSixteenBit>(entries, position - (xd - 1.0), l, r, formula);
      byte = exact ? byte : formula;
    }
    if (n == kWidth) {
      Store(byte, kWidth, out + i * stride, stride);
    } else {
      for (int j = 0; j < n; ++j) {
        out[(i + j) * stride] = static_cast<std::uint8_t>(byte[kWidth - n + j]);
      }
    }
  }
}

template <Layout kLayout>
[[TOBRINO_TARGET]] void OnFramesLoop(const PackedChannel& samples, std::int64_t x, int count,
                                     std::int64_t base, std::uint8_t* out, std::int64_t stride) {
  constexpr bool kSixteenBit = SixteenBitLayout(kLayout);
  const Compander& compand = Compander::Get();
  // Indexed by the sample itself.
  const std::uint8_t* table =
      kSixteenBit ? compand.SixteenBitBytes() + 32768 : compand.EightBitBytes();
  const std::int64_t end = x + count;
  for (std::int64_t at = x; at < end;) {
    const std::int64_t first = FirstUnsure(at);
    const std::int64_t unsure = first < end ? first : end;
    TableRun<kLayout>(samples, at, unsure - at, base, table, out + (at - x) * stride, stride);
    const std::int64_t binade = UnsureEnd(unsure);
    const std::int64_t stop = binade < end ? binade : end;
    if (unsure < stop) {
      UnsureRun<kLayout>(samples, unsure, static_cast<int>(stop - unsure), base, table,
                         out + (unsure - x) * stride, stride);
    }
    at = stop;
  }
}

[[TOBRINO_TARGET]] void OnFrames(const PackedChannel& samples, std::int64_t x, int count,
                                 std::int64_t base, std::uint8_t* out, std::int64_t stride) {
  switch (LayoutOf(samples)) {
    case Layout::kMono16:
      return OnFramesLoop<Layout::kMono16>(samples, x, count, base, out, stride);
    case Layout::kPair16:
      return OnFramesLoop<Layout::kPair16>(samples, x, count, base, out, stride);
    case Layout::kWide16:
      return OnFramesLoop<Layout::kWide16>(samples, x, count, base, out, stride);
    case Layout::kMix16:
      return OnFramesLoop<Layout::kMix16>(samples, x, count, base, out, stride);
    case Layout::kNarrow8:
      return OnFramesLoop<Layout::kNarrow8>(samples, x, count, base, out, stride);
    case Layout::kWide8:
      return OnFramesLoop<Layout::kWide8>(samples, x, count, base, out, stride);
    case Layout::kMix8:
      return OnFramesLoop<Layout::kMix8>(samples, x, count, base, out, stride);
  }
}
